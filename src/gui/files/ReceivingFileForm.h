#pragma once
#include "app/Language.h"
#include "files/TransferStates.h"

#include <QElapsedTimer>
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

// Elapsed time as hours:minutes:seconds; the hours keep counting past a day.
QString ElapsedText(qint64 seconds);

// A name from outside shown whole in a label of limited width: it wraps,
// long runs without blanks too.
QString Breakable(const QString& text);
void ShowWrapped(QLabel& label, const QString& text);
// A frameless area that scrolls the two labels of names, and its size once they are filled.
QScrollArea* NamesArea(QWidget* parent, QLabel* first, QLabel* second);
void FitNames(QScrollArea& area);

// A text of the section File, or its Russian default when the language file
// has none.
QString FileText(const tLanguageTexts& texts, QByteArrayView key);

// The transfer windows' timer ticks at this pace; the status of an ended
// transfer blinks: shown, then blanked to its caption for a moment.
inline constexpr int kFileTimerMs = 997;
void BlinkStatus(QLabel& status, QTimer& timer, const QString& caption, const QString& line);
// Progress only grows; the window's title leads with the percentage.
void ShowProgress(QWidget& window, QProgressBar& progress, int percent, const QString& caption);

// The window of the incoming transfer: a view over the reception of
// tFileTransfers. It shows the sender, the offered files and their size, and
// follows the reception's state and progress; the get button accepts the
// offer (or, once complete, opens the folder) and closing the window stops a
// running reception. Only the offering contact's events reach it.
class TReceivingFileForm : public QWidget {
    Q_OBJECT

public:
    struct tTexts {
        tLanguageTexts file;  // the section File
        QString cancel;       // the stop button while it runs
        QString close;        // the stop button once it ended
    };
    // contactName gives a contact's display name.
    TReceivingFileForm(tFileTransfers& files, tTexts texts, std::function<QString(int32_t)> contactName);
    ~TReceivingFileForm() override;

    // An offer arrived: shows it and draws the user's attention.
    void ShowOffer(int32_t uid);
    int32_t Uid() const { return uid_; }
    tReceiveState State() const { return state_; }

    // The controls (tests).
    QPushButton* GetButton() const { return getButton_; }
    QPushButton* StopButton() const { return stopButton_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* StatusLabel() const { return status_; }
    QLabel* FileLabel() const;
    QLabel* ElapsedLabel() const { return elapsed_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StateChanged(int32_t uid, tReceiveState state);
    void ProgressChanged(bool sending, int32_t uid, int percent);
    void GetClicked();
    void Tick();
    void ShowStatus(QByteArrayView key);
    void ShowPercent(int percent);
    QString Text(QByteArrayView key) const { return FileText(texts_.file, key); }

    tFileTransfers& files_;
    const tTexts texts_;
    std::function<QString(int32_t)> contactName_;
    int32_t uid_ = 0;
    tReceiveState state_ = tReceiveState::None;
    QString caption_;
    QString statusLine_;

    QScrollArea* names_ = nullptr;
    tPlainLabel* from_ = nullptr;
    tPlainLabel* file_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* getButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace kestrava
