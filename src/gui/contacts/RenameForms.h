#pragma once
#include "contacts/ContactListEdits.h"
#include "contacts/ContactListTexts.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrava {

class tContactPictures;

// The modal window that gives a contact or a group a local name. It keeps the
// UID or the group's name from its opening and looks the target up again when
// the name is stored, so that the table changing meanwhile cannot redirect it.
class tRenameForm : public QDialog {
    Q_OBJECT

public:
    // Placed centred over the main window (kept 7 pixels inside the screen)
    // at the pointer's height.
    void PlaceAt(const QRect& mainWindow, int pointerGlobalY, const QRect& screen);
    static QPoint Place(const QRect& mainWindow, QSize size, int pointerGlobalY, const QRect& screen);

    // Enter or the save button: stores the name, or shows why not and stays.
    void SaveClick();

    QLabel* ContactName;
    QLabel* NameLabel;
    QLabel* NickLabel;
    QLineEdit* Nick_Edit;
    QPushButton* Save_Button;
    QPushButton* Cancel_Button;
    QLabel* Image;

protected:
    tRenameForm(tContactList& list, tContactsFile& file, const tContactListTexts& texts, const QString& caption,
                const QPixmap& picture, const QByteArray& name, const QByteArray& nick, QWidget* parent);
    virtual tRenameOutcome Store(const QString& text) = 0;

    tContactList& list_;
    tContactsFile& file_;
    QString programTitle_;
};

class TRenameContactForm final : public tRenameForm {
    Q_OBJECT

public:
    // For the contact with the UID as it is now; null when it is gone.
    static std::unique_ptr<TRenameContactForm> ForContact(tContactList& list, tContactsFile& file,
                                                          const tContactListTexts& texts,
                                                          const tContactPictures& pictures, int32_t uid,
                                                          QWidget* parent = nullptr);
    int32_t Uid() const { return uid_; }

private:
    TRenameContactForm(tContactList& list, tContactsFile& file, const tContactListTexts& texts,
                       const tContactPictures& pictures, int32_t uid, QWidget* parent);
    tRenameOutcome Store(const QString& text) override;
    int32_t uid_;
};

class TRenameGroupForm final : public tRenameForm {
    Q_OBJECT

public:
    static std::unique_ptr<TRenameGroupForm> ForGroup(tContactList& list, tContactsFile& file,
                                                      const tContactListTexts& texts, const tContactPictures& pictures,
                                                      const QByteArray& groupName, QWidget* parent = nullptr);

private:
    TRenameGroupForm(tContactList& list, tContactsFile& file, const tContactListTexts& texts,
                     const tContactPictures& pictures, const QByteArray& groupName, QWidget* parent);
    tRenameOutcome Store(const QString& text) override;
    QByteArray groupName_;
};

}  // namespace kestrava
