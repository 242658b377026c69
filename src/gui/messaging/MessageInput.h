#pragma once
#include "messaging/MessageCompose.h"

#include <QHash>
#include <QPixmap>
#include <QTextEdit>
#include <vector>

namespace kestrava {

class tPictureProvider;

// The input box of the message windows: pastes plain text only (without
// control characters), takes no dragged data, holds text, links and smiley
// pictures, and asks for sending on the configured key.
class TMessageInput : public QTextEdit {
    Q_OBJECT

public:
    explicit TMessageInput(tPictureProvider& pictures, QWidget* parent = nullptr);

    // 0: Ctrl+Enter sends and Enter breaks the line; 1: Enter sends.
    void SetSendWithKey(int mode) { sendWithKey_ = mode; }

    // The items as the composer reads them.
    std::vector<tInputItem> Items() const;

    // At the caret: a blank, the link, a blank, in the style that was current.
    void InsertLink(const QString& target);
    // At the caret, a smiley picture named by its SmileyNumber.
    void InsertSmiley(int number);

    // Only the smileys inserted here; nothing else loads.
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void SendRequested();
    // Ctrl+Backspace: the text was typed in the wrong keyboard layout.
    void ConvertLayoutRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    tPictureProvider& provider_;
    QHash<QString, QPixmap> smileys_;
    int sendWithKey_ = 0;
};

}  // namespace kestrava
