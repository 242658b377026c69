#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kestrava {

struct tContact;
class tContacts;
class tFrontend;
class tProfiles;

// The profile window: the own profile (Tag -1), editable and saved into
// the settings file, or a contact's (Tag = its index), read-only but for
// the nickname. A view over the profile subsystem: pictures chosen here are
// checked and stored by it, and the contact's big photo and About text
// arrive through its signals while the window is shown.
class TAboutUserForm : public QDialog {
    Q_OBJECT

public:
    enum class tChoice { OpenPicture, SaveSmall, SaveBig };
    // Asks the user for a file; empty when the user gave up. The window's
    // own uses the desktop's dialogs; tests put theirs.
    using tChooser = std::function<QString(tChoice, const QString& start, const QString& filter)>;

    struct tOwnUser {
        QString name, group, nick;
        bool isMale = true;
    };

    TAboutUserForm(tProfiles& profiles, tContacts& contacts, tFrontend& frontend, QWidget* parent = nullptr);

    void SetChooser(tChooser chooser) { chooser_ = std::move(chooser); }
    // Fill the window; the caller then shows it.
    void PrepareOwn(const tOwnUser& user, int thisYear);
    void PrepareContact(int32_t uid);
    int Tag() const { return tag_; }

    void ButtonSaveClick();
    void ButtonChooseSmallClick();
    void ButtonChooseBigClick();
    void ButtonClearSmallClick();
    void ButtonClearBigClick();
    void ButtonResetDateClick();

    QLineEdit* EditGroup;
    QLineEdit* EditNick;
    QLabel* ImageMale;
    QLabel* ImageFemale;
    QLabel* TurnMale;
    QLabel* TurnFemale;
    QLineEdit* EditAppointment;
    QLineEdit* EditPhone;
    QComboBox* ComboDay;
    QComboBox* ComboMonth;
    QLineEdit* EditYear;
    QPushButton* ButtonResetDate;
    QPlainTextEdit* MemoAbout;
    QLabel* ImageSmall;
    QLabel* ImageBig;
    QToolButton* ButtonChooseSmall;
    QToolButton* ButtonClearSmall;
    QToolButton* ButtonChooseBig;
    QToolButton* ButtonClearBig;
    QPushButton* ButtonSave;
    QPushButton* ButtonCancel;

protected:
    void done(int result) override;

private:
    void ShowSex(bool male);
    void ShowSmall(const QString& path);
    void ShowBig(const QString& path);
    void FitTexts();
    void ShowContactProfile(const tContact& contact);
    void SetEditable(bool own);
    QString Choose(tChoice choice, const QString& start, const QString& filter);

    tProfiles& profiles_;
    tContacts& contacts_;
    tFrontend& frontend_;
    tChooser chooser_;
    int tag_ = -1;
    int32_t uid_ = 0;
    int thisYear_ = 2000;
    bool dropSmall_ = false, dropBig_ = false;
    QString smallShown_;  // the file the small picture was shown from
};

}  // namespace kestrava
