/*
 * Checks the message dialog in five ways: how text and buttons move as the text grows from one to
 * five lines, the Russian captions and button texts and which of them the language texts replace,
 * the answer each pressed button returns, and where the dialog lands on the screen. Dialogs that
 * block run their own modal loop, so PressInNextDialog queues its press before the call that opens
 * the dialog and acts from inside that loop. PlaceDialog is checked as a function of the dialog
 * size, the active window and the screen; the last test checks that a real dialog uses the same
 * rule.
 */
#include "app/MessageDialog.h"
#include "support/Wait.h"
#include "ui/GuiFrontend.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

using namespace kestrava;

namespace {

// KESTRAVA_SCREENSHOT=<file.png> saves the two-line warning as it is drawn.
void SaveScreenshotIfAsked(TMessageForm& dialog)
{
    // Without the variable set, nothing is shown, drawn or saved.
    const QString path = qEnvironmentVariable("KESTRAVA_SCREENSHOT");
    if (path.isEmpty()) return;
    dialog.show();
    // The grab needs the dialog shown; it is hidden again once the picture is saved.
    ASSERT_TRUE(dialog.grab().save(path)) << path.toStdString();
    dialog.hide();
}

// Presses a button of the next message dialog that opens.
void PressInNextDialog(tDialogButton button)
{
    // The press is queued before the dialog opens, and the zero timer fires inside the dialog's
    // modal loop, where activeModalWidget is that dialog. Cancel is a reject, closing the window
    // rather than clicking a button, so it also works on a dialog without a Cancel button.
    QTimer::singleShot(0, [button] {
        auto* dialog = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (button == mbCancel)
            dialog->reject();
        else
            dialog->Button(button)->click();
    });
}

}  // namespace

TEST(MessageForm, TextAndButtonsMoveByTheLineCount)
{
    // Four texts of one to five lines; from three lines on, both offsets stop changing.
    const struct {
        QString text;
        int textBelowPicture;  // 4 px up for the picture, then 2 down, 2 up or 4 up
        int buttonGap;
    } cases[] = {
        {QStringLiteral("Файл не найден"), 6, 20},
        {QStringLiteral("Файл не найден.\r\nПовторить?"), 2, 12},
        {QStringLiteral("Один\r\nДва\r\nТри"), 0, 10},
        {QStringLiteral("Один\r\nДва\r\nТри\r\nЧетыре\r\nПять"), 0, 10},
    };
    for (const auto& c : cases) {
        TMessageForm dialog(c.text, tDialogKind::Warning, mbYes | mbNo, tDialogTexts());
        const QRect text = dialog.Text()->geometry();
        const QRect yes = dialog.Button(mbYes)->geometry();
        const QRect no = dialog.Button(mbNo)->geometry();
        EXPECT_EQ(text.top() - dialog.Picture()->geometry().top(), c.textBelowPicture) << c.text.toStdString();
        EXPECT_EQ(yes.top() - (text.bottom() + 1), c.buttonGap) << c.text.toStdString();
        EXPECT_EQ(no.top(), yes.top());
        EXPECT_LT(yes.right(), no.left());
        EXPECT_GE(text.height(), dialog.Text()->heightForWidth(text.width()));
        // The height counts the title bar; the client area is ours.
        const int titleBar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
        // height() leaves out the title bar, so the bar's height is added back; the sum must end
        // 42 pixels below the buttons' bottom edge.
        EXPECT_EQ(dialog.height() + titleBar, yes.bottom() + 1 + 42);
        EXPECT_LE(no.right(), dialog.width());
        // Only the two-line case, the one with a gap of 12, is offered for the screenshot.
        if (c.buttonGap == 12) SaveScreenshotIfAsked(dialog);
    }
}

TEST(MessageForm, RussianCaptionsAndButtons)
{
    // 0x7FF sets bits 0 to 10, one bit per button, so all eleven buttons exist and the loop below
    // visits each in bit order.
    TMessageForm all(QStringLiteral("?"), tDialogKind::Confirmation, 0x7FF, tDialogTexts());
    EXPECT_EQ(all.windowTitle(), QStringLiteral(" Подтвердите"));
    const QStringList expected{QStringLiteral("Да"),      QStringLiteral("Нет"),      QStringLiteral("ОК"),
                               QStringLiteral("Отмена"),  QStringLiteral("Прервать"), QStringLiteral("Повтор"),
                               QStringLiteral("Пропуск"), QStringLiteral("Все"),      QStringLiteral("Нет Всем"),
                               QStringLiteral("Да Всем"), QStringLiteral("Помощь")};
    int left = -1;
    for (int bit = 0; bit < 11; ++bit) {
        const QPushButton* button = all.Button(tDialogButton(1u << bit));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), expected[bit]);
        EXPECT_GT(button->x(), left);  // left to right in this order
        left = button->x();
    }

    const struct {
        tDialogKind kind;
        QString caption;
    } kinds[] = {
        {tDialogKind::Warning, QStringLiteral(" Предупреждение")},
        {tDialogKind::Error, QStringLiteral(" Ошибка")},
        {tDialogKind::Information, QStringLiteral(" Сообщение")},
    };
    // Each caption starts with a space; an OK-only dialog creates no Yes button, so Button returns
    // null for it.
    for (const auto& k : kinds) {
        TMessageForm dialog(QStringLiteral("?"), k.kind, mbOK, tDialogTexts());
        EXPECT_EQ(dialog.windowTitle(), k.caption);
        EXPECT_EQ(dialog.Button(mbYes), nullptr);
    }

    // The language file replaces Yes, No and the captions only.
    tDialogTexts language;
    language.yes = QStringLiteral("Конечно");
    language.no = QStringLiteral("Ни за что");
    language.captionError = QStringLiteral(" Беда");
    // Only yes, no and captionError are set in the texts, so Cancel must keep its built-in
    // caption.
    TMessageForm replaced(QStringLiteral("?"), tDialogKind::Error, mbYes | mbNo | mbCancel, language);
    EXPECT_EQ(replaced.windowTitle(), QStringLiteral(" Беда"));
    EXPECT_EQ(replaced.Button(mbYes)->text(), QStringLiteral("Конечно"));
    EXPECT_EQ(replaced.Button(mbNo)->text(), QStringLiteral("Ни за что"));
    EXPECT_EQ(replaced.Button(mbCancel)->text(), QStringLiteral("Отмена"));
}

TEST(MessageForm, AnswersTheButtonPressed)
{
    tGuiFrontend frontend;
    PressInNextDialog(mbNo);
    // ConfirmDialog accepts a list of lines or a single string; No gives false and Yes gives true.
    EXPECT_FALSE(ConfirmDialog(frontend, QStringList{QStringLiteral("Удалить?"), QStringLiteral("Точно?")}));
    PressInNextDialog(mbYes);
    EXPECT_TRUE(ConfirmDialog(frontend, QStringLiteral("Удалить?")));
    PressInNextDialog(mbRetry);
    // With three buttons offered, MessageDialog returns the pressed button itself, not a yes or no
    // answer.
    EXPECT_EQ(frontend.MessageDialog(QStringLiteral("?"), tDialogKind::Error, mbAbort | mbRetry | mbIgnore), mbRetry);
    // Closing the window is the cautious answer.
    PressInNextDialog(mbCancel);
    EXPECT_EQ(frontend.MessageDialog(QStringLiteral("?"), tDialogKind::Warning, mbYes | mbNo), mbNo);
}

TEST(MessageForm, PlacementTable)
{
    // Worked cases for a 300 by 200 dialog: with no active window it goes to ((1000-300)/2,
    // (800-200)/2) = (350, 300); on a 500 by 400 window at (100, 100) to (200, 200); on the window
    // at (850, 700) centring would give (800, 650), clamped to (700, 600); at (-200, -150) it
    // would give (-300, -200), clamped to (0, 0).
    const QRect screen(0, 0, 1000, 800);
    const QSize dialog(300, 200);
    const struct {
        const char* name;
        std::optional<QRect> active;
        QPoint expected;
    } cases[] = {
        {"no active window: screen centre", std::nullopt, QPoint(350, 300)},
        {"centred on the active window", QRect(100, 100, 500, 400), QPoint(200, 200)},
        {"pulled back from the right and bottom", QRect(850, 700, 200, 100), QPoint(700, 600)},
        {"pulled back from the left and top", QRect(-200, -150, 100, 100), QPoint(0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceDialog(dialog, c.active, screen), c.expected) << c.name;
    // The screen's own origin is added: a screen starting at x 1000 moves the centred 350 to 1350.
    EXPECT_EQ(PlaceDialog(dialog, std::nullopt, QRect(1000, 0, 1000, 800)), QPoint(1350, 300));
}

TEST(MessageForm, CentredOnTheVisibleActiveWindowElseOnTheScreen)
{
    QWidget main;
    main.setGeometry(120, 90, 640, 480);
    main.show();
    main.activateWindow();
    // The dialog's position is checked straight after its constructor, without a show, so the
    // window must already be active at that point.
    ASSERT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == &main; }));

    TMessageForm onMain(QStringLiteral("Сообщение"), tDialogKind::Information, mbOK, tDialogTexts());
    // The expected size takes its height from the dialog's Layout() and not from height().
    const QSize outer(onMain.width(), onMain.Layout().height);
    // Centring is measured against the frame geometry, title bar included.
    const QRect frame = main.frameGeometry();
    EXPECT_EQ(onMain.pos(),
              frame.topLeft() + QPoint((frame.width() - outer.width()) / 2, (frame.height() - outer.height()) / 2));

    // Once the window is hidden there is no active window, and the dialog centres on the primary
    // screen's available area.
    main.hide();
    ASSERT_TRUE(test::WaitFor([] { return QApplication::activeWindow() == nullptr; }));
    TMessageForm alone(QStringLiteral("Сообщение"), tDialogKind::Information, mbOK, tDialogTexts());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(alone.pos(),
              screen.topLeft() + QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
}
