/*
 * Tests the history browser form over a workspace with a history store, a controllable clock and a
 * recording frontend. The fixture gives the form a group row and two contacts, then shows it. The
 * tests write records a minute apart and call Prepare for a contact before they inspect the view.
 * They cover the first screen of records, page-wise rendering as the view scrolls up, searching
 * across pages, choosing contacts and special histories, deletion behind a confirmation, saving to
 * a file, and drawing links, smileys and headings.
 */
#include "base/Cp1251.h"
#include "messaging/HistoryForm.h"
#include "messaging/HistoryRenderer.h"
#include "messaging/SmileyCodes.h"
#include "messaging/TextFormats.h"
#include "support/ColouredPictures.h"
#include "support/HistoryWorkspace.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace kestrava;
using test::tHistoryWorkspace;

namespace {

constexpr int32_t kContact = tHistoryWorkspace::kContact;
constexpr int32_t kOther = tHistoryWorkspace::kOtherContact;

class HistoryForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first entry, flagged true with number 0, is a group row. The others are contacts
        // with their numbers, names and statuses.
        form.SetContacts({{true, 0, QStringLiteral("Отдел"), tStatusesOnline::Offline},
                          {false, kContact, QStringLiteral("Вася"), tStatusesOnline::Online},
                          {false, kOther, QStringLiteral("Петя"), tStatusesOnline::OffComp}});
        // The second name heads service records, as the test of special histories shows.
        form.SetNames(QStringLiteral("Я"), QStringLiteral("Kestrava"));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void Write(int32_t number, int count, const QByteArray& prefix = "message ")
    {
        for (int n = 1; n <= count; ++n) {
            // Records whose index is a multiple of three are own records, and the rest are the
            // contact's. So message 12 is headed by the own name and message 11 by the contact's.
            ws.history->WriteHistoryEntry(n % 3 ? tHistoryKind::Contact : tHistoryKind::Own, number,
                                          prefix + QByteArray::number(n), ws.clock.Now());
            // Each record is a minute after the previous one. Message 11 is therefore ten minutes
            // after message 1, which gives the 12:34:56 and 12:44:56 headings below.
            ws.clock.Advance(60);
        }
    }

    QString Shown() const { return form.HistoryRichView->toPlainText(); }

    bool Search(const QString& text, bool down)
    {
        form.SearchText_Edit->setText(text);
        (down ? form.FindDown_RadioButton : form.FindUp_RadioButton)->setChecked(true);
        // The spy is created before the click, so a signal emitted during the click is counted. A
        // count of one covers a search that finishes synchronously, and the wait covers one that
        // finishes later.
        QSignalSpy finished(&form, &THistoryForm::searchFinished);
        form.FindWordButtonClick();
        EXPECT_TRUE(finished.count() == 1 || finished.wait(10000));
        // The signal's first argument reports whether a match was found.
        return !finished.isEmpty() && finished.front().front().toBool();
    }

    tHistoryWorkspace ws;
    THistoryForm form{*ws.history, ws.frontend};
};

}  // namespace

TEST_F(HistoryForm, OpensOnTheLastTwentyRecordsOfTheContact)
{
    Write(kContact, 30);
    form.Prepare(kContact);
    // With 30 records, only the last 20 are loaded, that is messages 11 to 30.
    EXPECT_EQ(form.CountedRecordsPanel->text(), QStringLiteral("20"));
    // The trailing newline keeps this from matching a longer number such as message 100.
    EXPECT_FALSE(Shown().contains(QStringLiteral("message 10\n")));
    EXPECT_TRUE(Shown().contains(QStringLiteral("message 11\n")));
    EXPECT_TRUE(Shown().contains(QStringLiteral(" Вася (12:44:56 17/05/2024)\nmessage 11")));
    EXPECT_TRUE(Shown().contains(QStringLiteral(" Я (12:45:56 17/05/2024)\nmessage 12")));
    // The start of the period follows the earliest record shown, message 11.
    EXPECT_EQ(form.StartPeriod_DTPicker->dateTime(), QDateTime(QDate(2024, 5, 17), QTime(12, 44, 56)));
    ASSERT_EQ(form.HistoryContacts->count(), 3);
    EXPECT_EQ(form.HistoryContacts->currentItem()->text(), QStringLiteral("Вася"));

    // The whole history, a page at a time.
    form.AllHistory->click();
    EXPECT_EQ(form.CountedRecordsPanel->text(), QStringLiteral("30"));
    EXPECT_TRUE(Shown().endsWith(QStringLiteral("message 30\n\n")));
}

TEST_F(HistoryForm, LongHistoryIsRenderedInPagesPrependedOnScrolling)
{
    Write(kContact, 3 * THistoryForm::kPage + 7);
    form.Prepare(kContact);
    form.LoadHistory(kContact, tHistoryMode::All);
    EXPECT_EQ(form.CountedRecordsPanel->text(), QString::number(3 * THistoryForm::kPage + 7));
    // Only some pages are rendered, and they always end at the last record, so the first rendered
    // index plus the rendered count equals the total.
    EXPECT_LT(form.Rendered(), 3 * THistoryForm::kPage + 7);
    EXPECT_EQ(form.RenderedFirst() + form.Rendered(), 3 * THistoryForm::kPage + 7);

    const int before = form.RenderedFirst();
    // Scrolling to the top makes the form prepend an earlier page.
    form.HistoryRichView->verticalScrollBar()->setValue(0);
    EXPECT_LT(form.RenderedFirst(), before);
    // PrependPage returns false once the first record is rendered.
    while (form.PrependPage()) {
    }
    EXPECT_EQ(form.RenderedFirst(), 0);
    EXPECT_TRUE(Shown().contains(QStringLiteral("\nmessage 1\n")));
    // Every record once, in order.
    const QString shown = Shown();
    qsizetype at = 0;
    for (int n = 1; n <= 3 * THistoryForm::kPage + 7; ++n) {
        // The leading newline stops "message 1" from matching inside "message 11". Each number
        // must be found at or after the previous match, which proves the order.
        const qsizetype found = shown.indexOf(QStringLiteral("\nmessage %1\n").arg(n), at);
        ASSERT_GT(found, at - 1) << n;
        at = found;
    }
}

TEST_F(HistoryForm, SearchSelectsMatchesUpAndDownAcrossPages)
{
    // This record is written first with an earlier time, so it is the first record, far above the
    // pages rendered at first.
    ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, ToCp1251(QStringLiteral("старый Кот")),
                                  QDateTime(QDate(2024, 5, 17), QTime(9, 0)));
    Write(kContact, 2 * THistoryForm::kPage + 5, "text ");
    Write(kContact, 3, "tail ");
    // The old cat is the first record, far above the rendered pages.
    form.Prepare(kContact);
    form.LoadHistory(kContact, tHistoryMode::All);
    ASSERT_GT(form.RenderedFirst(), 0);

    // The search text is trimmed, and the case-insensitive match selects the original "Кот".
    // Finding it forces the form to render back to the first record.
    EXPECT_TRUE(Search(QStringLiteral("  кот "), false));
    EXPECT_EQ(form.SearchText_Edit->text(), QStringLiteral("кот"));
    EXPECT_EQ(form.FindStatus_Panel->text(), QStringLiteral("Есть совпадение"));
    EXPECT_EQ(form.HistoryRichView->textCursor().selectedText(), QStringLiteral("Кот"));
    EXPECT_EQ(form.RenderedFirst(), 0);

    // The cursor already sits on the first record, so an upward search finds nothing more.
    EXPECT_FALSE(Search(QStringLiteral("кот"), false));  // nothing further up
    EXPECT_EQ(form.FindStatus_Panel->text(), QStringLiteral("Нет совпадений"));

    EXPECT_TRUE(Search(QStringLiteral("tail 2"), true));
    EXPECT_EQ(form.HistoryRichView->textCursor().selectedText(), QStringLiteral("tail 2"));
    form.CaseSensitive_CheckBox->setChecked(true);
    // With case sensitivity on, the upper-case text no longer matches "tail".
    EXPECT_FALSE(Search(QStringLiteral("TAIL"), true));
    form.CaseSensitive_CheckBox->setChecked(false);
    form.WholeWord_CheckBox->setChecked(true);
    // With whole words on, a fragment of "tail" does not count.
    EXPECT_FALSE(Search(QStringLiteral("tai"), false));
}

TEST_F(HistoryForm, ContactsAndSpecialHistoriesAreChosenFromTheList)
{
    Write(kContact, 2, "vasya ");
    Write(kOther, 3, "petya ");
    // The multi history gets one entry from a known contact and one from a number not in the list.
    // The stranger's entry is later headed by its number in parentheses.
    ws.history->AddHistoryEntry(tHistoryKind::Multi, kOther, "to all");
    ws.history->AddHistoryEntry(tHistoryKind::Multi, 55555555, "from a stranger");
    ws.history->AddHistoryEntry(tHistoryKind::Service, 0, "service note");
    // The entries added here are flushed before the form loads histories.
    ws.history->FlushNow();
    form.Prepare(kContact);

    form.FindContact_Edit->setText(QStringLiteral("   пе"));
    // setText does not emit textEdited, so the signal is emitted by hand to run the form's
    // filtering. The filtering also trims the leading spaces.
    emit form.FindContact_Edit->textEdited(form.FindContact_Edit->text());
    EXPECT_EQ(form.FindContact_Edit->text(), QStringLiteral("пе"));
    // Return chooses the matching contact, so "пе" selects Петя and loads his three records.
    emit form.FindContact_Edit->returnPressed();
    EXPECT_EQ(form.CurrentNumber(), kOther);
    EXPECT_EQ(form.CountedRecordsPanel->text(), QStringLiteral("3"));
    EXPECT_TRUE(Shown().contains(QStringLiteral(" Петя (")));

    const QRect group = form.HistoryContacts->visualItemRect(form.HistoryContacts->item(0));
    QTest::mouseClick(form.HistoryContacts->viewport(), Qt::LeftButton, {}, group.center());
    // Clicking the group row keeps the current contact.
    EXPECT_EQ(form.CurrentNumber(), kOther);  // a group row changes nothing

    form.MultiMessagesButton->click();
    EXPECT_EQ(form.CurrentNumber(), MultiHistoryNumber);
    // Choosing the multi history clears the contact selection.
    EXPECT_TRUE(form.HistoryContacts->selectedItems().isEmpty());
    EXPECT_TRUE(Shown().contains(QStringLiteral(" Петя (")));
    EXPECT_TRUE(Shown().contains(QStringLiteral(" (55555555) (")));

    form.ServiceMessagesButton->click();
    // Service records are headed by the name given as the second argument to SetNames.
    EXPECT_TRUE(Shown().contains(QStringLiteral(" Kestrava (")));
    EXPECT_TRUE(Shown().contains(QStringLiteral("service note")));
}

TEST_F(HistoryForm, DeleteAsksAndClearsOnlyOnYes)
{
    Write(kContact, 4);
    form.Prepare(kContact);
    QSignalSpy deleted(&form, &THistoryForm::historyDeleted);

    ws.frontend.dialogAnswer = mbNo;
    // With the answer no, the file, the count and the signal all stay untouched.
    form.DeleteHistory->click();
    ASSERT_EQ(ws.frontend.dialogs.size(), 1u);
    EXPECT_EQ(
        ws.frontend.dialogs[0].text,
        QStringLiteral("Удаление истории контакта 'Вася'.\r\nВы действительно хотите удалить историю сообщений?"));
    EXPECT_TRUE(QFile::exists(ws.File(kContact)));
    EXPECT_EQ(form.CountedRecordsPanel->text(), QStringLiteral("4"));
    EXPECT_TRUE(deleted.isEmpty());

    ws.frontend.dialogAnswer = mbYes;
    form.DeleteHistory->click();
    // With the answer yes, the file is removed, the view is emptied, and historyDeleted carries
    // the contact's number.
    EXPECT_FALSE(QFile::exists(ws.File(kContact)));
    EXPECT_EQ(form.CountedRecordsPanel->text(), QStringLiteral("0"));
    EXPECT_TRUE(Shown().isEmpty());
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0][0].toInt(), kContact);

    // Without a file there is nothing to ask.
    form.DeleteHistory->click();
    // With no file, no new dialog appears, yet the signal is still emitted a second time.
    EXPECT_EQ(ws.frontend.dialogs.size(), 2u);
    EXPECT_EQ(deleted.size(), 2);

    // The service history is named as such.
    ws.history->WriteHistoryEntry(tHistoryKind::Service, 0, "x", ws.clock.Now());
    form.ServiceMessagesButton->click();
    ws.frontend.dialogAnswer = mbNo;
    form.DeleteHistory->click();
    // The service history is referred to by the label "Служебные" in the question.
    EXPECT_TRUE(ws.frontend.dialogs.back().text.contains(QStringLiteral("'Служебные'")));
}

TEST_F(HistoryForm, SavesWhatItShows)
{
    Write(kContact, 3);
    form.Prepare(kContact);
    const QString path = ws.dir.filePath(QStringLiteral("history.txt"));
    ASSERT_TRUE(form.SaveHistoryTo(path, false));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved text is CP1251 with CRLF line ends, so it is decoded before it is compared.
    const QString text = FromCp1251(saved.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral(" Вася (12:34:56 17/05/2024)\r\nmessage 1\r\n\r\n")));
    EXPECT_EQ(text.count(QStringLiteral("message ")), 3);

    // The target folder does not exist, so the save fails and the form reports it with an error
    // dialog.
    EXPECT_FALSE(form.SaveHistoryTo(ws.dir.filePath(QStringLiteral("missing/folder.rtf")), true));
    ASSERT_FALSE(ws.frontend.dialogs.empty());
    EXPECT_EQ(ws.frontend.dialogs.back().kind, tDialogKind::Error);
}

TEST_F(HistoryForm, DrawsRecordsAsTheConversationViewsDo)
{
    test::tColouredPictures pictures;
    tSmileyCodes smileys;
    smileys.Set(103, ":-)");
    UseMessageRenderer(form, pictures, smileys);
    // In the record bytes, \x02 surrounds a link, \x01 surrounds a smiley code that maps to
    // picture 103, and \x1f is the paragraph break.
    ws.history->WriteHistoryEntry(tHistoryKind::Own, kContact,
                                  "see \x02http://intranet/\x02 \x01:-)\x01\x1f"
                                  "bye",
                                  ws.clock.Now());
    Write(kContact, 1);
    form.Prepare(kContact);

    // The link opens its own target, the smiley is its picture with its
    // code as the hint, byte 31 starts a paragraph.
    EXPECT_TRUE(Shown().contains(QStringLiteral("see http://intranet/ \uFFFC\nbye\n")));
    const QTextDocument& document = *form.HistoryRichView->document();
    QTextCursor link = document.find(QStringLiteral("http://intranet/"));
    ASSERT_FALSE(link.isNull());
    EXPECT_EQ(link.charFormat().anchorHref(), QStringLiteral("http://intranet/"));
    EXPECT_EQ(link.charFormat().foreground(), MessageCharFormat(tTextStyle::Jump).foreground());
    QTextCursor smiley = document.find(QString(QChar::ObjectReplacementCharacter));
    ASSERT_FALSE(smiley.isNull());
    // A cursor's char format is that of the character before it, so the cursor is moved just past
    // the object character to read the image.
    smiley.setPosition(smiley.selectionStart() + 1);
    EXPECT_EQ(smiley.charFormat().toImageFormat().name(), QStringLiteral("picture:103"));
    EXPECT_EQ(smiley.charFormat().toolTip(), PlainToolTip(QStringLiteral(":-)")));

    // Headings in the shared styles: the own one blue, the contact's red.
    for (const auto& [name, style] : {std::pair{QStringLiteral(" Я ("), tTextStyle::Heading4Me},
                                      std::pair{QStringLiteral(" Вася ("), tTextStyle::Heading4Contact}}) {
        const QTextCursor heading = document.find(name);
        ASSERT_FALSE(heading.isNull());
        // Both headings use the foreground colour of the shared message style for their kind, and
        // both are bold.
        EXPECT_EQ(heading.charFormat().foreground(), MessageCharFormat(style).foreground());
        EXPECT_EQ(heading.charFormat().fontWeight(), QFont::Bold);
    }
    // One spacing line between records, not two.
    EXPECT_TRUE(Shown().contains(QStringLiteral("bye\n\n Вася (")));
}
