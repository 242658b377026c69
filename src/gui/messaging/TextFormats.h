#pragma once
#include "messaging/ItemSink.h"

#include <QFont>
#include <QString>
#include <QTextCharFormat>

namespace kestrava {

// The font of the conversation views at a size: Tahoma where it is
// installed, else DejaVu Sans, else Liberation Sans.
QFont MessageFont(int pointSize);

// The character format of one of the nine message text styles.
QTextCharFormat MessageCharFormat(tTextStyle style);

// A hint or caption that shows peer text: Qt takes any tooltip that looks
// like markup as markup, so the text is handed over escaped.
QString PlainToolTip(const QString& text);

}  // namespace kestrava
