#pragma once
#include "contacts/ContactSettings.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kestrava {

class tContactSettingsFile;
class tFrontend;

// The word list of the anti-spam tab: one word per line, so the space key
// does nothing.
class tWordListEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The per-contact settings window ("  Настройка под контакт"): a view over
// the contact's settings. It holds the contact's UID from its opening, so a
// list rebuilt meanwhile cannot redirect it; nothing reaches the record or
// the file before "Сохранить", and Esc or "Отмена" leave everything as it
// was, the picture chosen meanwhile too.
class TPersonForm : public QDialog {
    Q_OBJECT

public:
    enum class tChoice { Picture, Sound, Folder };
    // Asks the user for a file or folder; empty when the user gave up. The
    // window's own uses the desktop's dialogs; tests put theirs.
    using tChooser = std::function<QString(tChoice, const QString& start)>;

    // ownPictureBase: the own small photo without its extension.
    TPersonForm(tContactSettingsFile& file, tFrontend& frontend, QString ownPictureBase, QWidget* parent = nullptr);

    void SetChooser(tChooser chooser) { chooser_ = std::move(chooser); }
    // The folder chooser's title: the language's MessagesWindow/WindowSelectDir.
    void SetFolderTitle(const QString& title) { folderTitle_ = title; }
    const QString& FolderTitle() const { return folderTitle_; }
    // Fills the window for the contact; the caller then shows it modally.
    void Prepare(int32_t uid);
    int32_t Uid() const { return uid_; }

    // "Сохранить": checks the paths, stores, closes. A refused path keeps
    // the window open; a failed write is reported.
    void ButtonSaveClick();
    void ButtonChoosePictureClick();
    void ButtonChooseFolderClick();

    QTabWidget* PageControl;
    // Видимость
    QRadioButton* RadioNoAvatar;
    QRadioButton* RadioMainAvatar;
    QRadioButton* RadioAltAvatar;
    QLabel* ImageAvatar;
    QToolButton* ButtonChoosePicture;
    QCheckBox* CheckBlind2PStatus;
    // Уведомления
    QCheckBox* CheckInformIn;
    QCheckBox* CheckInformOut;
    QCheckBox* CheckPlayIn;
    QCheckBox* CheckPlayOut;
    QLineEdit* EditSoundIn;
    QLineEdit* EditSoundOut;
    QToolButton* ButtonChooseSoundIn;
    QToolButton* ButtonChooseSoundOut;
    QToolButton* ButtonClearSoundIn;
    QToolButton* ButtonClearSoundOut;
    QToolButton* ButtonPlaySoundIn;
    QToolButton* ButtonPlaySoundOut;
    QCheckBox* CheckBanAnyNotices;
    // Файлы
    QCheckBox* CheckAutoReceiveFiles;
    QLineEdit* EditFolder;
    QToolButton* ButtonChooseFolder;
    QToolButton* ButtonClearFolder;
    QCheckBox* CheckFilesInSubfolders;
    QCheckBox* CheckNoticeAboutNewFile;
    QCheckBox* CheckAutoOpenFolder;
    QCheckBox* CheckOpenFolderInMinimize;
    // Анти-спам
    QCheckBox* CheckSpam;
    tWordListEdit* MemoSpam;
    QCheckBox* CheckSpamCaseSensitive;
    QCheckBox* CheckNoticeContactAboutBan;
    QCheckBox* CheckNoticeUserAboutBan;

    QPushButton* ButtonSave;
    QPushButton* ButtonCancel;

signals:
    // The own picture this contact now sees, for its message window; empty
    // for none (the window shows the program's icon).
    void avatarChanged(int32_t uid, const QString& picture);

private:
    QWidget* BuildVisibility();
    QWidget* BuildNotices();
    QWidget* BuildFiles();
    QWidget* BuildSpam();
    void ShowAvatar();
    void UpdateEnabled();
    void ChooseSound(QLineEdit* edit);
    void PlaySound(const QLineEdit* edit);
    QString OwnPicture() const;
    QString Choose(tChoice choice, const QString& start);

    tContactSettingsFile& file_;
    tFrontend& frontend_;
    const QString ownPictureBase_;
    tChooser chooser_;
    QString folderTitle_;
    int32_t uid_ = 0;
    tContactSettings settings_;
    // The alternative picture: what the file holds, until the chooser picks another.
    QString altAvatar_;
};

}  // namespace kestrava
