/*
 * Builds the program's modal message box with explicit geometry. The constructor makes one push
 * button for each requested bit, in a fixed order, and measures the text so it wraps at half the
 * screen. It passes the sizes to LayoutMessage and positions the dialog with PlaceDialog. Each
 * button's click stores its kind in answer_ and accepts the dialog. Ask first sets answer_ to the
 * cautious button, so any other way of closing returns that button.
 */
#include "app/MessageDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include "app/PlainText.h"

namespace kestrava {

namespace {

// Sets the left-to-right order of the buttons, whatever the order of their bits in the request
// mask.
constexpr tDialogButton kButtonOrder[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                          mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};
// Mask of every bit up to and including mbHelp's; any other bits in a request are ignored.
constexpr unsigned kAllButtons = (mbHelp << 1) - 1;

QStyle::StandardPixmap KindPicture(tDialogKind kind)
{
    switch (kind) {
        case tDialogKind::Warning:
            return QStyle::SP_MessageBoxWarning;
        case tDialogKind::Error:
            return QStyle::SP_MessageBoxCritical;
        case tDialogKind::Information:
            return QStyle::SP_MessageBoxInformation;
        case tDialogKind::Confirmation:
            return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

// Returns the first of choices, in their listed order, that is present in the mask, else
// otherwise. For Yes|No, {OK, Yes} gives Yes and {Cancel, No, OK} gives No.
tDialogButton FirstOf(unsigned buttons, std::initializer_list<tDialogButton> choices, tDialogButton otherwise)
{
    for (tDialogButton choice : choices)
        if (buttons & choice) return choice;
    return otherwise;
}

// The screen the dialog belongs to: the active window's, else the primary.
QScreen* DialogScreen(const QWidget* active)
{
    QScreen* screen = active ? active->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

QString TMessageForm::ButtonText(tDialogButton button, const tDialogTexts& texts)
{
    switch (button) {
        case mbYes:
            return texts.yes;
        case mbNo:
            return texts.no;
        case mbOK:
            return QStringLiteral("ОК");
        case mbCancel:
            return QStringLiteral("Отмена");
        case mbAbort:
            return QStringLiteral("Прервать");
        case mbRetry:
            return QStringLiteral("Повтор");
        case mbIgnore:
            return QStringLiteral("Пропуск");
        case mbAll:
            return QStringLiteral("Все");
        case mbNoToAll:
            return QStringLiteral("Нет Всем");
        case mbYesToAll:
            return QStringLiteral("Да Всем");
        case mbHelp:
            return QStringLiteral("Помощь");
    }
    return {};
}

QString TMessageForm::Caption(tDialogKind kind, const tDialogTexts& texts)
{
    switch (kind) {
        case tDialogKind::Warning:
            return texts.captionWarning;
        case tDialogKind::Error:
            return texts.captionError;
        case tDialogKind::Information:
            return texts.captionInformation;
        case tDialogKind::Confirmation:
            return texts.captionConfirm;
    }
    return {};
}

TMessageForm::TMessageForm(const QString& text, tDialogKind kind, unsigned buttons, const tDialogTexts& texts,
                           QWidget* parent)
    : QDialog(parent), picture_(new QLabel(this)), text_(new tPlainLabel(this))
{
    setWindowTitle(Caption(kind, texts));
    setWindowModality(Qt::ApplicationModal);
    // A request with none of the known bits shows a lone OK.
    if ((buttons & kAllButtons) == 0) buttons = mbOK;

    picture_->setPixmap(
        style()->standardIcon(KindPicture(kind), nullptr, this).pixmap(kMessagePictureSize, kMessagePictureSize));

    QString shown = text;
    // CR LF pairs become single line breaks before the text is measured and shown.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setWordWrap(true);
    text_->setText(shown);

    // A long line wraps at half the screen's width, as the standard box does.
    const QFontMetrics metrics(font());
    const QScreen* screen = DialogScreen(QApplication::activeWindow());
    const int widest = std::max(100, screen->availableGeometry().width() / 2);
    // Without a wrap flag, the bounding rect is as wide as the longest line; the tall rectangle
    // puts no limit on height. On a 1920-px-wide screen widest is 960, so a 400-px line gives 401
    // and a 2000-px line gives 960. The word-wrapping label then supplies the height at that
    // width.
    const int textWidth =
        std::min(widest, metrics.boundingRect(QRect(0, 0, widest, 1 << 20), Qt::TextExpandTabs, shown).width() + 1);
    const QSize textSize(textWidth, text_->heightForWidth(textWidth));

    const tDialogUnits units = tDialogUnits::Of(metrics);
    std::vector<int> widths;
    for (tDialogButton button : kButtonOrder) {
        if (!(buttons & button)) continue;
        auto* push = new QPushButton(ButtonText(button, texts), this);
        // No auto-default, so moving focus between buttons leaves Enter on the preferred one.
        push->setAutoDefault(false);
        connect(push, &QPushButton::clicked, this, [this, button] {
            answer_ = button;
            done(QDialog::Accepted);
        });
        buttons_.emplace_back(button, push);
        // At least 50 dialog units, or the caption plus 8: with x = 6 that is 75 px, or the text's
        // width + 12.
        widths.push_back(std::max(units.Across(50), metrics.horizontalAdvance(push->text()) + units.Across(8)));
    }
    // OK, else Yes, else the leftmost shown button becomes the default and takes focus.
    QPushButton* preferred = Button(FirstOf(buttons, {mbOK, mbYes}, buttons_.front().first));
    preferred->setDefault(true);
    preferred->setFocus();
    cautious_ = FirstOf(buttons, {mbCancel, mbNo, mbOK}, buttons_.back().first);

    // The line count comes from the raw text, since MessageLineCount folds CR LF itself.
    layout_ = LayoutMessage(units, textSize, MessageLineCount(text), widths,
                            style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    picture_->setGeometry(layout_.picture);
    text_->setGeometry(layout_.text);
    // layout_.buttons follows the order of widths, which is the order of buttons_.
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i].second->setGeometry(layout_.buttons[i]);
    setFixedSize(layout_.client);
    Place();
}

void TMessageForm::Place()
{
    const QWidget* active = QApplication::activeWindow();
    std::optional<QRect> activeFrame;
    // Neither the dialog itself nor a hidden window counts; without an active window, the dialog
    // is centred on the screen.
    if (active && active != this && active->isVisible()) activeFrame = active->frameGeometry();
    // Centring uses the full height, title bar included.
    move(PlaceDialog(QSize(layout_.client.width(), layout_.height), activeFrame,
                     DialogScreen(active)->availableGeometry()));
}

QPushButton* TMessageForm::Button(tDialogButton button) const
{
    for (const auto& [kind, push] : buttons_)
        if (kind == button) return push;
    return nullptr;
}

tDialogButton TMessageForm::Ask()
{
    // Reset on each call, so closing without a button answers the cautious one.
    answer_ = cautious_;
    exec();
    return answer_;
}

}  // namespace kestrava
