/*
 * Provides the helpers the file-transfer windows share, and the window for an incoming transfer.
 * TReceivingFileForm follows the receive-state and progress signals of tFileTransfers and its own
 * timer. ShowOffer must come first, since it sets the UID and state that every later signal is
 * filtered against. Receiving starts the clock and the percentage; an ended state freezes the
 * elapsed time and makes the timer blink the status; closing cancels a running reception and
 * forgets the UID.
 */
#include "files/ReceivingFileForm.h"

#include "app/PlainText.h"
#include "base/Cp1251.h"
#include "files/FileTransfers.h"
#include "files/SizeText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrava {

namespace {

constexpr int kBlinkIntervalMs = 250;
// The widest a line of a name gets before it wraps.
constexpr int kWidestLine = 480;
// The longest run of non-blank characters Breakable lets pass before it inserts a break.
constexpr int kLongestRun = 24;
// The height cap, in pixels, of the scroll area that holds the names.
constexpr int kTallestNames = 240;

}  // namespace

QString Breakable(const QString& text)
{
    // A zero-width space lets a long name without blanks wrap; nothing of it is lost.
    QString shown;
    // Counts the characters since the last blank or inserted break.
    int run = 0;
    for (const QChar c : text) {
        shown += c;
        run = c.isSpace() ? 0 : run + 1;
        // A break never goes between the halves of a surrogate pair: after a high surrogate the
        // run stays at 24 or more, so the break follows the low one. For example, 50 characters
        // without blanks get breaks after the 24th and the 48th, 52 characters in all.
        if (run >= kLongestRun && !c.isHighSurrogate()) {
            shown += QChar(0x200B);
            run = 0;
        }
    }
    return shown;
}

void ShowWrapped(QLabel& label, const QString& text)
{
    label.setWordWrap(true);
    label.setText(Breakable(text));
    const QFontMetrics metrics(label.font());
    // The width of the text wrapped within 480 pixels, plus 2, capped at 480; a one-line name
    // measuring 300 px gives 302. The height then follows from that width, so every wrapped line
    // shows.
    const int width =
        std::min(kWidestLine,
                 metrics.boundingRect(QRect(0, 0, kWidestLine, 1 << 20), Qt::TextWordWrap, label.text()).width() + 2);
    label.setFixedSize(width, label.heightForWidth(width));
}

QScrollArea* NamesArea(QWidget* parent, QLabel* first, QLabel* second)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling: the names wrap to the labels' width instead.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    for (QLabel* label : {first, second}) {
        // Both labels move into the scrolled box, whatever parent they had before.
        label->setParent(box);
        label->setTextFormat(Qt::PlainText);
        boxLayout->addWidget(label);
    }
    area->setWidget(box);
    return area;
}

void FitNames(QScrollArea& area)
{
    QWidget* box = area.widget();
    box->adjustSize();
    const QSize content = box->sizeHint();
    // The box is sized to its hint so the area can be measured from it.
    box->resize(content);
    // Room for the vertical scroll bar is always added, so the bar covers no text when it appears.
    // The height stops at 240 pixels and the rest scrolls.
    area.setFixedSize(content.width() + area.verticalScrollBar()->sizeHint().width(),
                      std::min(content.height(), kTallestNames));
}

QString FileText(const tLanguageTexts& texts, QByteArrayView key)
{
    const QString text = texts.Text("File", key);
    // A text that is blank after trimming counts as missing.
    if (!text.trimmed().isEmpty()) return text;
    static const std::pair<const char*, const char*> kDefaults[] = {
        {"FileName", "Файл:"},
        {"ButtonGetFile", "Принять"},
        {"ButtonOpenFolder", "Открыть папку"},
        {"ReceivingCaption", "Приём файла"},
        {"FromContact", "От:"},
        {"FileSize", "Размер:"},
        {"ElapsedTime", "Прошло:"},
        {"AmountFiles", "Файлов:"},
        {"Status", "Состояние:"},
        {"StatusWaiting", "ожидание ответа"},
        {"StatusSending", "передача"},
        {"StatusOk", "готово"},
        {"StatusError", "ошибка передачи"},
        {"StatusStopped", "остановлено"},
        {"StatusAbort", "отменено"},
        {"ButtonSendFile", "Отправить"},
        {"SendingCaption", "Отправка файла"},
        {"ForContact", "Кому:"},
        {"StatusCalcCRC", "подсчёт контрольной суммы"},
    };
    // A key not in the table falls back to the blank text as it was found.
    for (const auto& [name, fallback] : kDefaults)
        if (key == QByteArrayView(name)) return QString::fromUtf8(fallback);
    return text;
}

void BlinkStatus(QLabel& status, QTimer& timer, const QString& caption, const QString& line)
{
    // The timer's interval doubles as the blink phase. At the regular pace the full line has been
    // showing, so the caption replaces it at the 250 ms pace; the next tick brings the line back
    // for 997 ms.
    const bool shown = timer.interval() == kFileTimerMs;
    status.setText(shown ? caption : line);
    timer.setInterval(shown ? kBlinkIntervalMs : kFileTimerMs);
}

void ShowProgress(QWidget& window, QProgressBar& progress, int percent, const QString& caption)
{
    // Values at or below the bar's are ignored, so late or zero reports never move it back. At 40,
    // a report of 35 does nothing and 120 sets 100.
    if (percent <= progress.value()) return;
    progress.setValue(std::min(percent, 100));
    window.setWindowTitle(QString::number(progress.value()) + u'%' + caption);
}

QString ElapsedText(qint64 seconds)
{
    // Negative input shows as zero; 3725 gives 01:02:05 and 90000 gives 25:00:00.
    seconds = std::max<qint64>(seconds, 0);
    const QChar zero(u'0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

TReceivingFileForm::TReceivingFileForm(tFileTransfers& files, tTexts texts, std::function<QString(int32_t)> contactName)
    : QWidget(nullptr, Qt::Window), files_(files), texts_(std::move(texts)), contactName_(std::move(contactName))
{
    setObjectName(QStringLiteral("ReceivingFileForm"));
    // Closing this window never quits the application, even when it is the last one shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    caption_ = u' ' + Text("ReceivingCaption");
    setWindowTitle(caption_);

    auto* layout = new QVBoxLayout(this);
    // The sender's and the files' names, whole however long: they scroll.
    from_ = new tPlainLabel(this);
    file_ = new tPlainLabel(this);
    names_ = NamesArea(this, from_, file_);
    layout->addWidget(names_);
    size_ = new QLabel(this);
    elapsed_ = new QLabel(this);
    status_ = new QLabel(this);
    // All five labels get plain text, but only the last three go into the layout; the names sit in
    // the scroll area.
    for (QLabel* label : {static_cast<QLabel*>(from_), static_cast<QLabel*>(file_), size_, elapsed_, status_}) {
        label->setTextFormat(Qt::PlainText);
        if (label != from_ && label != file_) layout->addWidget(label);
    }
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setStyleSheet(
        QStringLiteral("QProgressBar { background: yellow; } QProgressBar::chunk { background: green; }"));
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    getButton_ = new QPushButton(PlainCaption(Text("ButtonGetFile")), this);
    stopButton_ = new QPushButton(PlainCaption(texts_.cancel), this);
    buttons->addStretch();
    buttons->addWidget(getButton_);
    buttons->addWidget(stopButton_);
    layout->addLayout(buttons);

    connect(getButton_, &QPushButton::clicked, this, &TReceivingFileForm::GetClicked);
    // The stop button only closes the window; closeEvent does the cancelling.
    connect(stopButton_, &QPushButton::clicked, this, &QWidget::close);
    // Both signals carry a UID, which the handlers check against uid_.
    connect(&files_, &tFileTransfers::receiveStateChanged, this, &TReceivingFileForm::StateChanged);
    connect(&files_, &tFileTransfers::progressChanged, this, &TReceivingFileForm::ProgressChanged);
    connect(&timer_, &QTimer::timeout, this, &TReceivingFileForm::Tick);
}

TReceivingFileForm::~TReceivingFileForm() = default;

QLabel* TReceivingFileForm::FileLabel() const
{
    return file_;
}

void TReceivingFileForm::ShowOffer(int32_t uid)
{
    const tReceptionStatus status = files_.Receiving();
    // Only an offer that tFileTransfers currently holds as waiting, from this UID, is shown;
    // anything else leaves the window as it is.
    if (status.uid != uid || status.state != tReceiveState::Waiting) return;
    uid_ = uid;
    state_ = status.state;
    // The window can be reused after an earlier transfer, so every field is reset here.
    setWindowTitle(caption_);
    ShowWrapped(*from_, Text("FromContact") + u' ' + contactName_(uid));
    const QString name = FromCp1251(status.firstName);
    // Several files show as their count, and the tool tip is cleared; a single file shows its name
    // whole, with the name in the tool tip as well.
    ShowWrapped(*file_, Text("FileName") + u' ' +
                            (status.count > 1 ? u'(' + Text("AmountFiles") + u' ' + QString::number(status.count) + u')'
                                              : name));
    file_->setToolTip(status.count > 1 ? QString() : PlainToolTip(name));
    FitNames(*names_);
    size_->setText(Text("FileSize") + u' ' + SizeText(status.total));
    elapsed_->setText(Text("ElapsedTime"));
    progress_->setValue(0);
    ShowStatus("StatusWaiting");
    getButton_->setText(PlainCaption(Text("ButtonGetFile")));
    getButton_->setVisible(true);
    getButton_->setEnabled(true);
    stopButton_->setText(PlainCaption(texts_.cancel));
    // The timer runs while waiting, although Tick does nothing in that state.
    timer_.start(kFileTimerMs);
    adjustSize();
    show();
    raise();
    QApplication::alert(this);
}

void TReceivingFileForm::ShowStatus(QByteArrayView key)
{
    statusLine_ = Text("Status") + u' ' + Text(key);
    status_->setText(statusLine_);
}

void TReceivingFileForm::ShowPercent(int percent)
{
    ShowProgress(*this, *progress_, percent, caption_);
}

void TReceivingFileForm::StateChanged(int32_t uid, tReceiveState state)
{
    // Events for another UID, or a repeat of the current state, are ignored.
    if (uid != uid_ || state == state_) return;
    state_ = state;
    switch (state) {
        case tReceiveState::Receiving:
            ShowStatus("StatusSending");
            getButton_->setVisible(false);
            // Elapsed time counts from the start of receiving; the first Tick runs at once rather
            // than after an interval.
            clock_.start();
            Tick();
            return;
        case tReceiveState::Completed:
            progress_->setValue(100);
            setWindowTitle(QStringLiteral("100%") + caption_);
            ShowStatus("StatusOk");
            // After completion the get button is reused to open the folder.
            getButton_->setText(PlainCaption(Text("ButtonOpenFolder")));
            getButton_->setVisible(true);
            break;
        case tReceiveState::Error:
            ShowStatus("StatusError");
            getButton_->setVisible(false);
            break;
        case tReceiveState::Stopped:
        case tReceiveState::Cancelled:
            ShowStatus("StatusStopped");
            getButton_->setVisible(false);
            break;
        default:
            // Any other state only updates state_.
            return;
    }
    // Ended: the elapsed time stays, the status blinks, the window flashes.
    if (clock_.isValid()) elapsed_->setText(Text("ElapsedTime") + u' ' + ElapsedText(clock_.elapsed() / 1000));
    // Invalidating the clock keeps a later ended state from overwriting the frozen time.
    clock_.invalidate();
    stopButton_->setText(PlainCaption(texts_.close));
    // Restarted at the regular pace, so the full line stays for 997 ms before the first blank.
    timer_.start(kFileTimerMs);
    adjustSize();
    if (isVisible()) QApplication::alert(this);
}

void TReceivingFileForm::ProgressChanged(bool sending, int32_t uid, int percent)
{
    // Takes only receive-side progress for this UID, and only while receiving.
    if (sending || uid != uid_ || state_ != tReceiveState::Receiving) return;
    ShowPercent(percent);
}

void TReceivingFileForm::GetClicked()
{
    // Ignored in every other state, including while receiving.
    if (state_ != tReceiveState::Waiting && state_ != tReceiveState::Completed) return;
    // Waiting: accepts, perhaps after the sub-folder question; completed:
    // asks for the folder to be opened.
    files_.AcceptFiles();
}

void TReceivingFileForm::Tick()
{
    if (state_ == tReceiveState::Receiving) {
        if (clock_.isValid()) elapsed_->setText(Text("ElapsedTime") + u' ' + ElapsedText(clock_.elapsed() / 1000));
        // Polls the percentage as well as taking it from progressChanged; when the reception
        // belongs to another UID it passes 0, which ShowProgress ignores.
        ShowPercent(files_.Receiving().uid == uid_ ? files_.Receiving().percent : 0);
        return;
    }
    // Nothing blinks while waiting or after the window has closed.
    if (state_ == tReceiveState::Waiting || state_ == tReceiveState::None) return;
    // The status of an ended reception blinks.
    BlinkStatus(*status_, timer_, Text("Status"), statusLine_);
}

void TReceivingFileForm::closeEvent(QCloseEvent* event)
{
    // Stops the polling or blinking first.
    timer_.stop();
    // Cancels only a running reception that is still for this UID, so closing after it ended, or
    // after the reception passed to another UID, touches nothing.
    if (IsRunning(state_) && files_.Receiving().uid == uid_) files_.CancelReception();
    // With the state and UID reset, later signals for the old transfer fail the filters.
    state_ = tReceiveState::None;
    uid_ = 0;
    QWidget::closeEvent(event);
}

}  // namespace kestrava
