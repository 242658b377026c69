#pragma once
#include <QPoint>
#include <QWidget>

class QLabel;

namespace kestrava {

struct tContact;

// The information pop-up over the contact list: a frameless window that
// shows a contact's profile and connection lines without taking the focus.
// Where and when it shows is the list's business (ShowFor).
class TPopupAboutUserForm : public QWidget {
    Q_OBJECT

public:
    explicit TPopupAboutUserForm(QWidget* parent = nullptr);

    // Fills the pop-up for the contact and shows it 7 pixels below the
    // pointer at `pointer`, above it or left of it where the work area ends.
    void ShowFor(const tContact& contact, QPoint pointer, bool rounded);
    QString Text() const;

    QLabel* PanelName;
    QLabel* LabelLines;
    QLabel* LabelPhrase;
};

}  // namespace kestrava
