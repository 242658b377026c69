#pragma once
#include <QStringList>

class QTextDocument;

namespace kestrava {

class tDocumentItemSink;

// What quoting and printing take of a selection in a conversation: every
// item the selection touches, whole, as lines of plain text, a picture as a
// blank. The first line continues whatever stood before the first item;
// each further line is a paragraph that one of the items begins (the view's
// last item, its spacing line, begins none). Empty for an empty selection.
QStringList SelectedItemLines(const QTextDocument& document, const tDocumentItemSink& items, int from, int to);

// The lines as the input box takes a quotation: "> " before each.
QString QuoteLines(const QStringList& lines);

}  // namespace kestrava
