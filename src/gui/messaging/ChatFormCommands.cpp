// What the message window's buttons, keys and menus do: sending, quoting,
// copying, printing, links, smileys and the compact layout.
#include "messaging/ChatForm.h"

#include "app/Frontend.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/SettingsFile.h"
#include "messaging/ChatActions.h"
#include "messaging/ConversationSelection.h"
#include "messaging/ConversationView.h"
#include "messaging/KeyboardLayout.h"
#include "messaging/LinkOpening.h"
#include "messaging/LinkPolicy.h"
#include "messaging/MessageInput.h"
#include "messaging/MessageText.h"
#include "messaging/MessageWindows.h"
#include "messaging/PictureProvider.h"
#include "messaging/SelectResourceDialog.h"
#include "messaging/SmileyPicker.h"
#include "messaging/TextFormats.h"
#include "messaging/Window4Contact.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>

namespace kestrava {
// --- sending ---------------------------------------------------------------------------------

void TChatForm::SendTypedMessage(bool sentWithKeyboard)
{
    // Send stays disabled while the message is handed over and any warning dialog is open, and is
    // enabled again on both paths.
    send_->setEnabled(false);
    const tWindow4Contact::tSendResult result = window_.SendTypedMessage(input_->Items(), sentWithKeyboard);
    if (result.outcome == tWindow4Contact::tSendResult::TooLong) {
        // The text stays in the box, to be shortened.
        windows_.Frontend().MessageDialog(MessageTooLongWarning(result.size), tDialogKind::Warning, mbOK);
    } else {
        input_->clear();
        // Resets the typing format so text typed next does not take over the format of what was
        // just cleared.
        input_->setCurrentCharFormat(MessageCharFormat(tTextStyle::NormalText));
    }
    input_->setFocus();
    send_->setEnabled(true);
}

bool TChatForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and keypad Enter both count.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const int mode = windows_.Settings().SendWithKey;
        // With SendWithKey 0 only Ctrl+Enter sends; otherwise plain Enter sends, and Ctrl+Enter or
        // Shift+Enter do not send, so they fall through as ordinary keys.
        const bool sends = enter && (mode == 0 ? ctrl : !ctrl && !(key->modifiers() & Qt::ShiftModifier));
        // Any character but the send key tells the contact that the user types.
        if (!sends && !key->text().isEmpty()) window_.KeyTyped();
    }
    // A right-click release on the contact share button opens contact sharing, only when that
    // button's setting is on.
    if (watched == Button("zButtonContactShare") && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && buttons_.ContactShare)
        actions_.ContactShare(window_.Uid(), this);
    // Nothing is consumed here: the input box and the button still receive their events.
    return QWidget::eventFilter(watched, event);
}

// --- quoting, copying, printing --------------------------------------------------------------------

void TChatForm::AppendToInput(const QString& text)
{
    // The text always goes to the end of the box in normal style, whatever the caret or current
    // format is; the caret then moves after it.
    QTextCursor cursor(input_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, MessageCharFormat(tTextStyle::NormalText));
    input_->setTextCursor(cursor);
    input_->setFocus();
}

void TChatForm::ButtonQuotationClick()
{
    const QString quotation = window_.Quotation();
    // An empty quotation leaves the box and the focus untouched.
    if (!quotation.isEmpty()) AppendToInput(quotation);
}

void TChatForm::QuoteSelection()
{
    // Quoting takes every item the selection touches whole, not just the selected characters.
    const QTextCursor selection = view_->textCursor();
    const QString quotation = QuoteLines(
        SelectedItemLines(*view_->document(), view_->Document(), selection.selectionStart(), selection.selectionEnd()));
    if (!quotation.isEmpty()) AppendToInput(quotation);
}

void TChatForm::CopyAll()
{
    // The old cursor is restored so the user's own selection and scroll position survive the copy.
    const QTextCursor before = view_->textCursor();
    view_->selectAll();
    view_->copy();
    view_->setTextCursor(before);
}

void TChatForm::PrintSelection()
{
    const QTextCursor selection = view_->textCursor();
    const QStringList lines =
        SelectedItemLines(*view_->document(), view_->Document(), selection.selectionStart(), selection.selectionEnd());
    // Without a selection no printer is looked up and nothing is shown.
    if (lines.isEmpty()) return;
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    if (printerInfo.isNull()) {
        windows_.Frontend().MessageDialog(QStringLiteral("Нет принтера для печати."), tDialogKind::Information, mbOK);
        return;
    }
    QPrinter printer(printerInfo);
    QPainter painter;
    // If the printer cannot be opened the print is dropped without a message.
    if (!painter.begin(&printer)) return;
    painter.setFont(MessageFont(9));
    const int lineHeight = painter.fontMetrics().lineSpacing();
    const QRect page = painter.viewport();
    // drawText places text on its baseline, so the first line sits one line height down.
    int y = lineHeight;
    for (const QString& line : lines) {
        // A page is full once y passes the viewport height: with a line height of 14 and a height
        // of 1000, lines land at 14, 28 and so on up to 994, and the 72nd line starts a new page.
        if (y > page.height()) {
            printer.newPage();
            y = lineHeight;
        }
        // Each line is indented by seven spaces.
        painter.drawText(0, y, QStringLiteral("       ") + line);
        y += lineHeight;
    }
    painter.end();
}

std::unique_ptr<QMenu> TChatForm::ConversationMenu()
{
    auto menu = std::make_unique<QMenu>();
    // Enabled states are taken when the menu is built, so a menu kept open past a change shows
    // stale states.
    const bool selected = view_->textCursor().hasSelection();
    auto add = [&](const char* key, const char* picture, bool enabled, auto action) {
        QAction* item = menu->addAction(pictures_.Picture(QString::fromLatin1(picture)), Text(key));
        item->setEnabled(enabled);
        // The form is the connection's context: the actions stop working once it is destroyed.
        connect(item, &QAction::triggered, this, action);
    };
    add("PopupMenuCopy", "zPopup_MW_Copy", selected, [this] { view_->copy(); });
    add("PopupMenuCopyAll", "zPopup_MW_Copy", !view_->document()->isEmpty(), [this] { CopyAll(); });
    add("PopupMenuQuote", "zPopup_MW_Quote", selected, [this] { QuoteSelection(); });
    menu->addSeparator();
    add("PopupMenuPrint", "zPopup_MW_Print", selected, [this] { PrintSelection(); });
    return menu;
}

std::unique_ptr<QMenu> TChatForm::InputMenu()
{
    auto menu = std::make_unique<QMenu>();
    const bool selected = input_->textCursor().hasSelection();
    const bool hasText = !input_->document()->isEmpty();
    auto add = [&](const char* key, const char* picture, bool enabled, auto action) {
        QAction* item = menu->addAction(pictures_.Picture(QString::fromLatin1(picture)), Text(key));
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, action);
    };
    add("PopupMenuAnswers", "zPopup_MW_Answers", false, [] {});
    menu->addSeparator();
    add("PopupMenuCut", "zPopup_MW_Cut", selected, [this] { input_->cut(); });
    add("PopupMenuCopy", "zPopup_MW_Copy", selected, [this] { input_->copy(); });
    add("PopupMenuCopyAll", "zPopup_MW_Copy", hasText, [this] {
        // The same select-all, copy and restore steps as CopyAll, applied to the input box.
        const QTextCursor before = input_->textCursor();
        input_->selectAll();
        input_->copy();
        input_->setTextCursor(before);
    });
    add("PopupMenuPaste", "zPopup_MW_Paste", input_->canPaste(), [this] { input_->paste(); });
    menu->addSeparator();
    // Spelling has no dictionaries yet: both stay off.
    add("PopupMenuSpellWord", "zPopup_MW_SpellWord", false, [] {});
    add("PopupMenuSpellText", "zPopup_MW_SpellText", false, [] {});
    return menu;
}

// --- the tool buttons --------------------------------------------------------------------------

void TChatForm::ButtonClearDialogClick()
{
    window_.ClearConversation();
}

void TChatForm::ButtonCompactWindowClick()
{
    // The compact flag lives in the window object, so it can be kept there; this form only lays
    // itself out from it.
    window_.SetCompact(!window_.Compact());
    ApplyCompact();
}

void TChatForm::ApplyCompact()
{
    const bool compact = window_.Compact();
    // Compact hides both picture panels and widens the conversation and the input by
    // kCompactWidening, 74 pixels, into the room they leave.
    contactPhotoPanel_->setVisible(!compact);
    ownPhotoPanel_->setVisible(!compact);
    const int extra = compact ? kCompactWidening : 0;
    anchors_.SetExtraWidth(view_, extra);
    anchors_.SetExtraWidth(input_, extra);
    // The anchors are laid out again at the current size, so the change shows without a resize.
    anchors_.Apply(size());
}

void TChatForm::UpdateToggleGlyphs()
{
    // Each toggle button keeps its On name for lookup and only swaps its icon between the On and
    // Off pictures.
    Button("zButtonTempSoundOn")
        ->setIcon(pictures_.Picture(window_.TemporarySound() ? QStringLiteral("zButtonTempSoundOn")
                                                             : QStringLiteral("zButtonTempSoundOff")));
    Button("zButtonReportTypeOn")
        ->setIcon(pictures_.Picture(window_.TypingReport() ? QStringLiteral("zButtonReportTypeOn")
                                                           : QStringLiteral("zButtonReportTypeOff")));
    // Spelling shows as on only when both this window's flag and the program's UseOrthographic
    // setting are set.
    const bool spelling = window_.Spelling() && windows_.Settings().UseOrthographic;
    Button("zButtonSpellOn")
        ->setIcon(pictures_.Picture(spelling ? QStringLiteral("zButtonSpellOn") : QStringLiteral("zButtonSpellOff")));
}

void TChatForm::ButtonLink2ResourceClick()
{
    const QWidget* focused = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    TSelectResourceDialog dialog(u' ' + Text("WindowSelectDir"), ResourceRoot(windows_.Settings().PublicResource),
                                 this);
    // The dialog opens 16 pixels right of and below the active window, or this form when no window
    // is active.
    dialog.move(focused->pos() + QPoint(16, 16));
    if (dialog.exec() != QDialog::Accepted) return;
    const QString path = dialog.Chosen();
    // The chosen path goes in as a file URL link; an empty choice inserts nothing.
    if (!path.isEmpty()) input_->InsertLink(QUrl::fromLocalFile(path).toString());
    input_->setFocus();
}

void TChatForm::ButtonSelectSmileClick()
{
    TSmileyPicker picker(windows_.Smileys(), pictures_, this);
    picker.adjustSize();
    // Centred over the form at its top edge and kept off the left edge: at x 100 with the form 422
    // wide, a 300-wide picker goes to 161, and a 700-wide one to 0 rather than -39.
    picker.move(std::max(0, x() + (width() - picker.width()) / 2), y());
    // A picker with nothing to offer is never opened, and a choice of 0 inserts nothing.
    if (picker.Offered() > 0 && picker.exec() == QDialog::Accepted && picker.Chosen() != 0)
        input_->InsertSmiley(picker.Chosen());
    input_->setFocus();
}

void TChatForm::ButtonFileFolderClick()
{
    OpenReceivedFilesFolder(actions_.ReceivedFilesFolder(window_.Uid()), opener_, windows_.Frontend());
}

void TChatForm::OpenLink(const QString& target)
{
    OpenLinkOrWarn(target, windows_.Prefixes(), opener_, windows_.Frontend(), windows_.Texts());
}

void TChatForm::ConvertKeyboardLayout()
{
    const tKeyboardLayouts layouts{windows_.Texts().Text("MessagesWindow", "NativeKeyboardLayout"),
                                   windows_.Texts().Text("MessagesWindow", "AlternativeKeyboardLayout")};
    // Without both layout strings the text is left as it is.
    if (layouts.native.isEmpty() || layouts.alternative.isEmpty()) return;
    // Only plain text is retyped; links and smileys stay as they are.
    struct tRun {
        int position;
        QString text;
        QTextCharFormat format;
    };
    std::vector<tRun> runs;
    QString typed;
    for (QTextBlock block = input_->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Pictures and link fragments are kept out of both the runs and the text that decides
            // the direction.
            if (format.isImageFormat() || format.isAnchor()) continue;
            runs.push_back({fragment.position(), fragment.text(), format});
            typed += fragment.text();
        }
    // One direction is decided for all the typed text together, so mixed text is converted one way
    // only.
    const bool fromNative = TypedInNativeLayout(typed, layouts);
    QTextCursor cursor(input_->document());
    // The edit block makes the whole conversion a single undo step.
    cursor.beginEditBlock();
    for (const tRun& run : runs) {
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + int(run.text.size()), QTextCursor::KeepAnchor);
        // Each run is replaced in place and keeps its own character format.
        cursor.insertText(kestrava::ConvertKeyboardLayout(run.text, layouts, fromNative), run.format);
    }
    cursor.endEditBlock();
    QTextCursor caret = input_->textCursor();
    // The caret ends at the end of its line.
    caret.movePosition(QTextCursor::EndOfLine);
    input_->setTextCursor(caret);
}

}  // namespace kestrava
