/*
 * Builds the message window for one contact: conversation view, input box, tool buttons and a
 * bottom panel, placed by two anchor sets for fixed design sizes and placed again on every resize.
 * Buttons take their picture name as object name and are found by it to connect their actions,
 * most of which go to tChatActions with the contact's UID and this window as parent. The
 * window-view methods let the manager show, minimize, flash and tray the window and store its
 * placement. Activation refreshes the contact's name, icon and photo, painting reports the
 * messages as seen, and closing hands the window back to the manager.
 */
#include "messaging/ChatForm.h"

#include "app/Frontend.h"
#include "app/Language.h"
#include "app/PlainText.h"
#include "app/Settings.h"
#include "app/SettingsFile.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "messaging/ActionPanel.h"
#include "messaging/ChatActions.h"
#include "messaging/ConversationView.h"
#include "messaging/MessageInput.h"
#include "messaging/MessageText.h"
#include "messaging/MessageWindows.h"
#include "messaging/PictureProvider.h"
#include "messaging/TextFormats.h"
#include "messaging/Window4Contact.h"
#include "profiles/PictureCheck.h"
#include "ui/Placement.h"
#include "ui/RoundedRegion.h"
#include "ui/StatusIcons.h"
#include "ui/TrayTip.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <algorithm>

namespace kestrava {

namespace {

// The side of the two pictures, the contact's and the own.
constexpr int kPhotoSide = 64;
// The rows place these buttons 33 pixels apart, leaving a 3-pixel gap between neighbours.
constexpr QSize kToolButton(30, 30);

// A framed panel, sunken or raised, used to border the two photos and the bottom bar.
QFrame* Panel(QWidget* parent, QFrame::Shadow shadow)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(shadow);
    return frame;
}

QLabel* LoweredLabel(QWidget* parent)
{
    // Names are peer text: never markup.
    auto* label = new tPlainLabel(parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

}  // namespace

TChatForm::TChatForm(tWindow4Contact& window, tMessageWindows& windows, tPictureProvider& pictures,
                     tAnimationPool* animations, tChatActions& actions, tLinkOpener& opener,
                     const tButtonSettings& buttons, QWidget* parent)
    : QWidget(parent, Qt::Window),
      window_(window),
      windows_(windows),
      pictures_(pictures),
      actions_(actions),
      opener_(opener),
      buttons_(buttons),
      anchors_(kDesignSize),
      panelAnchors_(QSize(415, 40))
{
    setObjectName(QStringLiteral("TChatForm"));
    QFont font = MessageFont(8);
    font.setPixelSize(11);
    setFont(font);
    // The design size is also the smallest, so the anchors' offsets never go negative.
    setMinimumSize(kDesignSize);
    resize(kDesignSize);

    constexpr Qt::Edges L = Qt::LeftEdge, T = Qt::TopEdge, R = Qt::RightEdge, B = Qt::BottomEdge;

    nickPanel_ = LoweredLabel(this);
    nickPanel_->setToolTip(PlainToolTip(Text("NickNamePanelHint")));
    // Anchored left and right, the nickname panel widens by every pixel the window grows;
    // FitNickPanel relies on this.
    anchors_.Add(nickPanel_, {7, 7, 209, 23}, L | T | R);

    actionPanel_ = new TActionPanel(this);
    actionPanel_->setToolTip(PlainToolTip(Text("ActionContactPanelHint")));
    anchors_.Add(actionPanel_, {223, 7, 121, 23}, T | R);

    anchors_.Add(ToolButton(this, "zButtonAboutContact", "ButtonAboutContactHint"), {{387, 7}, kToolButton}, T | R);
    anchors_.Add(ToolButton(this, "zButtonTempSoundOn", "ButtonTempSoundHint"), {{351, 7}, kToolButton}, T | R);

    view_ = new TConversationView(pictures, animations, this);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Anchored on all four edges, the conversation takes the window's growth in both directions.
    anchors_.Add(view_, {3, 37, 341, 153}, L | T | R | B);

    contactPhotoPanel_ = Panel(this, QFrame::Sunken);
    contactPhoto_ = new QLabel(contactPhotoPanel_);
    contactPhoto_->setGeometry(1, 1, 64, 64);
    contactPhoto_->setAlignment(Qt::AlignCenter);
    anchors_.Add(contactPhotoPanel_, {351, 43, 66, 66}, T | R);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    anchors_.Add(separator, {0, 192, 422, 3}, L | R | B);

    const std::pair<const char*, const char*> tools[] = {
        {"zButtonContactShare", "ButtonContactShareHint"},   {"zButtonSelectSmile", "ButtonSelectSmileHint"},
        {"zButtonLink2Resource", "ButtonLink2ResourceHint"}, {"zButtonQuotation", "ButtonQuotationHint"},
        {"zButtonStoredAnswers", "ButtonStoredAnswersHint"}, {"zButtonHistory", "ButtonHistoryHint"},
        {"zButtonFile4Contact", "ButtonSendFileHint"}};
    // Seven buttons from x 7 in steps of 33: the last starts at 7 + 6 × 33 = 205 and ends at 235,
    // left of the counter at 245.
    int x = 7;
    for (const auto& [picture, hint] : tools) {
        anchors_.Add(ToolButton(this, picture, hint), {{x, 198}, kToolButton}, L | B);
        x += 33;
    }

    counter_ = LoweredLabel(this);
    counter_->setText(QStringLiteral("0"));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setToolTip(PlainToolTip(Text("NumberCharsPanelHint")));
    anchors_.Add(counter_, {245, 203, 59, 21}, L | B);

    anchors_.Add(ToolButton(this, "zButtonClearDialog", "ButtonClearDialogHint"), {{351, 198}, kToolButton}, R | B);
    anchors_.Add(ToolButton(this, "zButtonCompactWindow", "ButtonCompactWindowHint"), {{387, 198}, kToolButton}, R | B);

    input_ = new TMessageInput(pictures, this);
    input_->SetSendWithKey(windows_.Settings().SendWithKey);
    input_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Its events pass through this window's eventFilter first.
    input_->installEventFilter(this);
    const QPixmap background = pictures.Picture(QStringLiteral("zwmBackground1"));
    // Without the picture the input keeps its palette's ordinary base colour.
    if (!background.isNull()) {
        QPalette palette = input_->palette();
        palette.setBrush(QPalette::Base, QBrush(background));
        input_->setPalette(palette);
    }
    anchors_.Add(input_, {3, 231, 341, 79}, L | R | B);

    ownPhotoPanel_ = Panel(this, QFrame::Sunken);
    ownPhoto_ = new QLabel(ownPhotoPanel_);
    ownPhoto_->setGeometry(1, 1, 64, 64);
    ownPhoto_->setAlignment(Qt::AlignCenter);
    anchors_.Add(ownPhotoPanel_, {351, 237, 66, 66}, R | B);

    bottomPanel_ = Panel(this, QFrame::Raised);
    bottomPanel_->setLineWidth(2);
    anchors_.Add(bottomPanel_, {3, 311, 415, 40}, L | R | B);
    // A caption missing from the language texts falls back to the Russian one given here.
    close_ = new QPushButton(Text("ButtonCloseWindow", QStringLiteral("Закрыть")), bottomPanel_);
    panelAnchors_.Add(close_, {7, 7, 82, 25}, L | B);
    // The panel's row starts at x 95, right of the 82-wide close button at 7, and steps by 33 like
    // the row above.
    x = 95;
    for (const auto& [picture, hint] : {std::pair{"zButtonFileFolder", "ButtonFolderHint"},
                                        std::pair{"zButtonAdjust2Contact", "ButtonAdjust2ContactHint"},
                                        std::pair{"zButtonReportTypeOn", "ButtonNoticeTypeHint"},
                                        std::pair{"zButtonSpellOn", "ButtonSpellingHint"}}) {
        panelAnchors_.Add(ToolButton(bottomPanel_, picture, hint), {{x, 5}, kToolButton}, L | B);
        x += 33;
    }
    // Spelling can be toggled only when the settings enable it; the setting is read here, at
    // construction.
    Button("zButtonSpellOn")->setEnabled(windows_.Settings().UseOrthographic);
    send_ = new QPushButton(Text("ButtonSendMessage", QStringLiteral("Отправить")), bottomPanel_);
    send_->setIcon(pictures.Picture(QStringLiteral("zButtonSetupArrowRight")));
    panelAnchors_.Add(send_, {312, 7, 97, 25}, R | B);
    setTabOrder(input_, send_);
    setTabOrder(send_, close_);

    // --- what the controls do ------------------------------------------------------------
    connect(actionPanel_, &TActionPanel::Clicked, input_, [this] { input_->setFocus(); });
    // SendTypedMessage is told whether the send came from the input's key (true) or the send
    // button (false).
    connect(input_, &TMessageInput::SendRequested, this, [this] { SendTypedMessage(true); });
    // characterCount includes the document's closing paragraph separator, hence the minus one: an
    // empty box shows 0.
    connect(input_, &QTextEdit::textChanged, this,
            [this] { counter_->setText(QString::number(input_->document()->characterCount() - 1)); });
    connect(input_, &TMessageInput::ConvertLayoutRequested, this, &TChatForm::ConvertKeyboardLayout);
    connect(send_, &QPushButton::clicked, this, [this] { SendTypedMessage(false); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(view_, &TConversationView::LinkClicked, this, &TChatForm::OpenLink);
    // The positions come in viewport coordinates, so they are mapped to the screen from the
    // viewport, not the widget.
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ConversationMenu()->exec(view_->viewport()->mapToGlobal(at)); });
    connect(input_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { InputMenu()->exec(input_->viewport()->mapToGlobal(at)); });

    // Captured by value in the lambdas below, so each click names the UID the window had when it
    // was built.
    const int32_t uid = window_.Uid();
    // Each name passed to on matches one given to ToolButton above, the object name Button finds
    // the button by.
    auto on = [this](const char* picture, auto action) {
        connect(Button(picture), &QToolButton::clicked, this, action);
    };
    on("zButtonAboutContact", [this, uid] { actions_.AboutContact(uid, this); });
    on("zButtonTempSoundOn", [this] {
        window_.SetTemporarySound(!window_.TemporarySound());
        UpdateToggleGlyphs();
    });
    on("zButtonContactShare", [this, uid] {
        // The click opens sharing only while buttons_.ContactShare is off.
        if (!buttons_.ContactShare) actions_.ContactShare(uid, this);
    });
    Button("zButtonContactShare")->installEventFilter(this);
    on("zButtonSelectSmile", [this] { ButtonSelectSmileClick(); });
    on("zButtonLink2Resource", [this] { ButtonLink2ResourceClick(); });
    on("zButtonQuotation", [this] { ButtonQuotationClick(); });
    on("zButtonStoredAnswers", [this, uid] { actions_.StoredAnswers(uid, this); });
    on("zButtonHistory", [this, uid] { actions_.ContactHistory(uid, this); });
    on("zButtonFile4Contact", [this, uid] { actions_.SendFiles(uid, this); });
    on("zButtonClearDialog", [this] { ButtonClearDialogClick(); });
    on("zButtonCompactWindow", [this] { ButtonCompactWindowClick(); });
    on("zButtonFileFolder", [this] { ButtonFileFolderClick(); });
    on("zButtonAdjust2Contact", [this, uid] { actions_.AdjustContact(uid, this); });
    on("zButtonReportTypeOn", [this] {
        window_.SetTypingReport(!window_.TypingReport());
        UpdateToggleGlyphs();
    });
    on("zButtonSpellOn", [this] {
        window_.SetSpelling(!window_.Spelling());
        UpdateToggleGlyphs();
    });

    // --- as the window file left it ------------------------------------------------------
    const tWindowPlace place = window_.Place();
    // Without a screen, a work area three times the design size gives placement its bounds.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), kDesignSize * 3);
    // Centred first, so the position FitWindowPlace receives is the centre of the work area.
    move(work.center() - rect().center());
    const tPlacedWindow placed = FitWindowPlace(place, pos(), work);
    // Not exactly on a window of the program that stands there already.
    QList<QRect> taken;
    // Visible top-level windows and dialogs of the program, other than this one, count as taken
    // places.
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != this && other->isVisible() &&
            (other->windowType() == Qt::Window || other->windowType() == Qt::Dialog))
            taken << other->geometry();
    setGeometry(FreePlace(placed.geometry, taken, work));
    // A stored maximised state maximizes; a stored State of 1 minimizes, the code StorePlace
    // writes for a minimized window.
    if (placed.maximised) setWindowState(Qt::WindowMaximized);
    if (place.State == 1) setWindowState(Qt::WindowMinimized);
    ApplyCompact();
    UpdateToggleGlyphs();
    ActivationRefresh();
    // Until it is first activated, the caption has a blank before the name.
    setWindowTitle(u' ' + windowTitle());
    LoadPicture(*ownPhoto_, window_.OwnPictureFile());
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

TChatForm::~TChatForm() = default;

// Texts come from the MessagesWindow section; a missing or empty entry yields the fallback.
QString TChatForm::Text(const char* key, const QString& fallback) const
{
    const QString text = windows_.Texts().Text("MessagesWindow", key);
    return text.isEmpty() ? fallback : text;
}

QToolButton* TChatForm::ToolButton(QWidget* parent, const char* picture, const char* hintKey)
{
    auto* button = new QToolButton(parent);
    // The picture name is also the object name, which Button looks the button up by.
    button->setObjectName(QString::fromLatin1(picture));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(pictures_.Picture(QString::fromLatin1(picture)));
    button->setIconSize(QSize(24, 24));
    const QString hint = Text(hintKey);
    // The hint is padded with a blank on each side; a button with no hint text gets no tooltip.
    if (!hint.isEmpty()) button->setToolTip(PlainToolTip(u' ' + hint + u' '));
    return button;
}

QToolButton* TChatForm::Button(const char* picture) const
{
    // findChild searches recursively, so buttons on the bottom panel are found too.
    return findChild<QToolButton*>(QString::fromLatin1(picture));
}

// --- tWindowView -------------------------------------------------------------------------------

tItemSink& TChatForm::Conversation()
{
    return view_->Items();
}

void TChatForm::ScrollToEnd()
{
    view_->ScrollToEnd();
}

void TChatForm::Present(bool restore)
{
    // A minimized window is restored when asked, and shown minimized when it was hidden and not to
    // be restored; every other case is a plain show. Raising, activating and focusing the input
    // follow in every case.
    if (isMinimized() && (restore || !isVisible()))
        restore ? showNormal() : showMinimized();
    else
        show();
    raise();
    activateWindow();
    input_->setFocus();
}

void TChatForm::SetMinimized(bool minimized)
{
    // Only the minimized bit changes, so a maximized window comes back maximized.
    setWindowState(minimized ? windowState() | Qt::WindowMinimized : windowState() & ~Qt::WindowMinimized);
}

void TChatForm::SetOnTop(bool on)
{
    // Changing a window's flags hides it; a shown one comes back at once.
    const bool shown = isVisible();
    // While on top, it is also shown without taking the activation.
    setAttribute(Qt::WA_ShowWithoutActivating, on);
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) show();
}

void TChatForm::ShowTypingFrame(const QString& text, const std::vector<bool>& white)
{
    actionPanel_->SetFrame(text, white);
}

void TChatForm::FlashTaskbar()
{
    QApplication::alert(this, 500);
}

void TChatForm::SetTrayIcon(tTrayAction action, int icon, const QString& tip)
{
    // Deleting the icon object removes it from the tray.
    if (action == tTrayAction::Delete) {
        tray_.reset();
        return;
    }
    if (!tray_) {
        // Modifying an icon that was never added changes nothing.
        if (action == tTrayAction::Modify || !QSystemTrayIcon::isSystemTrayAvailable()) return;
        tray_ = std::make_unique<QSystemTrayIcon>();
        const int32_t uid = window_.Uid();
        // A click on the icon reopens this contact's window through the manager.
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this, uid](QSystemTrayIcon::ActivationReason) { windows_.OpenMessageWindow(uid, true); });
    }
    tray_->setIcon(StatusIcon(icon));
    tray_->setToolTip(SafeTrayName(tip));
    tray_->show();
}

void TChatForm::StorePlace(tWindowPlace& place) const
{
    // A maximized or minimized window stores its normal geometry, so restoring it brings back the
    // size the user gave.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    place.Left = normal.left();
    place.Top = normal.top();
    place.Width = normal.width();
    place.Height = normal.height();
    // 0 normal, 1 minimized, 2 maximized; minimized wins when both are set.
    place.State = isMinimized() ? 1 : isMaximized() ? 2 : 0;
}

// --- activation, painting, closing ------------------------------------------------------------------

void TChatForm::LoadPicture(QLabel& label, const QString& file)
{
    // Decoded at the size shown, never whole: a picture may be thousands of
    // pixels a side.
    const QImage image =
        file.isEmpty() ? QImage() : LoadPictureScaled(file, SmallPictureLimits(), QSize(kPhotoSide, kPhotoSide));
    // The program's icon stands in until the contact's picture is here.
    label.setPixmap(image.isNull() ? QApplication::windowIcon().pixmap(kPhotoSide, kPhotoSide)
                                   : QPixmap::fromImage(image));
}

void TChatForm::ActivationRefresh()
{
    close_->setEnabled(false);
    const int contact = window_.Contact();
    // A negative contact index has no row in the contact table, so the icon, title and name are
    // left as they were.
    if (contact >= 0) {
        const tContacts& contacts = windows_.Contacts();
        const tContact& c = contacts.ContactTable[size_t(contact)];
        setWindowIcon(StatusIcon(int(c.Status)));
        // Names are decoded with FromCp1251 and stripped of control characters before they reach
        // the caption or the panel.
        setWindowTitle(StripControlChars(FromCp1251(c.Name)));
        nickPanel_->setText(StripControlChars(FromCp1251(contacts.DisplayName(contact))));
        FitNickPanel();
    }
    // The photo is reloaded only when it changed or none is shown yet.
    if (window_.PhotoChanged() || contactPhoto_->pixmap().isNull()) LoadPicture(*contactPhoto_, window_.PhotoFile());
    close_->setEnabled(true);
}

// A long name widens the window, as far as the screen allows, rather than
// being cut: the panel follows the window's width.
void TChatForm::FitNickPanel()
{
    // The text needs its advance plus both frames, both margins and two pixels of slack.
    const int margins = 2 * nickPanel_->frameWidth() + 2 * nickPanel_->margin();
    const int need = nickPanel_->fontMetrics().horizontalAdvance(nickPanel_->text()) + margins + 2;
    // Placed for the window's size now, even when its resize is still pending.
    anchors_.Apply(size());
    const int missing = need - nickPanel_->width();
    // Say the panel is 209 wide and the name needs 260: missing is 51, and the window grows 51,
    // since the panel widens with it pixel for pixel.
    if (missing <= 0) return;
    const QScreen* screen = this->screen();
    // Growth is capped at the screen's width less 14, but the max keeps a window already wider
    // than that at its width.
    const int most = screen ? screen->availableGeometry().width() - 14 : width() + missing;
    resize(std::min(width() + missing, std::max(width(), most)), height());
}

void TChatForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Refreshes only when the window becomes the active one, not when it loses activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ActivationRefresh();
}

void TChatForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Drawn on the screen: its messages are seen.
    window_.Seen();
}

void TChatForm::closeEvent(QCloseEvent* event)
{
    // Closing hides; the window is used again next time.
    windows_.CloseMessageWindow(window_.Uid());
    event->accept();
}

void TChatForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bottom panel's controls are placed within the size the window's anchors have just given
    // the panel, so this order matters.
    anchors_.Apply(size());
    panelAnchors_.Apply(bottomPanel_->size());
    // The window's shape is recomputed for each new size.
    ApplyRoundedRegion(*this, tWindowShape::MessageWindow, windows_.Settings());
}

}  // namespace kestrava
