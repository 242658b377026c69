// The windows a message window's buttons open for its contact, over a
// session with a recording frontend: the profile, the history viewer, the
// per-contact settings, the received-files folder, and the links of the
// viewer and the service window.
#include "base/Cp1251.h"
#include "contacts/AboutUserForm.h"
#include "contacts/PersonForm.h"
#include "messaging/ChatForm.h"
#include "messaging/ChatForms.h"
#include "messaging/ConversationView.h"
#include "messaging/HistoryForm.h"
#include "messaging/MessageHeading.h"
#include "messaging/ServiceWindows.h"
#include "session/ContactWindows.h"
#include "support/ColouredPictures.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "support/Workstation.h"
#include "ui/GuiFrontend.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QToolButton>
#include <functional>

using namespace kestrava;
using test::tRecordingOpener;
using test::tWorkstation;

namespace {

// Builds one workstation session holding Boris and Clara, whom the viewer test later finds under
// Office and Stock. Its message windows get their views from tChatForms, which sends button
// presses to tContactWindows and links to the recording opener.
class ContactWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2, .port = test::FreeLoopbackPort(3)});
        // windows_ has to exist before forms_, because the forms are given a raw pointer to it.
        windows_ = std::make_unique<tContactWindows>(A(), pictures_, opener_);
        forms_ = std::make_unique<tChatForms>(A(), pictures_, nullptr, windows_.get());
        forms_->SetLinkOpener(&opener_);
        // From here on, each message window the session opens gets its view from forms_, which is
        // why Form() can cast that view to TChatForm.
        A().MessageWindows().SetViews(forms_.get());
        A().Contacts().PlaceContact(kUidB, "Boris", "Office", "127.0.0.3", true, "General");
        A().Contacts().PlaceContact(kUidC, "Clara", "Stock", "127.0.0.4", true, "General");
    }
    void TearDown() override
    {
        // The windows were built on the session, so they are closed while it still exists.
        windows_->CloseWindows();
        a_.reset();
    }

    tSession& A() { return *a_->session; }
    // The tests call this again and again and expect the same window back each time; the deletion
    // test relies on text it appended staying in view. The dynamic_cast to a reference throws if
    // the view is not a TChatForm.
    TChatForm& Form()
    {
        tWindow4Contact* window = A().MessageWindows().OpenMessageWindow(kUidB, true);
        return dynamic_cast<TChatForm&>(window->View());
    }
    // The text of each dialog the recording frontend was shown, in the order they were shown.
    QStringList Dialogs() const
    {
        QStringList texts;
        for (const auto& dialog : a_->frontend.dialogs) texts << dialog.text;
        return texts;
    }

    static constexpr int32_t kUidB = 40000003;
    static constexpr int32_t kUidC = 40000004;
    // What the windows use outlives the session.
    test::tColouredPictures pictures_;
    tRecordingOpener opener_;
    // Members are destroyed in reverse order: a_, then forms_, then windows_, then the opener and
    // the pictures. So each object goes before anything it points to.
    std::unique_ptr<tContactWindows> windows_;
    std::unique_ptr<tChatForms> forms_;
    std::unique_ptr<tWorkstation> a_;
};

TEST_F(ContactWindowsTest, EachButtonOpensItsWindowForTheWindowsContact)
{
    struct tCase {
        const char* button;
        std::function<QWidget*()> window;
        std::function<int32_t()> uid;
    };
    // Each case pairs a chat form button with a getter for the window it should open and a way to
    // read which contact that window shows. The profile form has no uid getter here, so its case
    // answers kUidB, and the real check is made through Tag after the loop.
    const tCase cases[] = {
        {"zButtonAboutContact", [&] { return windows_->AboutForm(); }, [&] { return kUidB; }},
        {"zButtonHistory", [&] { return windows_->HistoryForm(); },
         [&] { return windows_->HistoryForm()->CurrentNumber(); }},
        {"zButtonAdjust2Contact", [&] { return windows_->PersonForm(); },
         [&] { return windows_->PersonForm()->Uid(); }},
    };
    for (const tCase& c : cases) {
        // Checked before each click: a window that already existed would pass the later checks
        // without the button doing anything.
        ASSERT_EQ(c.window(), nullptr) << c.button << " is made only when asked for";
        Form().Button(c.button)->click();
        ASSERT_NE(c.window(), nullptr) << c.button;
        EXPECT_TRUE(c.window()->isVisible()) << c.button;
        EXPECT_EQ(c.uid(), kUidB) << c.button;
        // Closed so that the next case starts with only its own window in view.
        c.window()->close();
    }
    // The profile is the contact's.
    EXPECT_EQ(windows_->AboutForm()->Tag(), A().Contacts().FindContactByUid(kUidB));
}

TEST_F(ContactWindowsTest, TheViewerListsEveryGroupWithItsContactsAndStartsOnTheOne)
{
    A().History().WriteHistoryEntry(tHistoryKind::Contact, kUidB, "for Boris", A().Clock().Now());
    A().History().WriteHistoryEntry(tHistoryKind::Contact, kUidC, "for Clara", A().Clock().Now());
    // The second argument is the chat form to tie the viewer to; null here, and the deletion test
    // passes one.
    windows_->ContactHistory(kUidC, nullptr);
    THistoryForm& viewer = *windows_->HistoryForm();
    QStringList rows;
    for (int row = 0; row < viewer.HistoryContacts->count(); ++row) rows << viewer.HistoryContacts->item(row)->text();
    // Each group heading comes before its contacts, in the order the contacts were placed in
    // SetUp.
    EXPECT_EQ(rows, (QStringList{"Office", "Boris", "Stock", "Clara"}));
    ASSERT_NE(viewer.HistoryContacts->currentItem(), nullptr);
    EXPECT_EQ(viewer.HistoryContacts->currentItem()->text(), QStringLiteral("Clara"));
    EXPECT_TRUE(viewer.HistoryRichView->toPlainText().contains(QStringLiteral("for Clara")));
    // Only the chosen contact's history is shown, so Boris's entry, written first, must be
    // missing.
    EXPECT_FALSE(viewer.HistoryRichView->toPlainText().contains(QStringLiteral("for Boris")));
    viewer.close();

    // Opened again for another contact, it follows the new one.
    windows_->ContactHistory(kUidB, nullptr);
    // viewer still refers to the form from the first opening, so this also shows that the history
    // form is reused rather than made again; a new form would leave the reference dangling.
    EXPECT_EQ(viewer.CurrentNumber(), kUidB);
    EXPECT_TRUE(viewer.HistoryRichView->toPlainText().contains(QStringLiteral("for Boris")));
}

TEST_F(ContactWindowsTest, DeletingAHistoryInTheViewerEmptiesTheContactsOpenConversation)
{
    A().History().WriteHistoryEntry(tHistoryKind::Contact, kUidB, "old words", A().Clock().Now());
    // The same words are put into the open conversation, so their disappearance can only come from
    // the deletion.
    AppendMessage(Form().Conversation(), tHeadingKind::Contact, "Boris", A().Clock().Now(), "old words", {});
    ASSERT_TRUE(Form().View().toPlainText().contains(QStringLiteral("old words")));
    // Passing the chat form is what lets the viewer empty that conversation.
    windows_->ContactHistory(kUidB, &Form());
    // The frontend answers yes to whatever it is asked, so the deletion goes ahead.
    a_->frontend.dialogAnswer = mbYes;
    windows_->HistoryForm()->DeleteHistory->click();
    EXPECT_FALSE(Form().View().toPlainText().contains(QStringLiteral("old words")));
}

TEST_F(ContactWindowsTest, TheReceivedFilesFolderOpensFromTheButtonAndTheListAlike)
{
    const QString folder = A().Files().ReceivedFilesFolder(kUidB);
    ASSERT_FALSE(folder.isEmpty());
    // Two ways in to the same folder; each must behave the same way, both when the folder is
    // missing and when it exists.
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"message window button", [&] { Form().Button("zButtonFileFolder")->click(); }},
        {"contact list item", [&] { windows_->OpenReceivedFiles(kUidB); }},
    };
    for (const auto& [entry, open] : entries) {
        // Each entry starts again from a missing folder and empty records, so the counts below
        // belong to that entry alone.
        QDir(folder).removeRecursively();
        a_->frontend.dialogs.clear();
        opener_.opened.clear();
        // ReceivedFilesFolder answers empty while the folder does not exist on disk.
        EXPECT_TRUE(windows_->ReceivedFilesFolder(kUidB).isEmpty()) << entry;
        open();
        // A missing folder gives exactly one dialog, the missing-folder message, and opens
        // nothing.
        EXPECT_EQ(Dialogs(), QStringList{QStringLiteral("Нет папки с принятыми файлами!")}) << entry;
        EXPECT_TRUE(opener_.opened.isEmpty()) << entry;

        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(windows_->ReceivedFilesFolder(kUidB), folder) << entry;
        open();
        // Once the folder exists it is handed to the opener as a file URL.
        EXPECT_EQ(opener_.opened, QStringList{QUrl::fromLocalFile(folder).toString()}) << entry;
        // Still the one dialog from the first attempt: the successful opening adds none.
        EXPECT_EQ(a_->frontend.dialogs.size(), 1u) << entry;
    }
}

TEST_F(ContactWindowsTest, ViewerAndServiceWindowLinksGoThroughTheLinkPolicy)
{
    // The text between the two \x02 markers is written as a link.
    A().History().WriteHistoryEntry(tHistoryKind::Contact, kUidB, "see \x02www.example.org/a\x02", A().Clock().Now());
    windows_->ContactHistory(kUidB, nullptr);
    THistoryForm& viewer = *windows_->HistoryForm();
    tGuiFrontend gui;
    // A separate service window with its own GUI frontend but the same opener, so both windows'
    // links are seen in one place.
    tServiceWindows service(A(), gui, pictures_, &opener_);
    TConversationView& serviceView = *service.ServiceForm().SentMessage;

    const QString wrongLink = A().Language().Text("Warning", "WrongLink");
    struct tCase {
        QString target;
        QString opened;  // empty: refused with the wrong-link message
    };
    const tCase cases[] = {{"www.example.org/a", "http://www.example.org/a"}, {"javascript:alert(1)", {}}};
    const std::pair<const char*, std::function<void(const QString&)>> windows[] = {
        {"viewer", [&](const QString& target) { emit viewer.HistoryRichView->anchorClicked(QUrl(target)); }},
        {"service window", [&](const QString& target) { emit serviceView.LinkClicked(target); }},
    };
    for (const auto& [window, click] : windows) {
        for (const tCase& c : cases) {
            // Cleared for each click, so every check sees that click alone.
            opener_.opened.clear();
            a_->frontend.dialogs.clear();
            click(c.target);
            if (c.opened.isEmpty()) {
                EXPECT_TRUE(opener_.opened.isEmpty()) << window << ' ' << c.target.toStdString();
                ASSERT_EQ(a_->frontend.dialogs.size(), 1u) << window << ' ' << c.target.toStdString();
                EXPECT_EQ(a_->frontend.dialogs[0].text, wrongLink);
                EXPECT_EQ(a_->frontend.dialogs[0].kind, tDialogKind::Information);
            } else {
                EXPECT_EQ(opener_.opened, QStringList{c.opened}) << window << ' ' << c.target.toStdString();
                EXPECT_TRUE(a_->frontend.dialogs.empty()) << window << ' ' << c.target.toStdString();
            }
        }
    }
    // The viewer hands over the link's own text, not a URL made of it.
    QString handed;
    QObject::connect(&viewer, &THistoryForm::linkClicked, [&](const QString& target) { handed = target; });
    QTextCursor link = viewer.HistoryRichView->document()->find(QStringLiteral("www.example.org/a"));
    ASSERT_FALSE(link.isNull());
    // With the cursor on the link's text, an anchor is emitted that points somewhere else, so the
    // handed target can only come from the document.
    viewer.HistoryRichView->setTextCursor(link);
    emit viewer.HistoryRichView->anchorClicked(QUrl(QStringLiteral("http://elsewhere/")));
    EXPECT_EQ(handed, QStringLiteral("www.example.org/a"));
}

TEST_F(ContactWindowsTest, SavedSettingsPutTheNewOwnPictureIntoTheContactsWindow)
{
    // The own small picture, a red square the window shows while the
    // contact sees the main picture.
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The contact is shown the main picture, so this own small photo is what the window starts
    // with.
    const QString own = A().Folders().UserFile(A().OwnUid(), tUserFileKind::SmallPhoto) + QStringLiteral(".png");
    ASSERT_TRUE(red.save(own, "PNG"));
    QImage blue(32, 32, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString alternative = QDir(a_->dir.path()).filePath(QStringLiteral("alternative.png"));
    ASSERT_TRUE(blue.save(alternative, "PNG"));
    // Reads the colour at the middle of the own photo the chat form shows. An empty pixmap gives
    // an invalid QColor.
    const auto shownColour = [&] {
        const QImage shown = Form().OwnPhoto().pixmap().toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    // Precondition: the window starts with the red main picture.
    ASSERT_EQ(shownColour(), QColor(Qt::red));

    Form().Button("zButtonAdjust2Contact")->click();
    TPersonForm& settings = *windows_->PersonForm();
    // Whatever is asked, the chooser answers with the blue file, so no file dialog is shown.
    settings.SetChooser([&](TPersonForm::tChoice, const QString&) { return alternative; });
    struct tCase {
        QRadioButton* choice;
        QColor shown;  // invalid: no own picture, the program's icon
    };
    // Alternative, then none, then main again, so each save has to change what the previous one
    // left.
    const tCase cases[] = {{settings.RadioAltAvatar, QColor(Qt::blue)},
                           {settings.RadioNoAvatar, QColor()},
                           {settings.RadioMainAvatar, QColor(Qt::red)}};
    for (const tCase& c : cases) {
        // Saving hides the settings, so they are opened again through the button before every case
        // after the first.
        if (!settings.isVisible()) Form().Button("zButtonAdjust2Contact")->click();
        c.choice->setChecked(true);
        // Only the alternative choice needs a picture to be chosen before saving.
        if (c.choice == settings.RadioAltAvatar) settings.ButtonChoosePictureClick();
        settings.ButtonSaveClick();
        EXPECT_FALSE(settings.isVisible());
        if (c.shown.isValid()) {
            EXPECT_EQ(shownColour(), c.shown) << c.choice->text().toStdString();
        } else {
            // With no own picture the program's icon is shown, and its colour is not fixed, so the
            // test only checks that the red picture is gone.
            EXPECT_NE(shownColour(), QColor(Qt::red)) << c.choice->text().toStdString();
        }
    }
}

TEST_F(ContactWindowsTest, AfterTheWindowsAreClosedNothingOpens)
{
    // After this, each opening call must do nothing at all.
    windows_->CloseWindows();
    windows_->AboutContact(kUidB, nullptr);
    windows_->ContactHistory(kUidB, nullptr);
    windows_->AdjustContact(kUidB, nullptr);
    windows_->OpenReceivedFiles(kUidB);
    EXPECT_EQ(windows_->AboutForm(), nullptr);
    EXPECT_EQ(windows_->HistoryForm(), nullptr);
    EXPECT_EQ(windows_->PersonForm(), nullptr);
    EXPECT_TRUE(windows_->ReceivedFilesFolder(kUidB).isEmpty());
    // A missing folder would normally bring up a dialog, so no dialog means OpenReceivedFiles did
    // nothing.
    EXPECT_TRUE(a_->frontend.dialogs.empty());
}

}  // namespace
