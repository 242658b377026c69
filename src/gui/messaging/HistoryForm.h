#pragma once
#include "app/Statuses.h"
#include "messaging/HistoryBrowser.h"

#include <QDialog>
#include <QPixmap>
#include <QTextCharFormat>
#include <deque>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QTextCursor;
class QUrl;

namespace kestrava {

class tFrontend;
class tHistory;
class tHistoryContactDelegate;
class tLanguageTexts;

// One row of the viewer's contact list: a group, or a contact of the group
// above it.
struct tHistoryContactRow {
    bool group = false;
    int32_t uid = 0;
    QString name;  // GroupDisplayName or DisplayName
    tStatusesOnline status = tStatusesOnline::Offline;
};

// The history viewer: a contact list, the multi-address and service
// histories, a period, a search, deletion, saving, copying and printing.
// A thin view over tHistoryBrowser: the records are rendered a page at a
// time, the newest first, and older pages are put in front while the user
// scrolls up, so that a history of any length opens at once.
class THistoryForm : public QDialog {
    Q_OBJECT

public:
    // Inserts one MessageText at the cursor, ending it with the spacing line,
    // and leaves the cursor after it.
    using tRenderText = std::function<void(QTextCursor& cursor, const QByteArray& messageText)>;
    // A named picture of the theme; a null pixmap when there is none.
    using tPicture = std::function<QPixmap(const QString& name)>;
    using tStateIcon = std::function<QPixmap(tStatusesOnline status)>;

    // Records rendered at a time.
    static constexpr int kPage = 50;

    THistoryForm(tHistory& history, tFrontend& frontend, QWidget* parent = nullptr);
    ~THistoryForm() override;

    // --- wiring ----------------------------------------------------------------
    void SetContacts(std::vector<tHistoryContactRow> rows);
    // Without a renderer byte 31 breaks the line and the rest is plain text
    // (see UseMessageRenderer for the conversation views' one).
    void SetRenderer(tRenderText render) { render_ = std::move(render); }
    void SetPictures(tPicture pictures, tStateIcon stateIcon);
    // The own name (own headings) and the main window caption (service
    // headings).
    void SetNames(const QString& ownName, const QString& serviceName);
    // Captions: `login` holds section MessagesWindow, `history` section
    // History of the language file.
    void SetLanguage(const tLanguageTexts& login, const tLanguageTexts& history);

    // Makes `number` current (a UID, MultiHistoryNumber or
    // ServiceHistoryNumber), fills the list and shows the last 20 records;
    // the opener then runs exec().
    void Prepare(int32_t number);
    int32_t CurrentNumber() const { return current_; }

    // --- actions -----------------------------------------------------------------
    // Loads the current number's records into the view; answers the count or
    // -1 after a read failure.
    int LoadHistory(int32_t number, tHistoryMode mode);
    void FindWordButtonClick();
    void DeleteHistoryClick();
    void SaveAsHistoryClick();
    bool SaveHistoryTo(const QString& path, bool rtf);
    void PrintSelection();

    // The records rendered so far (the view's pages) and how many there are.
    int RenderedFirst() const { return renderedFirst_; }
    int Rendered() const { return int(rendered_.size()); }
    // Puts one more page of older records in front; false when none is left.
    bool PrependPage();

    // --- components, named as in the form --------------------------------------------
    QLabel* FindContact_Label;
    QLineEdit* FindContact_Edit;
    QListWidget* HistoryContacts;
    QGroupBox* Other_GroupBox;
    QPushButton* MultiMessagesButton;
    QPushButton* ServiceMessagesButton;
    QGroupBox* Period_GroupBox;
    QLabel* StartPeriod_Label;
    QDateTimeEdit* StartPeriod_DTPicker;
    QPushButton* RefreshHistory;
    QFrame* DividingLine2;
    QPushButton* AllHistory;
    QGroupBox* Find_GroupBox;
    QCheckBox* WholeWord_CheckBox;
    QCheckBox* CaseSensitive_CheckBox;
    QRadioButton* FindUp_RadioButton;
    QRadioButton* FindDown_RadioButton;
    QLabel* SearchText_Label;
    QLineEdit* SearchText_Edit;
    QLabel* FindStatus_Panel;
    QPushButton* FindWordButton;
    QFrame* DividingLine;
    QTextBrowser* HistoryRichView;
    QPushButton* DeleteHistory;
    QPushButton* SaveAsHistory;
    QPushButton* CloseHistory;
    QLabel* CountedRecordsPanel;
    QMenu* PopupMenu;
    QAction* CopyTxt;
    QAction* JustLine;
    QAction* Print;

signals:
    // A history file was deleted: the integrator clears the conversation of
    // the contact's message window (or of the multi-address answer window).
    void historyDeleted(int32_t number);
    // A link was clicked: the integrator opens it as the message window does.
    void linkClicked(const QString& target);
    // A search ended (for whoever waits on it).
    void searchFinished(bool found);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct tRendered {
        int heading = 0, body = 0, end = 0;  // document positions
    };

    void BuildForm();
    void FillContacts();
    void AnchorClicked(const QUrl& url);
    void HistoryContactsClick(QListWidgetItem* item);
    void SpecialHistoryClick(int32_t number);
    void FindContactEditChange();
    void FindContactEditEnter();
    void ShowCount(int count);
    void ClearView();
    // Answers where the record's text starts.
    int RenderRecord(QTextCursor& cursor, const tHistoryRecord& record);
    void RenderPlain(QTextCursor& cursor, const QByteArray& text) const;
    void FillViewport();
    void ScrollMoved(int value);
    void ShowHit(const tFindHit& hit, const tFindOptions& options);
    tFindPlace CurrentPlace(bool down) const;
    QString NameOf(int32_t number, const tHistoryRecord& record) const;
    QString ContactName(int32_t uid) const;
    QPixmap Picture(const QString& name) const;
    QTextCharFormat HeadingFormat(int style) const;

    tHistory& history_;
    tFrontend& frontend_;
    tHistoryBrowser browser_;
    tRenderText render_;
    tPicture pictures_;
    tHistoryContactDelegate* delegate_;
    std::vector<tHistoryContactRow> rows_;
    QString ownName_, serviceName_;
    int32_t current_ = 0;

    int renderedFirst_ = 0;
    std::deque<tRendered> rendered_;
    bool prepending_ = false;
    // The last match shown, so that "find next" goes on past it.
    tFindHit lastHit_;
    int lastHitStart_ = -1, lastHitEnd_ = -1;
};

}  // namespace kestrava
