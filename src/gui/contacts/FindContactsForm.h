#pragma once
#include "contacts/ContactList.h"
#include "contacts/ContactSearch.h"

#include <QWidget>

class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace kestrava {

// The contact search window: a field to search in, the text, and a grid of
// the contacts found; a click on a found contact selects its row in the list.
class TFindContactsForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kColumnWidth = 160;
    static constexpr int kEmptyGridRows = 8;

    explicit TFindContactsForm(tContactList& list, QWidget* parent = nullptr);

    tSearchField Field() const;
    // The search runs again on every change of the text.
    void FindData_EditChange();
    void Found_StringGridClick(int row);

    QRadioButton* NickName_RButton;
    QRadioButton* Appointment_RButton;
    QRadioButton* Phone_RButton;
    QRadioButton* IP_RButton;
    QRadioButton* NetGroup_RButton;
    QRadioButton* UID_RButton;
    QLineEdit* FindData_Edit;
    QTableWidget* Found_StringGrid;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    tContactList& list_;
};

}  // namespace kestrava
