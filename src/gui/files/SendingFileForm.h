#pragma once
#include "files/ReceivingFileForm.h"
#include "files/TransferStates.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace kestrava {

class tFileTransfers;
class tPlainLabel;

// The window of the outgoing transfer: a view over the sending side of
// tFileTransfers. It offers the files to the contact, then follows the
// state, the checksum pass and the progress; closing it stops a running
// sending. Only the offered contact's events reach it.
class TSendingFileForm : public QWidget {
    Q_OBJECT

public:
    using tTexts = TReceivingFileForm::tTexts;
    TSendingFileForm(tFileTransfers& files, tTexts texts, std::function<QString(int32_t)> contactName);
    ~TSendingFileForm() override;

    // Offers the files and shows the window; empty when offered, otherwise
    // why not, in Russian (the window then stays as it was).
    QString Offer(int32_t uid, const QStringList& paths);
    int32_t Uid() const { return uid_; }
    tSendState State() const { return state_; }

    // The controls (tests).
    QPushButton* StopButton() const { return stopButton_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* StatusLabel() const { return status_; }
    QLabel* FileLabel() const;
    QLabel* ElapsedLabel() const { return elapsed_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StateChanged(int32_t uid, tSendState state);
    void ProgressChanged(bool sending, int32_t uid, int percent);
    void Tick();
    void ShowStatus(QByteArrayView key);
    void ShowPercent(int percent);
    QString Text(QByteArrayView key) const { return FileText(texts_.file, key); }

    tFileTransfers& files_;
    const tTexts texts_;
    std::function<QString(int32_t)> contactName_;
    int32_t uid_ = 0;
    tSendState state_ = tSendState::None;
    bool crcShown_ = false;
    QString caption_;
    QString statusLine_;

    QScrollArea* names_ = nullptr;
    tPlainLabel* to_ = nullptr;
    tPlainLabel* file_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace kestrava
