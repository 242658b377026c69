#pragma once
#include "messaging/Anchors.h"
#include "messaging/WindowView.h"

#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QToolButton;

namespace kestrava {

class TActionPanel;
class TConversationView;
class TMessageInput;
class tAnimationPool;
class tChatActions;
class tLinkOpener;
class tMessageWindows;
class tPictureProvider;
class tWindow4Contact;
struct tButtonSettings;

// The message window of one contact: the conversation above the input box,
// the tool buttons, both pictures and the bottom panel with Send and Close.
// It only shows what tWindow4Contact keeps and hands the user's actions to
// it. Built in code at its design size of 422 x 351; closing only hides it.
class TChatForm : public QWidget, public tWindowView {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{422, 351};
    static constexpr int kCompactWidening = 74;

    TChatForm(tWindow4Contact& window, tMessageWindows& windows, tPictureProvider& pictures, tAnimationPool* animations,
              tChatActions& actions, tLinkOpener& opener, const tButtonSettings& buttons, QWidget* parent = nullptr);
    ~TChatForm() override;

    // tWindowView
    tItemSink& Conversation() override;
    void ScrollToEnd() override;
    bool IsShown() const override { return isVisible(); }
    bool IsMinimized() const override { return isMinimized(); }
    void Present(bool restore) override;
    void Conceal() override { hide(); }
    void SetMinimized(bool minimized) override;
    void SetOnTop(bool on) override;
    void ShowTypingFrame(const QString& text, const std::vector<bool>& white) override;
    void FlashTaskbar() override;
    void SetTrayIcon(tTrayAction action, int icon, const QString& tip) override;
    void Refresh() override { ActivationRefresh(); }
    void StorePlace(tWindowPlace& place) const override;

    // The controls, for tests and for the windows that place themselves
    // relative to this one.
    TConversationView& View() const { return *view_; }
    TMessageInput& Input() const { return *input_; }
    TActionPanel& ActionPanel() const { return *actionPanel_; }
    QLabel& NickPanel() const { return *nickPanel_; }
    QLabel& Counter() const { return *counter_; }
    QLabel& ContactPhoto() const { return *contactPhoto_; }
    QLabel& OwnPhoto() const { return *ownPhoto_; }
    QPushButton& SendButton() const { return *send_; }
    QPushButton& CloseButton() const { return *close_; }
    QToolButton* Button(const char* picture) const;
    // The two context menus as they would open now.
    std::unique_ptr<QMenu> ConversationMenu();
    std::unique_ptr<QMenu> InputMenu();

    // The button and menu actions.
    void SendTypedMessage(bool sentWithKeyboard);
    void ButtonQuotationClick();
    void QuoteSelection();
    void CopyAll();
    void PrintSelection();
    void ButtonCompactWindowClick();
    void ButtonClearDialogClick();
    void ButtonLink2ResourceClick();
    void ButtonSelectSmileClick();
    void ButtonFileFolderClick();
    void OpenLink(const QString& target);
    void ConvertKeyboardLayout();
    void ActivationRefresh();
    void FitNickPanel();
    // The own picture this contact now sees; empty: the program's icon.
    void ShowOwnPicture(const QString& file) { LoadPicture(*ownPhoto_, file); }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* ToolButton(QWidget* parent, const char* picture, const char* hintKey);
    QString Text(const char* key, const QString& fallback = {}) const;
    void ApplyCompact();
    void UpdateToggleGlyphs();
    void AppendToInput(const QString& text);
    void LoadPicture(QLabel& label, const QString& file);

    tWindow4Contact& window_;
    tMessageWindows& windows_;
    tPictureProvider& pictures_;
    tChatActions& actions_;
    tLinkOpener& opener_;
    const tButtonSettings& buttons_;
    tAnchors anchors_;
    tAnchors panelAnchors_;

    QLabel* nickPanel_;
    TActionPanel* actionPanel_;
    TConversationView* view_;
    QFrame* contactPhotoPanel_;
    QLabel* contactPhoto_;
    QLabel* counter_;
    TMessageInput* input_;
    QFrame* ownPhotoPanel_;
    QLabel* ownPhoto_;
    QFrame* bottomPanel_;
    QPushButton* close_;
    QPushButton* send_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace kestrava
