#pragma once
#include <QLabel>
#include <QString>

namespace kestrava {

// Text from outside the program (a contact's name, profile lines and
// phrase, file names, the language file, the registrations) is shown as it
// is. Qt takes label and tooltip text that merely looks like markup as
// markup: it would load the pictures such a text names, show its tables and
// links. Every label that may show such text is one of these.
class tPlainLabel : public QLabel {
    Q_OBJECT

public:
    explicit tPlainLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    explicit tPlainLabel(const QString& text, QWidget* parent = nullptr);
};

// A label made elsewhere (by a layout, by Qt) made plain.
void MakePlain(QLabel& label);

// A hint that shows outside text: handed over escaped, so that it reads as
// typed whatever it looks like.
QString PlainToolTip(const QString& text);

// A button caption or a menu item: an ampersand shows as itself instead of
// marking a shortcut key.
QString PlainCaption(const QString& text);

}  // namespace kestrava
