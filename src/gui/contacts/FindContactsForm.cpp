/*
 * Contact search window. Six radio buttons pick the field, and each text change or field switch
 * normalises the text with SearchKey. It then runs FindContacts over the contact list's table and
 * refills a four-column grid with the results. A click on a filled row reads the UID from the
 * fourth column and asks the list to select that contact. Escape closes the window.
 */
#include "contacts/FindContactsForm.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// Cells of the selected row on light green while the grid has the focus, on
// the window colour otherwise, in the info-text colour.
class tFoundCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Selected cells are drawn by hand: the background, then the text elided at the right to the
    // cell width, then a dotted frame on the current cell. Every other cell gets the default
    // painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (cell.state & QStyle::State_Selected) {
            // State_HasFocus marks only the current cell, so the grid's own focus is checked too,
            // which turns the whole selected row green.
            const bool focused = cell.state & QStyle::State_HasFocus || cell.widget->hasFocus();
            painter->fillRect(cell.rect, focused ? QColor(221, 255, 203) : cell.palette.window().color());
            painter->setPen(cell.palette.toolTipText().color());
            painter->drawText(cell.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              cell.fontMetrics.elidedText(cell.text, Qt::ElideRight, cell.rect.width()));
            if (cell.state & QStyle::State_HasFocus) {
                painter->setPen(Qt::DotLine);
                // Shrinking by one pixel keeps the frame's right and bottom lines inside the cell.
                painter->drawRect(cell.rect.adjusted(0, 0, -1, -1));
            }
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

}  // namespace

TFindContactsForm::TFindContactsForm(tContactList& list, QWidget* parent) : QWidget(parent, Qt::Window), list_(list)
{
    setWindowTitle(QStringLiteral(" Поиск контактов"));
    NickName_RButton = new QRadioButton(QStringLiteral("Имя/Псевдоним"), this);
    Appointment_RButton = new QRadioButton(QStringLiteral("Должность"), this);
    Phone_RButton = new QRadioButton(QStringLiteral("Телефон"), this);
    IP_RButton = new QRadioButton(QStringLiteral("IP-адрес"), this);
    NetGroup_RButton = new QRadioButton(QStringLiteral("Сетевая группа"), this);
    UID_RButton = new QRadioButton(QStringLiteral("UID"), this);
    NickName_RButton->setChecked(true);
    FindData_Edit = new QLineEdit(this);
    // The grid starts with kEmptyGridRows blank rows, so it looks filled before any search.
    Found_StringGrid = new QTableWidget(kEmptyGridRows, 4, this);
    Found_StringGrid->setHorizontalHeaderLabels(
        {QStringLiteral("  Имя"), QStringLiteral("  Псевдоним"), QStringLiteral("  Группа"), QStringLiteral("  UID")});
    Found_StringGrid->verticalHeader()->hide();
    Found_StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Found_StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Found_StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate is parented to the grid, which therefore owns it.
    Found_StringGrid->setItemDelegate(new tFoundCellDelegate(Found_StringGrid));
    for (int column = 0; column < 4; ++column) Found_StringGrid->setColumnWidth(column, kColumnWidth);

    auto* fields = new QGridLayout;
    QRadioButton* const order[] = {NickName_RButton, Appointment_RButton, Phone_RButton,
                                   IP_RButton,       NetGroup_RButton,    UID_RButton};
    // i / 3 and i % 3 lay the buttons out as 2 rows of 3; for example, i = 4 (NetGroup_RButton)
    // goes to row 1, column 1.
    for (int i = 0; i < 6; ++i) fields->addWidget(order[i], i / 3, i % 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(FindData_Edit);
    layout->addWidget(Found_StringGrid);
    // 4 * 160 + 24 = 664 pixels wide, the four columns plus room for frame and margins.
    resize(4 * kColumnWidth + 24, 330);

    connect(FindData_Edit, &QLineEdit::textChanged, this, &TFindContactsForm::FindData_EditChange);
    for (QRadioButton* button : order)
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) FindData_EditChange();
        });
    // The column is ignored; a click anywhere in a row picks its contact.
    connect(Found_StringGrid, &QTableWidget::cellClicked, this, [this](int row, int) { Found_StringGridClick(row); });
}

tSearchField TFindContactsForm::Field() const
{
    // The buttons are tested in turn; with none of these checked the result falls back to
    // NickName.
    if (Appointment_RButton->isChecked()) return tSearchField::Appointment;
    if (Phone_RButton->isChecked()) return tSearchField::Phone;
    if (IP_RButton->isChecked()) return tSearchField::IP;
    if (NetGroup_RButton->isChecked()) return tSearchField::NetGroup;
    if (UID_RButton->isChecked()) return tSearchField::UID;
    return tSearchField::NickName;
}

void TFindContactsForm::FindData_EditChange()
{
    const QString key = SearchKey(FindData_Edit->text());
    // setText emits textChanged, which re-enters this method with the cleaned text; returning here
    // keeps the search from running twice.
    if (key != FindData_Edit->text()) {
        FindData_Edit->setText(key);  // comes back here with the blanks gone
        return;
    }
    // clearContents drops the items but keeps the row count, which is then set again. Example: 3
    // found gives 8 rows, rows 3..7 blank; 12 found gives 12 rows.
    Found_StringGrid->clearContents();
    const std::vector<tFoundContact> found = FindContacts(list_.Table(), Field(), key);
    Found_StringGrid->setRowCount(std::max(kEmptyGridRows, int(found.size())));
    for (int row = 0; row < int(found.size()); ++row) {
        const tFoundContact& f = found[size_t(row)];
        // The UID is shown with two leading blanks, like the headers; Found_StringGridClick trims
        // them before parsing.
        const QString cells[] = {f.name, f.nick, f.group, QStringLiteral("  ") + QString::number(f.uid)};
        for (int column = 0; column < 4; ++column)
            Found_StringGrid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

void TFindContactsForm::Found_StringGridClick(int row)
{
    const QTableWidgetItem* uidCell = Found_StringGrid->item(row, 3);
    // Blank padding rows have no item, so a click on them does nothing.
    if (!uidCell) return;
    bool ok = false;
    const int32_t uid = uidCell->text().trimmed().toInt(&ok);
    // A UID cell whose text does not parse as a number is ignored.
    if (ok) list_.SelectTarget({tListTarget::tKind::Contact, uid, {}});
}

void TFindContactsForm::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the window; every other key goes to the default handling.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kestrava
