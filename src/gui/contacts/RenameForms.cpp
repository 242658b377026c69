/*
 * Builds the modal dialogs that set a local name for a contact or a group. tRenameForm lays out
 * the picture, the fixed name and an editor holding the current nick, and places itself. On saving
 * it hands the editor's text to Store, which each subclass implements with RenameContact or
 * RenameGroup. The subclasses are made only through ForContact and ForGroup, which return null
 * when the target is not found, because their constructors index the table with the position they
 * look up.
 */
#include "contacts/RenameForms.h"

#include "app/MessageDialog.h"
#include "app/PlainText.h"
#include "base/Cp1251.h"
#include "contacts/ContactPictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace kestrava {

tRenameForm::tRenameForm(tContactList& list, tContactsFile& file, const tContactListTexts& texts,
                         const QString& caption, const QPixmap& picture, const QByteArray& name, const QByteArray& nick,
                         QWidget* parent)
    : QDialog(parent), list_(list), file_(file), programTitle_(texts.programTitle)
{
    setWindowTitle(caption);
    setModal(true);
    Image = new QLabel(this);
    Image->setPixmap(picture);
    NameLabel = new tPlainLabel(texts.nameLabel + u':', this);
    // The name is read-only, converted from CP1251 and padded with a space on each side.
    ContactName = new tPlainLabel(u' ' + FromCp1251(name) + u' ', this);
    NickLabel = new tPlainLabel(texts.nickLabel + u':', this);
    Nick_Edit = new QLineEdit(FromCp1251(nick), this);
    // The editor accepts at most kMaxFileField characters.
    Nick_Edit->setMaxLength(kMaxFileField);
    Save_Button = new QPushButton(texts.save, this);
    Cancel_Button = new QPushButton(texts.cancel, this);
    Save_Button->setDefault(true);

    auto* grid = new QGridLayout(this);
    // The picture spans the name and nick rows; the buttons take the third row across all three
    // columns.
    grid->addWidget(Image, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(NameLabel, 0, 1);
    grid->addWidget(ContactName, 0, 2);
    grid->addWidget(NickLabel, 1, 1);
    grid->addWidget(Nick_Edit, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Save_Button);
    buttons->addWidget(Cancel_Button);
    grid->addLayout(buttons, 2, 0, 1, 3);
    // Wider when a long name needs it.
    setMinimumWidth(360);

    connect(Save_Button, &QPushButton::clicked, this, &tRenameForm::SaveClick);
    // Enter in the editor saves, just as the default save button does.
    connect(Nick_Edit, &QLineEdit::returnPressed, this, &tRenameForm::SaveClick);
    connect(Cancel_Button, &QPushButton::clicked, this, &QDialog::reject);
}

QPoint tRenameForm::Place(const QRect& mainWindow, QSize size, int pointerGlobalY, const QRect& screen)
{
    // Centred horizontally over the main window: a window at left 100 and 800 wide with a 400-wide
    // form gives 100 + 200 = 300.
    int left = mainWindow.left() + (mainWindow.width() - size.width()) / 2;
    // A negative left, as with a main window partly off the screen, is replaced by 7.
    if (left < 0) left = 7;
    // Past the screen's right edge the form is pulled back to 7 pixels inside the screen's width;
    // on a 1920-wide screen a 400-wide form gets 1513. The top stays at the pointer's height.
    if (left + size.width() > screen.right() + 1) left = screen.width() - size.width() - 7;
    return {left, pointerGlobalY};
}

void tRenameForm::PlaceAt(const QRect& mainWindow, int pointerGlobalY, const QRect& screen)
{
    // adjustSize comes first so that size() is the laid-out size that Place centres.
    adjustSize();
    move(Place(mainWindow, size(), pointerGlobalY, screen));
}

void tRenameForm::SaveClick()
{
    const tRenameOutcome outcome = Store(Nick_Edit->text());
    // Any outcome except Refused closes the dialog as accepted.
    if (outcome.kind != tRenameOutcome::tKind::Refused) {
        accept();
        return;
    }
    // A refusal shows its text in a warning 70 and 16 pixels inside the form's corner; the form
    // stays open with the typed text.
    TMessageForm message(outcome.refusal, tDialogKind::Warning, mbOK, tDialogTexts(), this);
    message.move(frameGeometry().topLeft() + QPoint(70, 16));
    message.Ask();
}

// Name and nick come from the table entry found by the UID; ForContact has already checked that
// this entry exists.
TRenameContactForm::TRenameContactForm(tContactList& list, tContactsFile& file, const tContactListTexts& texts,
                                       const tContactPictures& pictures, int32_t uid, QWidget* parent)
    : tRenameForm(list, file, texts, texts.contactMenu.value(6),
                  pictures.Picture(QStringLiteral("zImageRenameContact")),
                  list.Table().ContactTable[size_t(list.Table().FindContactByUid(uid))].Name,
                  list.Table().ContactTable[size_t(list.Table().FindContactByUid(uid))].Nick, parent),
      uid_(uid)
{
}

std::unique_ptr<TRenameContactForm> TRenameContactForm::ForContact(tContactList& list, tContactsFile& file,
                                                                   const tContactListTexts& texts,
                                                                   const tContactPictures& pictures, int32_t uid,
                                                                   QWidget* parent)
{
    // A negative position means the UID is unknown, and the constructor would index the table with
    // it.
    if (list.Table().FindContactByUid(uid) < 0) return nullptr;
    return std::unique_ptr<TRenameContactForm>(new TRenameContactForm(list, file, texts, pictures, uid, parent));
}

tRenameOutcome TRenameContactForm::Store(const QString& text)
{
    // RenameContact receives the UID rather than a table position, together with the edited text.
    return RenameContact(list_, file_, uid_, text, programTitle_);
}

// The nick comes from the group entry found by name; ForGroup has already checked that it exists.
TRenameGroupForm::TRenameGroupForm(tContactList& list, tContactsFile& file, const tContactListTexts& texts,
                                   const tContactPictures& pictures, const QByteArray& groupName, QWidget* parent)
    : tRenameForm(list, file, texts, texts.groupMenu.value(2), pictures.Picture(QStringLiteral("zImageRenameGroup")),
                  groupName, list.Table().GroupTable[size_t(FindGroupByName(list.Table(), groupName))].GroupNick,
                  parent),
      groupName_(groupName)
{
}

std::unique_ptr<TRenameGroupForm> TRenameGroupForm::ForGroup(tContactList& list, tContactsFile& file,
                                                             const tContactListTexts& texts,
                                                             const tContactPictures& pictures,
                                                             const QByteArray& groupName, QWidget* parent)
{
    // An unknown group name gives no form.
    if (FindGroupByName(list.Table(), groupName) < 0) return nullptr;
    return std::unique_ptr<TRenameGroupForm>(new TRenameGroupForm(list, file, texts, pictures, groupName, parent));
}

tRenameOutcome TRenameGroupForm::Store(const QString& text)
{
    // The group is named by the name kept since opening, not by a position in the table.
    return RenameGroup(list_, file_, groupName_, text, programTitle_);
}

}  // namespace kestrava
