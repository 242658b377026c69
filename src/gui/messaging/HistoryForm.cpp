/*
 * A dialog that browses the stored message history of one contact, or the multi-address or service
 * history. Contact clicks, the special buttons, Refresh, All History and Prepare all go through
 * LoadHistory, which has browser_ load records and then renders them lazily in pages, newest
 * first, adding older pages in front as the view scrolls toward the top. rendered_ holds each
 * rendered record's heading, body and end positions, starting at record renderedFirst_, and these
 * turn browser_'s search hits into a selection. The form also deletes a history file, saves it as
 * text or RTF, and prints a selection.
 */
#include "messaging/HistoryForm.h"

#include "app/Frontend.h"
#include "app/Language.h"
#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "messaging/HistoryContactDelegate.h"
#include "messaging/HistoryExport.h"
#include "messaging/TextFormats.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <limits>

namespace kestrava {

namespace {

const QString kMultiName = QStringLiteral("Многоадресные");
const QString kServiceName = QStringLiteral("Служебные");

// The normal text and the spacing line after a message, in the styles every
// conversation view shares.
QTextCharFormat NormalFormat()
{
    return MessageCharFormat(tTextStyle::NormalText);
}
QTextCharFormat SpacingFormat()
{
    return MessageCharFormat(tTextStyle::CRLF);
}

// Characters a MessageText's first `bytes` bytes become when rendered as
// plain text: the marks of links and smileys and other control bytes vanish.
int RenderedLength(const QByteArray& text, qsizetype bytes)
{
    // Mirrors RenderPlain: byte 31 becomes one paragraph break and other bytes below 32 are
    // dropped, while each remaining byte becomes one character after the single-byte decoding. For
    // example, "ab\x01cd" with bytes = 4 gives 3.
    int length = 0;
    for (qsizetype n = 0; n < std::min(bytes, text.size()); ++n)
        if (uint8_t(text[n]) >= 32 || text[n] == 31) ++length;
    return length;
}

void Place(QWidget* widget, int x, int y, int width, int height)
{
    widget->setGeometry(x, y, width, height);
}

QPushButton* Button(QWidget* parent, const QString& text)
{
    // The parent owns the button.
    auto* button = new QPushButton(text, parent);
    // Enter belongs to the edit boxes, never to a default button.
    button->setAutoDefault(false);
    return button;
}

QFrame* Line(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

THistoryForm::THistoryForm(tHistory& history, tFrontend& frontend, QWidget* parent)
    : QDialog(parent), history_(history), frontend_(frontend), browser_(history)
{
    BuildForm();
}

THistoryForm::~THistoryForm() = default;

void THistoryForm::BuildForm()
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral(" История сообщений"));
    // Every child below is placed at fixed pixel coordinates inside this size.
    setFixedSize(726, 510);

    FindContact_Label = new QLabel(QStringLiteral(" Найти контакт:"), this);
    Place(FindContact_Label, 7, 6, 187, 18);
    FindContact_Edit = new QLineEdit(this);
    Place(FindContact_Edit, 7, 26, 187, 26);

    HistoryContacts = new QListWidget(this);
    Place(HistoryContacts, 7, 61, 187, 340);
    // Parented to the list, so it is deleted with it.
    delegate_ = new tHistoryContactDelegate(HistoryContacts);
    HistoryContacts->setItemDelegate(delegate_);
    HistoryContacts->setSelectionMode(QAbstractItemView::SingleSelection);

    Other_GroupBox = new QGroupBox(QStringLiteral("Сообщения"), this);
    Place(Other_GroupBox, 7, 408, 187, 94);
    MultiMessagesButton = Button(Other_GroupBox, kMultiName);
    Place(MultiMessagesButton, 8, 22, 171, 30);
    ServiceMessagesButton = Button(Other_GroupBox, kServiceName);
    Place(ServiceMessagesButton, 8, 56, 171, 30);

    Period_GroupBox = new QGroupBox(QStringLiteral(" Период истории "), this);
    Place(Period_GroupBox, 208, 4, 250, 134);
    StartPeriod_Label = new QLabel(QStringLiteral("Показывать с даты"), Period_GroupBox);
    Place(StartPeriod_Label, 10, 20, 230, 18);
    // Starts at the current time; each successful load moves it to the first loaded record's time.
    StartPeriod_DTPicker = new QDateTimeEdit(QDateTime::currentDateTime(), Period_GroupBox);
    // The date as every conversation heading writes it.
    StartPeriod_DTPicker->setDisplayFormat(QLatin1String(kShortDateFormat) + QStringLiteral(" HH:mm:ss"));
    StartPeriod_DTPicker->setCalendarPopup(true);
    Place(StartPeriod_DTPicker, 10, 40, 230, 26);
    DividingLine2 = Line(Period_GroupBox);
    Place(DividingLine2, 10, 72, 230, 4);
    RefreshHistory = Button(Period_GroupBox, QStringLiteral("Обновить"));
    Place(RefreshHistory, 10, 84, 110, 30);
    AllHistory = Button(Period_GroupBox, QStringLiteral("Вся история"));
    Place(AllHistory, 130, 84, 110, 30);

    Find_GroupBox = new QGroupBox(QStringLiteral(" Поиск текста "), this);
    Place(Find_GroupBox, 466, 4, 253, 134);
    WholeWord_CheckBox = new QCheckBox(QStringLiteral("Полное слово"), Find_GroupBox);
    Place(WholeWord_CheckBox, 10, 18, 130, 20);
    CaseSensitive_CheckBox = new QCheckBox(QStringLiteral("Учитывать регистр"), Find_GroupBox);
    Place(CaseSensitive_CheckBox, 10, 38, 150, 20);
    FindUp_RadioButton = new QRadioButton(QStringLiteral("Вверх"), Find_GroupBox);
    Place(FindUp_RadioButton, 170, 18, 75, 20);
    FindDown_RadioButton = new QRadioButton(QStringLiteral("Вниз"), Find_GroupBox);
    Place(FindDown_RadioButton, 170, 38, 75, 20);
    // Searching upward is the default.
    FindUp_RadioButton->setChecked(true);
    DividingLine = Line(Find_GroupBox);
    Place(DividingLine, 10, 60, 233, 4);
    SearchText_Label = new QLabel(QStringLiteral("Искомый текст:"), Find_GroupBox);
    Place(SearchText_Label, 10, 64, 233, 16);
    SearchText_Edit = new QLineEdit(Find_GroupBox);
    Place(SearchText_Edit, 10, 80, 233, 24);
    FindStatus_Panel = new QLabel(QStringLiteral("Статус поиска"), Find_GroupBox);
    FindStatus_Panel->setFrameShape(QFrame::StyledPanel);
    Place(FindStatus_Panel, 10, 106, 124, 24);
    FindWordButton = Button(Find_GroupBox, QStringLiteral("Найти далее"));
    // Room for the caption beside its picture at our fonts.
    Place(FindWordButton, 138, 106, 105, 24);

    HistoryRichView = new QTextBrowser(this);
    Place(HistoryRichView, 208, 144, 511, 320);
    // Clicks reach AnchorClicked instead of the browser trying to open the link itself.
    HistoryRichView->setOpenLinks(false);
    HistoryRichView->setContextMenuPolicy(Qt::CustomContextMenu);
    HistoryRichView->document()->setDefaultFont(MessageFont(9));
    // A read-only view needs no undo history, which would hold every page.
    HistoryRichView->document()->setUndoRedoEnabled(false);

    DeleteHistory = Button(this, QStringLiteral("Удалить историю"));
    Place(DeleteHistory, 208, 472, 150, 30);
    SaveAsHistory = Button(this, QStringLiteral("Сохранить как..."));
    Place(SaveAsHistory, 364, 472, 150, 30);
    CountedRecordsPanel = new QLabel(QStringLiteral("0"), this);
    CountedRecordsPanel->setAlignment(Qt::AlignCenter);
    CountedRecordsPanel->setFrameShape(QFrame::StyledPanel);
    Place(CountedRecordsPanel, 520, 472, 63, 30);
    CloseHistory = Button(this, QStringLiteral("Закрыть"));
    Place(CloseHistory, 589, 472, 130, 30);

    PopupMenu = new QMenu(this);
    CopyTxt = PopupMenu->addAction(QStringLiteral("Копировать"));
    JustLine = PopupMenu->addSeparator();
    Print = PopupMenu->addAction(QStringLiteral("Печать..."));

    connect(HistoryContacts, &QListWidget::itemClicked, this, &THistoryForm::HistoryContactsClick);
    connect(MultiMessagesButton, &QPushButton::clicked, this, [this] { SpecialHistoryClick(MultiHistoryNumber); });
    connect(ServiceMessagesButton, &QPushButton::clicked, this, [this] { SpecialHistoryClick(ServiceHistoryNumber); });
    // Refresh reloads current_ from the date in the picker; All History ignores the date.
    connect(RefreshHistory, &QPushButton::clicked, this, [this] { LoadHistory(current_, tHistoryMode::FromMoment); });
    connect(AllHistory, &QPushButton::clicked, this, [this] { LoadHistory(current_, tHistoryMode::All); });
    connect(StartPeriod_DTPicker, &QDateTimeEdit::editingFinished, this, [this] {
        // editingFinished also fires when focus leaves the picker; the focus check makes only
        // Enter while editing reload.
        if (StartPeriod_DTPicker->hasFocus()) LoadHistory(current_, tHistoryMode::FromMoment);
    });
    connect(FindContact_Edit, &QLineEdit::textEdited, this, &THistoryForm::FindContactEditChange);
    connect(FindContact_Edit, &QLineEdit::returnPressed, this, &THistoryForm::FindContactEditEnter);
    connect(SearchText_Edit, &QLineEdit::returnPressed, this, &THistoryForm::FindWordButtonClick);
    connect(FindWordButton, &QPushButton::clicked, this, &THistoryForm::FindWordButtonClick);
    connect(DeleteHistory, &QPushButton::clicked, this, &THistoryForm::DeleteHistoryClick);
    connect(SaveAsHistory, &QPushButton::clicked, this, &THistoryForm::SaveAsHistoryClick);
    connect(CloseHistory, &QPushButton::clicked, this, &THistoryForm::close);
    connect(HistoryRichView->verticalScrollBar(), &QScrollBar::valueChanged, this, &THistoryForm::ScrollMoved);
    connect(HistoryRichView, &QTextBrowser::anchorClicked, this, &THistoryForm::AnchorClicked);
    connect(HistoryRichView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const bool selection = HistoryRichView->textCursor().hasSelection();
        // Copy and Print are offered only when text is selected.
        CopyTxt->setEnabled(selection);
        Print->setEnabled(selection);
        PopupMenu->popup(HistoryRichView->viewport()->mapToGlobal(at));
    });
    connect(CopyTxt, &QAction::triggered, HistoryRichView, &QTextBrowser::copy);
    connect(Print, &QAction::triggered, this, &THistoryForm::PrintSelection);
}

// --- wiring ------------------------------------------------------------------------

void THistoryForm::SetContacts(std::vector<tHistoryContactRow> rows)
{
    rows_ = std::move(rows);
    // While hidden, the list stays empty (hideEvent clears it), and Prepare fills it on the next
    // opening.
    if (isVisible()) FillContacts();
}

void THistoryForm::SetPictures(tPicture pictures, tStateIcon stateIcon)
{
    pictures_ = std::move(pictures);
    // The delegate gets no group icon from here.
    delegate_->SetPictures(pictures_, {}, std::move(stateIcon));
    const std::pair<QPushButton*, const char*> glyphs[] = {{DeleteHistory, "zButtonSetupClearHistory"},
                                                           {SaveAsHistory, "zButtonSaveAs"},
                                                           {CloseHistory, "zButtonClose"},
                                                           {FindWordButton, "zButtonFind"}};
    for (const auto& [button, name] : glyphs) button->setIcon(Picture(QLatin1String(name)));
    CopyTxt->setIcon(Picture(QStringLiteral("zPopup_MW_Copy")));
    Print->setIcon(Picture(QStringLiteral("zPopup_MW_Print")));
    setWindowIcon(Picture(QStringLiteral("zIconHistory")));
    // The viewport's Base brush draws the picture behind the text; if the picture is missing, the
    // palette is left unchanged.
    if (const QPixmap background = Picture(QStringLiteral("zwmBackground1")); !background.isNull()) {
        QPalette palette = HistoryRichView->viewport()->palette();
        palette.setBrush(QPalette::Base, background);
        HistoryRichView->viewport()->setPalette(palette);
    }
}

void THistoryForm::SetNames(const QString& ownName, const QString& serviceName)
{
    ownName_ = ownName;
    serviceName_ = serviceName;
}

void THistoryForm::SetLanguage(const tLanguageTexts& login, const tLanguageTexts& history)
{
    auto apply = [](const QString& text, const std::function<void(const QString&)>& set) {
        // An empty translation keeps the built-in caption.
        if (!text.isEmpty()) set(text);
    };
    apply(history.Text("History", "ButtonDelete"), [this](const QString& t) { DeleteHistory->setText(t); });
    apply(history.Text("History", "ButtonSaveAs"), [this](const QString& t) { SaveAsHistory->setText(t); });
    apply(history.Text("History", "ButtonFindNext"), [this](const QString& t) { FindWordButton->setText(t); });
    apply(login.Text("MessagesWindow", "ButtonHistoryHint"),
          [this](const QString& t) { setWindowTitle(u' ' + t.trimmed()); });
    apply(login.Text("MessagesWindow", "ButtonCloseWindow"), [this](const QString& t) { CloseHistory->setText(t); });
    apply(login.Text("MessagesWindow", "PopupMenuCopy"), [this](const QString& t) { CopyTxt->setText(t); });
    apply(login.Text("MessagesWindow", "PopupMenuPrint"), [this](const QString& t) { Print->setText(t); });
}

void THistoryForm::Prepare(int32_t number)
{
    // current_ is set before FillContacts so that this contact's row becomes the current item.
    current_ = number;
    FillContacts();
    LoadHistory(number, tHistoryMode::Last20);
}

void THistoryForm::AnchorClicked(const QUrl& url)
{
    // The link's own text, not the URL parsed from it: a peer's link to a
    // network share would not survive the round trip. Under the mouse for a
    // click, the selected link for Enter after Tab.
    QString target = HistoryRichView->anchorAt(HistoryRichView->viewport()->mapFromGlobal(QCursor::pos()));
    // Falls back to the anchor at the text cursor, which is the link selected with Tab.
    if (target.isEmpty()) target = HistoryRichView->textCursor().charFormat().anchorHref();
    if (target.isEmpty()) target = url.toString();
    // Nothing is emitted when no source gives a target.
    if (!target.isEmpty()) emit linkClicked(target);
}

void THistoryForm::FillContacts()
{
    HistoryContacts->clear();
    for (const tHistoryContactRow& row : rows_) {
        auto* item = new QListWidgetItem(row.name, HistoryContacts);
        // These roles are what the delegate, the click handler and DeleteHistoryClick read back.
        item->setData(HistoryGroupRole, row.group);
        item->setData(HistoryUidRole, row.uid);
        item->setData(HistoryStatusRole, int(row.status));
        // A fixed row height of 20 pixels for every row.
        item->setSizeHint(QSize(0, 20));
        if (!row.group && row.uid == current_) HistoryContacts->setCurrentItem(item);
    }
}

// --- loading and rendering ----------------------------------------------------------

QPixmap THistoryForm::Picture(const QString& name) const
{
    // With no picture callback, every picture is a null pixmap.
    return pictures_ ? pictures_(name) : QPixmap();
}

QTextCharFormat THistoryForm::HeadingFormat(int style) const
{
    // The heading styles are numbered as the text styles they are drawn in.
    return MessageCharFormat(tTextStyle(style));
}

QString THistoryForm::ContactName(int32_t uid) const
{
    for (const tHistoryContactRow& row : rows_)
        if (!row.group && row.uid == uid) return row.name;
    // An unknown UID is shown as its number in parentheses, for example "(1234)".
    return u'(' + QString::number(uid) + u')';
}

QString THistoryForm::NameOf(int32_t number, const tHistoryRecord& record) const
{
    // Own messages take the own name, anything in the service history takes the service name, and
    // everything else is looked up by sender UID.
    if (record.own) return ownName_;
    if (number == ServiceHistoryNumber) return serviceName_;
    return ContactName(record.sender);
}

void THistoryForm::ShowCount(int count)
{
    CountedRecordsPanel->setText(QString::number(count));
}

void THistoryForm::ClearView()
{
    // lastHitStart_ and lastHitEnd_ at -1 mean no search hit is shown.
    HistoryRichView->clear();
    rendered_.clear();
    renderedFirst_ = 0;
    lastHit_ = {};
    lastHitStart_ = lastHitEnd_ = -1;
}

int THistoryForm::LoadHistory(int32_t number, tHistoryMode mode)
{
    // A search still running belongs to the records that go now.
    if (browser_.Searching()) FindStatus_Panel->setText(QStringLiteral("Статус поиска"));
    ClearView();
    current_ = number;
    const QDateTime start =
        mode == tHistoryMode::FromMoment && isVisible() ? StartPeriod_DTPicker->dateTime() : QDateTime();
    // On failure the view stays cleared and the count panel keeps its old value.
    if (browser_.Load(number, mode, start) == tHistoryStatus::Failed) return -1;

    const int count = browser_.Count();
    // renderedFirst_ equal to the count means nothing is rendered yet, so the first PrependPage
    // renders the newest page.
    renderedFirst_ = count;
    PrependPage();
    FillViewport();
    // The cursor and the scroll bar go to the end so that the newest record is in view.
    QTextCursor end(HistoryRichView->document());
    end.movePosition(QTextCursor::End);
    HistoryRichView->setTextCursor(end);
    HistoryRichView->verticalScrollBar()->setValue(HistoryRichView->verticalScrollBar()->maximum());
    // The picker shows the first loaded record's time, so Refresh reloads the same range.
    if (count > 0) StartPeriod_DTPicker->setDateTime(browser_.FirstTime());
    HistoryRichView->setFocus();
    ShowCount(count);
    return count;
}

void THistoryForm::RenderPlain(QTextCursor& cursor, const QByteArray& text) const
{
    const QTextCharFormat normal = NormalFormat();
    // run marks the start of the current stretch of printable bytes. The loop also visits n ==
    // size so that the last stretch is flushed. For example, "ab\x1Fcd" inserts "ab", then a
    // paragraph break, then "cd".
    qsizetype run = 0;
    for (qsizetype n = 0; n <= text.size(); ++n) {
        const bool control = n == text.size() || uint8_t(text[n]) < 32;
        if (!control) continue;
        if (n > run) cursor.insertText(FromCp1251(text.mid(run, n - run)), normal);
        if (n < text.size() && text[n] == 31) cursor.insertBlock(QTextBlockFormat(), normal);
        run = n + 1;
    }
}

int THistoryForm::RenderRecord(QTextCursor& cursor, const tHistoryRecord& record)
{
    const int32_t number = browser_.Number();
    const tHeadingStyle style = HeadingStyleOf(number, record);
    // The heading picture depends on who sent the message and which history this is.
    const char* picture = record.own                       ? "zIsent"
                          : number == ServiceHistoryNumber ? "zServiceSent"
                          : number == MultiHistoryNumber   ? "zMultiSent"
                                                           : "zContactSent";
    const QString pictureName = QLatin1String(picture);
    if (const QPixmap pixmap = Picture(pictureName); !pixmap.isNull()) {
        // The pixmap is registered as a document resource under its own name, so insertImage can
        // draw it by that name.
        HistoryRichView->document()->addResource(QTextDocument::ImageResource, QUrl(pictureName), pixmap.toImage());
        cursor.insertImage(pictureName);
    }
    cursor.insertText(HeadingText(NameOf(number, record), record.time), HeadingFormat(int(style)));
    cursor.insertBlock(QTextBlockFormat(), NormalFormat());
    // body is where the message text begins, after the heading's paragraph; ShowHit adds
    // RenderedLength offsets to it.
    const int body = cursor.position();
    if (render_) {
        // A custom renderer replaces the plain rendering, including the spacing line that the
        // plain path adds.
        render_(cursor, record.text);
    } else {
        RenderPlain(cursor, record.text);
        cursor.insertBlock(QTextBlockFormat(), SpacingFormat());
    }
    // Each record ends with a new paragraph, so when a page is inserted in front, the record that
    // follows still starts on its own line.
    cursor.insertBlock(QTextBlockFormat(), NormalFormat());
    return body;
}

bool THistoryForm::PrependPage()
{
    // No older records are left to render.
    if (renderedFirst_ <= 0) return false;
    // For example, with a page size of 20, renderedFirst_ 45 gives first 25 and count 20, and
    // renderedFirst_ 5 gives first 0 and count 5.
    const int first = std::max(0, renderedFirst_ - kPage);
    const int count = renderedFirst_ - first;
    const std::vector<tHistoryRecord> records = browser_.Records(first, count);
    // On a short read, nothing is inserted and the caller's loop stops.
    if (records.size() != size_t(count)) return false;

    QScrollBar* bar = HistoryRichView->verticalScrollBar();
    // The distance from the bottom is kept, so the text the user is reading does not jump when a
    // page is inserted above it.
    const int fromBottom = bar->maximum() - bar->value();
    // Stops ScrollMoved from starting another prepend while the scroll bar changes during this
    // one.
    prepending_ = true;
    QTextCursor cursor(HistoryRichView->document());
    // Records come oldest first, and the cursor moves past each insert, so the page keeps its
    // order in front of the older content.
    cursor.setPosition(0);
    // One edit block: the document is laid out once for the whole page,
    // not after every insertion in front of what is already there.
    cursor.beginEditBlock();
    std::vector<tRendered> page;
    page.reserve(records.size());
    for (const tHistoryRecord& record : records) {
        tRendered placed;
        placed.heading = cursor.position();
        placed.body = RenderRecord(cursor, record);
        placed.end = cursor.position();
        page.push_back(placed);
    }
    cursor.endEditBlock();
    // The cursor started at 0, so its position now equals the number of characters inserted.
    const int inserted = cursor.position();
    // Every record already rendered moves down by that amount.
    for (tRendered& placed : rendered_) {
        placed.heading += inserted;
        placed.body += inserted;
        placed.end += inserted;
    }
    // The last hit moves with the text, and the visible selection is reset to match, so
    // CurrentPlace still recognises it.
    if (lastHitStart_ >= 0) {
        lastHitStart_ += inserted;
        lastHitEnd_ += inserted;
        QTextCursor selection = HistoryRichView->textCursor();
        if (selection.hasSelection()) {
            selection.setPosition(lastHitStart_);
            selection.setPosition(lastHitEnd_, QTextCursor::KeepAnchor);
            HistoryRichView->setTextCursor(selection);
        }
    }
    rendered_.insert(rendered_.begin(), page.begin(), page.end());
    renderedFirst_ = first;
    // Restores the distance from the bottom measured before the insert.
    bar->setValue(bar->maximum() - fromBottom);
    prepending_ = false;
    return true;
}

void THistoryForm::FillViewport()
{
    // Enough pages that the view can scroll: scrolling up brings the rest.
    QScrollBar* bar = HistoryRichView->verticalScrollBar();
    // Stops once the view can scroll or PrependPage fails because there are no more records or a
    // read came back short.
    while (bar->maximum() < HistoryRichView->viewport()->height() && PrependPage()) {
    }
}

void THistoryForm::ScrollMoved(int value)
{
    if (prepending_) return;
    // Within one viewport height of the top, the next older page is loaded.
    if (value < HistoryRichView->viewport()->height()) PrependPage();
}

// --- contact list --------------------------------------------------------------------

void THistoryForm::HistoryContactsClick(QListWidgetItem* item)
{
    // Clicking a group row does nothing.
    if (!item || item->data(HistoryGroupRole).toBool()) return;
    LoadHistory(item->data(HistoryUidRole).toInt(), tHistoryMode::FromMoment);
}

void THistoryForm::SpecialHistoryClick(int32_t number)
{
    LoadHistory(number, tHistoryMode::FromMoment);
    // The special histories have no row, so no contact stays selected.
    HistoryContacts->clearSelection();
    HistoryContacts->setCurrentItem(nullptr);
    HistoryContacts->viewport()->update();
}

void THistoryForm::FindContactEditChange()
{
    const QString text = FindContact_Edit->text();
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == u' ') ++blanks;
    // Leading blanks are removed as they are typed.
    if (blanks > 0) FindContact_Edit->setText(text.mid(blanks));
}

void THistoryForm::FindContactEditEnter()
{
    // The first row whose text starts with the entry, ignoring case, becomes current; if that row
    // is a group, it is only selected, because HistoryContactsClick ignores groups.
    const QString wanted = FindContact_Edit->text().toUpper();
    for (int row = 0; row < HistoryContacts->count(); ++row) {
        QListWidgetItem* item = HistoryContacts->item(row);
        if (!item->text().toUpper().startsWith(wanted)) continue;
        HistoryContacts->setCurrentItem(item);
        HistoryContactsClick(item);
        return;
    }
}

// --- search --------------------------------------------------------------------------

tFindPlace THistoryForm::CurrentPlace(bool down) const
{
    const QTextCursor cursor = HistoryRichView->textCursor();
    // If the selection is still the last hit, the search continues from it; going down starts one
    // byte later so that the same hit is not found again.
    if (lastHit_.found && cursor.hasSelection() && cursor.selectionStart() == lastHitStart_ &&
        cursor.selectionEnd() == lastHitEnd_)
        return {lastHit_.record, lastHit_.offset + (down ? 1 : 0)};
    const int position = cursor.position();
    // With nothing rendered or the cursor after the last record, the search starts at the record
    // count.
    if (rendered_.empty() || position >= rendered_.back().end) return {browser_.Count(), 0};
    // A cursor before the first rendered heading starts at the first rendered record.
    if (position < rendered_.front().heading) return {renderedFirst_, 0};
    const auto after = std::upper_bound(rendered_.begin(), rendered_.end(), position,
                                        [](int at, const tRendered& placed) { return at < placed.heading; });
    // upper_bound finds the first record whose heading lies after the cursor, and the record
    // before it holds the cursor. With headings at 0, 50 and 90 and renderedFirst_ 10, position 60
    // gives record 11.
    const int record = renderedFirst_ + int(after - rendered_.begin()) - 1;
    // Going down starts at the record's beginning; going up starts at its end.
    return {record, down ? 0 : std::numeric_limits<int>::max()};
}

void THistoryForm::FindWordButtonClick()
{
    const QString text = SearchText_Edit->text().trimmed();
    SearchText_Edit->setText(text);
    // An empty text, or a search already running, is ignored.
    if (text.isEmpty() || browser_.Searching()) return;
    // The text is converted to the single-byte encoding the records are stored in, so the browser
    // compares bytes.
    const tFindOptions options{ToCp1251(text), WholeWord_CheckBox->isChecked(), CaseSensitive_CheckBox->isChecked(),
                               FindDown_RadioButton->isChecked()};
    FindStatus_Panel->setText(QStringLiteral("Поиск..."));
    // The options are captured by value, so ShowHit sees the options this search started with.
    browser_.Find(options, CurrentPlace(options.down), [this, options](const tFindHit& hit) { ShowHit(hit, options); });
}

void THistoryForm::ShowHit(const tFindHit& hit, const tFindOptions& options)
{
    // Older pages are rendered until the hit's record is in the document.
    while (hit.found && hit.record < renderedFirst_ && PrependPage()) {
    }
    // A miss, or a record that still could not be rendered, is reported as no match.
    if (!hit.found || hit.record < renderedFirst_ || hit.record >= renderedFirst_ + Rendered()) {
        FindStatus_Panel->setText(QStringLiteral("Нет совпадений"));
        emit searchFinished(false);
        return;
    }
    const tRendered& placed = rendered_[hit.record - renderedFirst_];
    const std::vector<tHistoryRecord> record = browser_.Records(hit.record, 1);
    const QByteArray text = record.empty() ? QByteArray() : record.front().text;
    const QString needle = FromCp1251(options.text);
    const Qt::CaseSensitivity sensitivity = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;

    QTextCursor selection(HistoryRichView->document());
    // The hit offset counts stored bytes; RenderedLength turns it into document characters. With
    // body at 100 and offset 5 into "ab\x01cdef", the selection starts at 104.
    const int start = placed.body + RenderedLength(text, hit.offset);
    selection.setPosition(start);
    // The end is clamped to the record's end.
    selection.setPosition(std::min(start + int(needle.size()), placed.end), QTextCursor::KeepAnchor);
    if (selection.selectedText().compare(needle, sensitivity) != 0) {
        // A renderer that draws smileys as pictures shifts the places: look
        // for the text inside the record instead.
        QTextDocument::FindFlags flags;
        if (options.matchCase) flags |= QTextDocument::FindCaseSensitively;
        if (options.wholeWord) flags |= QTextDocument::FindWholeWords;
        selection = HistoryRichView->document()->find(needle, placed.body, flags);
        // If the record does not contain the text either, the cursor goes to the record's heading
        // without a selection.
        if (selection.isNull() || selection.selectionEnd() > placed.end) {
            selection = QTextCursor(HistoryRichView->document());
            selection.setPosition(placed.heading);
        }
    }
    HistoryRichView->setTextCursor(selection);
    HistoryRichView->ensureCursorVisible();
    // Remembered so that CurrentPlace can continue the next search from this hit.
    lastHit_ = hit;
    lastHitStart_ = selection.selectionStart();
    lastHitEnd_ = selection.selectionEnd();
    FindStatus_Panel->setText(QStringLiteral("Есть совпадение"));
    emit searchFinished(true);
}

// --- delete, save, print ---------------------------------------------------------------

void THistoryForm::DeleteHistoryClick()
{
    QListWidgetItem* item = HistoryContacts->currentItem();
    int32_t number = current_;
    QString name;
    // A selected row takes precedence over current_; a selected group cancels the deletion.
    if (item && item->isSelected()) {
        if (item->data(HistoryGroupRole).toBool()) return;
        number = item->data(HistoryUidRole).toInt();
        name = item->text();
    } else {
        name = number == MultiHistoryNumber     ? kMultiName
               : number == ServiceHistoryNumber ? kServiceName
                                                : ContactName(number);
    }
    const QFileInfo file(history_.FilePath(number));
    // Confirmation and deletion happen only when a file or link exists; otherwise the view is just
    // emptied.
    if (file.exists() || file.isSymLink()) {
        const QString question = QStringLiteral("Удаление истории контакта '") + name +
                                 QStringLiteral("'.\r\nВы действительно хотите удалить историю сообщений?");
        if (!ConfirmDialog(frontend_, question)) return;
        const tHistoryStatus status = history_.DeleteHistory(number);
        // When the history is busy or could not be deleted, a warning is shown and the view is
        // kept.
        if (status == tHistoryStatus::InUse || status == tHistoryStatus::Failed) {
            frontend_.MessageDialog(QStringLiteral("История сейчас занята, удалить её не удалось. Попробуйте ещё раз."),
                                    tDialogKind::Warning, mbOK);
            return;
        }
    }
    // After a deletion the view, the browser's records and the count are reset, and listeners
    // receive the number that was deleted.
    ClearView();
    browser_.Clear();
    ShowCount(0);
    emit historyDeleted(number);
}

bool THistoryForm::SaveHistoryTo(const QString& path, bool rtf)
{
    const int32_t number = browser_.Number();
    // Headings in the file name senders the same way the view does.
    const tHeadingName nameOf = [this, number](const tHistoryRecord& record) { return NameOf(number, record); };
    const bool saved = rtf ? SaveHistoryRtf(browser_, nameOf, path) : SaveHistoryText(browser_, nameOf, path);
    if (!saved)
        frontend_.MessageDialog(QStringLiteral("Не удалось сохранить историю в файл ") + path, tDialogKind::Error,
                                mbOK);
    return saved;
}

void THistoryForm::SaveAsHistoryClick()
{
    // Nothing to save while the count shows zero.
    if (CountedRecordsPanel->text() == QLatin1String("0")) return;
    const QString text = QStringLiteral("Text (notepad) (*.txt)"), rtf = QStringLiteral("RTF (Word) (*.rtf)");
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({text, rtf});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The default suffix follows the filter the user picks.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, rtf](const QString& filter) {
        dialog.setDefaultSuffix(filter == rtf ? QStringLiteral("rtf") : QStringLiteral("txt"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // RTF is written only when the RTF filter is the selected one.
    SaveHistoryTo(dialog.selectedFiles().front(), dialog.selectedNameFilter() == rtf);
}

void THistoryForm::PrintSelection()
{
    const QTextCursor cursor = HistoryRichView->textCursor();
    if (!cursor.hasSelection()) return;
    // Plain lines with seven blanks in front; a picture is one blank.
    QString text = cursor.selection().toPlainText();
    // Each image in the selection prints as one blank.
    text.replace(QChar::ObjectReplacementCharacter, u' ');
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) line.prepend(QStringLiteral("       "));

    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    // Without a default printer, a warning is shown and nothing prints.
    if (printerInfo.isNull()) {
        frontend_.MessageDialog(QStringLiteral("Принтер по умолчанию не найден."), tDialogKind::Warning, mbOK);
        return;
    }
    QPrinter printer(printerInfo);
    // A separate plain document, so only the indented text prints, without the view's formats or
    // pictures.
    QTextDocument document;
    document.setDefaultFont(MessageFont(9));
    document.setPlainText(lines.join(u'\n'));
    document.print(&printer);
}

// --- closing -------------------------------------------------------------------------------

// Closing (Esc, the close button) empties the list; the next opening fills it.
void THistoryForm::hideEvent(QHideEvent* event)
{
    // The next Prepare fills the list again, and SetContacts skips filling while the form is
    // hidden.
    HistoryContacts->clear();
    QDialog::hideEvent(event);
}

}  // namespace kestrava
