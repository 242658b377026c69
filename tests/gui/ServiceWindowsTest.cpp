/*
 * Drives the service message window and the anecdote window offscreen. It checks how a post raises
 * a hidden window by mode, how addresses become links and separators become line breaks, and how
 * clearing and Escape work. It also checks how a new anecdote replaces the last one and waits
 * minimized and flashing. A helper collects link texts from the shown document, and another saves
 * window grabs only when a folder is named in the environment.
 */
#include "messaging/AnecdoteForm.h"
#include "messaging/ConversationView.h"
#include "messaging/ServiceMessageForm.h"
#include "support/ColouredPictures.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using namespace kestrava;

namespace {

// The texts shown as links.
QStringList Anchors(const QTextDocument& document)
{
    // Walks every block and each fragment within it, keeping the text of fragments whose format is
    // an anchor. Each run of uniformly formatted link text therefore comes back as one entry.
    QStringList anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) anchors << it.fragment().text();
    return anchors;
}

// A fixed time keeps each posted message's timestamp the same from run to run.
const QDateTime kWhen(QDate(2026, 3, 10), QTime(10, 20, 0));

// With KESTRAVA_SHOTS set to a folder, the windows are saved there to be looked at.
void Shot(QWidget& window, const char* name)
{
    // If the variable is unset or empty, nothing is saved. Otherwise the grab goes to that folder
    // as name.png.
    const QString folder = qEnvironmentVariable("KESTRAVA_SHOTS");
    if (!folder.isEmpty()) window.grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

TEST(ServiceMessageFormTest, AHiddenWindowComesUpAsTheModeSays)
{
    test::tColouredPictures pictures;
    struct tCase {
        tShowArrivedMessage mode;
        bool visible, minimized, flashing;
    };
    // Offscreen there is no tray: the tray modes fall back to the taskbar.
    const tCase cases[] = {{tShowArrivedMessage::smOverAll, true, false, false},
                           {tShowArrivedMessage::smOnTaskBar, true, true, true},
                           {tShowArrivedMessage::smAllUnFlash, true, true, false}};
    // A fresh form per case keeps one mode's visibility, minimizing and flashing from carrying
    // into the next.
    for (const tCase& c : cases) {
        TServiceMessageForm form(pictures);
        form.Post(QStringLiteral("Вошел в сеть контакт 'Анна'"), c.mode, QStringLiteral("Kestrava"), kWhen);
        EXPECT_EQ(form.isVisible(), c.visible) << int(c.mode);
        EXPECT_EQ(form.isMinimized(), c.minimized) << int(c.mode);
        // Only the taskbar mode keeps the flash timer running. The over-all mode shows the window
        // normally.
        EXPECT_EQ(form.Timer_Flash.isActive(), c.flashing) << int(c.mode);
        EXPECT_TRUE(form.SentMessage->toPlainText().contains(QStringLiteral("Вошел в сеть контакт 'Анна'")));
        // The sender is written into the text followed by an opening parenthesis.
        EXPECT_TRUE(form.SentMessage->toPlainText().contains(QStringLiteral("Kestrava (")));
    }
}

TEST(ServiceMessageFormTest, AddressesBecomeLinksLinesBreakAndTheButtonsWork)
{
    test::tColouredPictures pictures;
    TServiceMessageForm form(pictures);
    form.Post(QStringLiteral("Доступно обновление:") + QChar(31) + QStringLiteral("http://update.example/new.zip ok"),
              tShowArrivedMessage::smOverAll, QStringLiteral("Kestrava"), kWhen);
    // Only the address becomes a link, and the text after its space stays plain.
    EXPECT_EQ(Anchors(*form.SentMessage->document()), QStringList{QStringLiteral("http://update.example/new.zip")});
    // The QChar(31) separator is expected to turn into a line break before the address.
    EXPECT_TRUE(form.SentMessage->toPlainText().contains(QStringLiteral("обновление:\nhttp")));
    // A second message goes under the first.
    form.Post(QStringLiteral("второе"), tShowArrivedMessage::smOverAll, QStringLiteral("Kestrava"), kWhen);
    EXPECT_TRUE(form.SentMessage->toPlainText().contains(QStringLiteral("второе")));
    // The first message's tail is still there after the second post, so posts are added, not
    // replaced.
    EXPECT_TRUE(form.SentMessage->toPlainText().contains(QStringLiteral("ok")));

    Shot(form, "service");
    form.ButtonClearDialog->click();
    // Only whitespace may remain after clearing, hence the trim.
    EXPECT_TRUE(form.SentMessage->toPlainText().trimmed().isEmpty());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST(AnecdoteFormTest, TheNewestAnecdoteReplacesTheLastAndWaitsMinimized)
{
    // ShowAnecdote brings the window up minimized, with its flash timer running, rather than over
    // other windows.
    TAnecdoteForm form;
    form.ShowAnecdote(QStringLiteral("Первый\nанекдот"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isMinimized());
    EXPECT_TRUE(form.Timer_Flash.isActive());
    form.ShowAnecdote(QStringLiteral("Второй"));
    // The second anecdote replaces the text in the memo instead of adding to it.
    EXPECT_EQ(form.Memo->toPlainText(), QStringLiteral("Второй"));
    // Restored before the grab so the saved picture is of the full window.
    form.showNormal();
    Shot(form, "anecdote");
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Анекдот корпоративный"));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
