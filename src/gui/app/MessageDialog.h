#pragma once
#include "app/Frontend.h"
#include "app/MessageLayout.h"

#include <QDialog>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace kestrava {

// The program's modal message box: Russian caption and button texts, the
// kind's picture, and the fixed placement of text and buttons. The layout is
// set with explicit geometry, so that it can be checked without a screen.
class TMessageForm : public QDialog {
    Q_OBJECT

public:
    TMessageForm(const QString& text, tDialogKind kind, unsigned buttons, const tDialogTexts& texts,
                 QWidget* parent = nullptr);

    // Shows the dialog modally and answers the button pressed; closing it
    // counts as the cautious button (Cancel, else No, else OK). Help has no
    // help to open: it answers mbHelp like any other button.
    tDialogButton Ask();

    // The Russian text of a button: Yes and No from the language texts.
    static QString ButtonText(tDialogButton button, const tDialogTexts& texts);
    static QString Caption(tDialogKind kind, const tDialogTexts& texts);

    QPushButton* Button(tDialogButton button) const;
    const tMessageLayout& Layout() const { return layout_; }
    QLabel* Picture() const { return picture_; }
    QLabel* Text() const { return text_; }

private:
    void Place();

    QLabel* picture_;
    QLabel* text_;
    std::vector<std::pair<tDialogButton, QPushButton*>> buttons_;  // left to right
    tDialogButton answer_ = mbCancel;
    tDialogButton cautious_ = mbCancel;
    tMessageLayout layout_;
};

}  // namespace kestrava
