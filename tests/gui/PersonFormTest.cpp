// The per-contact settings window over a temporary settings file.
#include "app/LoginSequence.h"
#include "base/Cp1251.h"
#include "contacts/ContactSettingsFile.h"
#include "contacts/ContactTable.h"
#include "contacts/PersonForm.h"
#include "support/RecordingFrontend.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace kestrava {
namespace {

// This is the contact the form edits; 33333333 is added ahead of it, so the two sit at different
// table indexes.
constexpr int32_t kUid = 11111111;

class PersonFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_.AddContact(tContact{.UID = 33333333}, 0);
        table_.AddContact(tContact{.UID = kUid}, 0);
        path_ = dir_.filePath(QStringLiteral("12345678.prs"));
        // The record starts with no picture, spam checking on with one word, and an incoming
        // sound. Lines end in CR LF, as the file format writes them.
        Write("[11111111]\r\nAvatar=NONE\r\nSpamList=" + SpamListOf({QStringLiteral("казино")}) +
              "\r\nCheckSpam=1\r\nAltSoundIn=/snd/in.wav\r\n");
        file_ = std::make_unique<tContactSettingsFile>(path_, table_, login_);
        // The settings must be loaded before the form is built, because Prepare reads the record
        // from them.
        file_->LoadContactSettings();
        form_ = std::make_unique<TPersonForm>(*file_, frontend_, dir_.filePath(QStringLiteral("12345678")));
        // Choosing a file or folder never opens a dialog. The form gets whatever the test put in
        // chosen_ for that choice, or an empty string if nothing was set.
        form_->SetChooser([this](TPersonForm::tChoice choice, const QString&) { return chosen_[int(choice)]; });
        // Prepare fills the controls from kUid's stored settings; calling it again discards
        // unsaved edits.
        form_->Prepare(kUid);
    }
    void Write(const QByteArray& text)
    {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray FileText() const
    {
        QFile f(path_);
        // An unreadable path reads as empty. This matters once the path becomes a folder in the
        // write-failure test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The contact is found by uid on each call, so it still works after the table is cleared and
    // refilled in a different order.
    const tContact& Contact() const { return table_.ContactTable[size_t(table_.FindContactByUid(kUid))]; }
    // The file name and the image format are chosen separately, so a name ending in .png can hold
    // BMP data.
    QString Picture(const QString& name, const char* format)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir_.filePath(name);
        image.save(path, format);
        return path;
    }

    QTemporaryDir dir_;
    QString path_;
    tContactTable table_;
    tLoginSequence login_;
    test::tRecordingFrontend frontend_;
    std::unique_ptr<tContactSettingsFile> file_;
    std::unique_ptr<TPersonForm> form_;
    QString chosen_[3];
};

TEST_F(PersonFormTest, OpensOnTheFirstTabWithTheContactsValuesAndTheirEnabledControls)
{
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("  Настройка под контакт"));
    EXPECT_EQ(form_->PageControl->currentIndex(), 0);
    EXPECT_EQ(form_->PageControl->count(), 4);
    EXPECT_TRUE(form_->RadioNoAvatar->isChecked());
    EXPECT_FALSE(form_->ButtonChoosePicture->isEnabled());
    EXPECT_EQ(form_->EditSoundIn->text(), QStringLiteral("/snd/in.wav"));
    EXPECT_EQ(form_->MemoSpam->toPlainText(), QStringLiteral("казино"));
    EXPECT_TRUE(form_->MemoSpam->isEnabled());

    // The folder controls follow automatic receiving alone, while opening minimized needs both
    // boxes checked: only the last row has both.
    const struct {
        bool automatic, openFolder;
        bool folderEnabled, minimizedEnabled;
    } cases[] = {{false, false, false, false},
                 {false, true, false, false},
                 {true, false, true, false},
                 {true, true, true, true}};
    for (const auto& c : cases) {
        form_->CheckAutoReceiveFiles->setChecked(c.automatic);
        form_->CheckAutoOpenFolder->setChecked(c.openFolder);
        EXPECT_EQ(form_->ButtonChooseFolder->isEnabled(), c.folderEnabled);
        EXPECT_EQ(form_->CheckFilesInSubfolders->isEnabled(), c.folderEnabled);
        EXPECT_EQ(form_->CheckOpenFolderInMinimize->isEnabled(), c.minimizedEnabled);
    }
    // Turning spam checking off disables both the word list and the ban notice.
    form_->CheckSpam->setChecked(false);
    EXPECT_FALSE(form_->MemoSpam->isEnabled());
    EXPECT_FALSE(form_->CheckNoticeUserAboutBan->isEnabled());
    form_->RadioAltAvatar->setChecked(true);
    EXPECT_TRUE(form_->ButtonChoosePicture->isEnabled());
}

TEST_F(PersonFormTest, CancelLeavesTheRecordAndTheFileAsTheyWere)
{
    // Cancel must leave the file's bytes untouched and the record's avatar and PlayOut unchanged,
    // even after a picture was chosen.
    const QByteArray before = FileText();
    form_->RadioAltAvatar->setChecked(true);
    chosen_[int(TPersonForm::tChoice::Picture)] = Picture(QStringLiteral("face.png"), "PNG");
    form_->ButtonChoosePictureClick();
    form_->CheckPlayOut->setChecked(true);
    form_->EditFolder->setText(QStringLiteral("/srv"));
    form_->ButtonCancel->click();
    EXPECT_EQ(form_->result(), QDialog::Rejected);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Contact().Avatar, "NONE");
    EXPECT_FALSE(Contact().PlayOut);
    // Opened again, the window shows what is stored, not what was chosen.
    form_->Prepare(kUid);
    EXPECT_TRUE(form_->RadioNoAvatar->isChecked());
    EXPECT_TRUE(form_->EditFolder->text().isEmpty());
}

TEST_F(PersonFormTest, SavingStoresTheWindowIntoTheRecordAndTheFile)
{
    QString picture;
    QObject::connect(form_.get(), &TPersonForm::avatarChanged,
                     [&](int32_t uid, const QString& path) { picture = QString::number(uid) + u' ' + path; });
    form_->RadioAltAvatar->setChecked(true);
    chosen_[int(TPersonForm::tChoice::Picture)] = Picture(QStringLiteral("notapicture.png"), "BMP");
    // The file is truncated to zero bytes, so it is no longer a picture and the choice is refused
    // with a dialog. Slot 0 is the Picture slot set just above.
    QFile(chosen_[0]).open(QIODevice::WriteOnly | QIODevice::Truncate);  // empty: not a picture
    form_->ButtonChoosePictureClick();
    ASSERT_EQ(frontend_.dialogs.size(), 1u);
    EXPECT_EQ(frontend_.dialogs[0].text, QStringLiteral("Неверный формат картинки!"));
    chosen_[int(TPersonForm::tChoice::Picture)] = Picture(QStringLiteral("face.png"), "PNG");
    form_->ButtonChoosePictureClick();
    form_->CheckAutoReceiveFiles->setChecked(true);
    chosen_[int(TPersonForm::tChoice::Folder)] = dir_.path();
    form_->ButtonChooseFolderClick();
    form_->MemoSpam->setPlainText(QStringLiteral("\nкредит\n\n\nзайм\n"));
    // The typed space leaves a whitespace-only line. The stored list below still holds just the
    // two words, so blank lines are dropped.
    QTest::keyClick(form_->MemoSpam, Qt::Key_Space);
    form_->ButtonSave->click();

    EXPECT_EQ(form_->result(), QDialog::Accepted);
    // The record keeps the chosen paths encoded as CP1251.
    EXPECT_EQ(Contact().Avatar, ToCp1251(chosen_[0]));
    EXPECT_TRUE(Contact().AutoReceiveFiles);
    EXPECT_EQ(Contact().AltFolder4Files, ToCp1251(dir_.path()));
    // Saving a new picture emits avatarChanged with the contact's uid and the picture path.
    EXPECT_EQ(picture, QStringLiteral("11111111 ") + chosen_[0]);
    const tContactSettings stored = file_->Settings(kUid);
    EXPECT_EQ(SpamWords(stored.SpamList), (QStringList{QStringLiteral("кредит"), QStringLiteral("займ")}));
    EXPECT_TRUE(FileText().contains("AltFolder4Files=" + ToCp1251(dir_.path()) + "\r\n"));

    // The alternative picture checked again without a choice keeps the stored one.
    form_->Prepare(kUid);
    form_->RadioMainAvatar->setChecked(true);
    // Checking the alternative picture again without choosing a file keeps the path saved earlier.
    form_->RadioAltAvatar->setChecked(true);
    form_->ButtonSave->click();
    EXPECT_EQ(Contact().Avatar, ToCp1251(chosen_[0]));
}

TEST_F(PersonFormTest, APathTheFileCannotKeepIsRefusedAndAFailedWriteIsReported)
{
    const QByteArray before = FileText();
    // The sound path holds a character CP1251 cannot encode. Saving is refused with a dialog
    // naming the path, the window stays open and the file is not written.
    form_->EditSoundOut->setText(QStringLiteral("/snd/音.wav"));
    form_->ButtonSave->click();
    ASSERT_EQ(frontend_.dialogs.size(), 1u);
    EXPECT_TRUE(frontend_.dialogs[0].text.contains(QStringLiteral("/snd/音.wav")));
    EXPECT_NE(form_->result(), QDialog::Accepted);
    EXPECT_TRUE(form_->ButtonSave->isEnabled());
    EXPECT_EQ(FileText(), before);

    // The file turned into something that cannot be written.
    QFile::remove(path_);
    // A folder now sits at the file's path, so writing must fail and raise an error dialog naming
    // that path.
    ASSERT_TRUE(QDir().mkpath(path_));
    form_->EditSoundOut->setText(QStringLiteral("/snd/out.wav"));
    form_->ButtonSave->click();
    ASSERT_EQ(frontend_.dialogs.size(), 2u);
    EXPECT_EQ(frontend_.dialogs[1].kind, tDialogKind::Error);
    EXPECT_TRUE(frontend_.dialogs[1].text.contains(path_));
    // The record already took the new sound even though the file write failed.
    EXPECT_EQ(Contact().AltSoundOut, "/snd/out.wav");
}

TEST_F(PersonFormTest, TheWindowFollowsItsContactWhenTheListIsRebuilt)
{
    form_->CheckInformOut->setChecked(true);
    // The table is rebuilt meanwhile: the contact now sits elsewhere.
    table_.Clear();
    table_.AddContact(tContact{.UID = kUid}, 0);
    table_.AddContact(tContact{.UID = 33333333}, 0);
    form_->ButtonSave->click();
    EXPECT_TRUE(Contact().InformOut);
    EXPECT_FALSE(table_.ContactTable[size_t(table_.FindContactByUid(33333333))].InformOut);
}

}  // namespace
}  // namespace kestrava
