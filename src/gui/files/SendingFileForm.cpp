/*
 * Shows an outgoing file transfer, using the helpers shared with the receiving window. Offer hands
 * the paths to tFileTransfers and fills the window only when the offer is not refused. From then
 * on, sendStateChanged and progressChanged for its UID drive it. Sending starts the clock and a
 * polling timer that also tracks the checksum phase; an ended state freezes the elapsed time and
 * blinks the status; closing cancels a running sending.
 */
#include "files/SendingFileForm.h"

#include "app/PlainText.h"
#include "files/FileTransfers.h"
#include "files/SizeText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrava {

TSendingFileForm::TSendingFileForm(tFileTransfers& files, tTexts texts, std::function<QString(int32_t)> contactName)
    : QWidget(nullptr, Qt::Window), files_(files), texts_(std::move(texts)), contactName_(std::move(contactName))
{
    setObjectName(QStringLiteral("SendingFileForm"));
    // Closing this window never quits the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    caption_ = u' ' + Text("SendingCaption");
    setWindowTitle(caption_);

    auto* layout = new QVBoxLayout(this);
    // The contact's and the files' names, whole however long: they scroll.
    to_ = new tPlainLabel(this);
    file_ = new tPlainLabel(this);
    names_ = NamesArea(this, to_, file_);
    layout->addWidget(names_);
    size_ = new QLabel(this);
    elapsed_ = new QLabel(this);
    status_ = new QLabel(this);
    // Only these three labels need the plain format set here; NamesArea sets it for the names.
    for (QLabel* label : {size_, elapsed_, status_}) {
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setStyleSheet(
        QStringLiteral("QProgressBar { background: yellow; } QProgressBar::chunk { background: green; }"));
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    stopButton_ = new QPushButton(PlainCaption(texts_.cancel), this);
    buttons->addStretch();
    buttons->addWidget(stopButton_);
    layout->addLayout(buttons);

    connect(stopButton_, &QPushButton::clicked, this, &QWidget::close);
    connect(&files_, &tFileTransfers::sendStateChanged, this, &TSendingFileForm::StateChanged);
    connect(&files_, &tFileTransfers::progressChanged, this, &TSendingFileForm::ProgressChanged);
    connect(&timer_, &QTimer::timeout, this, &TSendingFileForm::Tick);
}

TSendingFileForm::~TSendingFileForm() = default;

QLabel* TSendingFileForm::FileLabel() const
{
    return file_;
}

QString TSendingFileForm::Offer(int32_t uid, const QStringList& paths)
{
    // The window shows the new offer from its first state on.
    const int32_t previousUid = std::exchange(uid_, uid);
    const tSendState previousState = std::exchange(state_, tSendState::Waiting);
    const QString refusal = files_.OfferFiles(uid, paths);
    // A non-empty text is a refusal: the previous UID and state come back and the window is left
    // unchanged.
    if (!refusal.isEmpty()) {
        uid_ = previousUid;
        state_ = previousState;
        return refusal;
    }
    const tSendingStatus status = files_.Sending();
    setWindowTitle(caption_);
    ShowWrapped(*to_, Text("ForContact") + u' ' + contactName_(uid));
    // With no paths the name is empty.
    const QString name = paths.isEmpty() ? QString() : QFileInfo(paths.front()).fileName();
    ShowWrapped(*file_, Text("FileName") + u' ' +
                            (paths.size() > 1 ? u'(' + Text("AmountFiles") + u' ' + QString::number(paths.size()) + u')'
                                              : name));
    // With several files the tool tip lists every path, one per line.
    file_->setToolTip(paths.size() > 1 ? PlainToolTip(paths.join(u'\n')) : PlainToolTip(name));
    FitNames(*names_);
    size_->setText(Text("FileSize") + u' ' + SizeText(status.total));
    elapsed_->setText(Text("ElapsedTime"));
    progress_->setValue(0);
    // Cleared so that the first sending Tick compares against the regular status line.
    crcShown_ = false;
    ShowStatus("StatusWaiting");
    stopButton_->setText(PlainCaption(texts_.cancel));
    clock_.invalidate();
    // The timer stays off while waiting; StateChanged starts it once sending begins.
    timer_.stop();
    adjustSize();
    show();
    raise();
    return {};
}

void TSendingFileForm::ShowStatus(QByteArrayView key)
{
    statusLine_ = Text("Status") + u' ' + Text(key);
    status_->setText(statusLine_);
}

void TSendingFileForm::ShowPercent(int percent)
{
    ShowProgress(*this, *progress_, percent, caption_);
}

void TSendingFileForm::StateChanged(int32_t uid, tSendState state)
{
    if (uid != uid_ || state == state_) return;
    state_ = state;
    switch (state) {
        case tSendState::Sending:
            ShowStatus("StatusSending");
            clock_.start();
            // Unlike the receiving window, this timer starts only with sending; the first Tick
            // runs at once.
            timer_.start(kFileTimerMs);
            Tick();
            return;
        case tSendState::Completed:
            progress_->setValue(100);
            setWindowTitle(QStringLiteral("100%") + caption_);
            ShowStatus("StatusOk");
            break;
        case tSendState::Error:
            ShowStatus("StatusError");
            break;
        case tSendState::Aborted:
            ShowStatus("StatusAbort");
            break;
        case tSendState::Stopped:
            ShowStatus("StatusStopped");
            break;
        // Any other state only updates state_.
        default:
            return;
    }
    // Ended: the elapsed time stays, the status blinks, the window flashes.
    if (clock_.isValid()) elapsed_->setText(Text("ElapsedTime") + u' ' + ElapsedText(clock_.elapsed() / 1000));
    clock_.invalidate();
    stopButton_->setText(PlainCaption(texts_.close));
    timer_.start(kFileTimerMs);
    adjustSize();
    if (isVisible()) QApplication::alert(this);
}

void TSendingFileForm::ProgressChanged(bool sending, int32_t uid, int percent)
{
    // Takes only sending-side progress for this UID, and only while sending.
    if (!sending || uid != uid_ || state_ != tSendState::Sending) return;
    ShowPercent(percent);
}

void TSendingFileForm::Tick()
{
    if (state_ == tSendState::Sending) {
        if (clock_.isValid()) elapsed_->setText(Text("ElapsedTime") + u' ' + ElapsedText(clock_.elapsed() / 1000));
        const tSendingStatus status = files_.Sending();
        // A status for another UID changes neither the status line nor the bar.
        if (status.uid != uid_) return;
        // The status line is rewritten only when the checksum phase starts or ends, so statusLine_
        // holds whichever line is showing for the later blink.
        if (status.computingCrc != crcShown_) {
            crcShown_ = status.computingCrc;
            ShowStatus(crcShown_ ? "StatusCalcCRC" : "StatusSending");
        }
        ShowPercent(status.percent);
        return;
    }
    // Nothing blinks while waiting or after the window has closed.
    if (state_ == tSendState::Waiting || state_ == tSendState::None) return;
    // The status of an ended sending blinks.
    BlinkStatus(*status_, timer_, Text("Status"), statusLine_);
}

void TSendingFileForm::closeEvent(QCloseEvent* event)
{
    timer_.stop();
    // Cancels only a running sending that is still for this UID.
    if (IsRunning(state_) && files_.Sending().uid == uid_) files_.CancelSending();
    // With the state and UID reset, later signals for the old transfer are ignored.
    state_ = tSendState::None;
    uid_ = 0;
    QWidget::closeEvent(event);
}

}  // namespace kestrava
