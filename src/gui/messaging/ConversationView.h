#pragma once
#include "messaging/DocumentItemSink.h"

#include <QHash>
#include <QPixmap>
#include <QTextBrowser>

namespace kestrava {

class tAnimationPool;
class tPictureProvider;

// The conversation of a message window, the history viewer and the other
// conversation windows: a read-only view whose document the engine fills
// through Items(). It draws only the pictures the program registered, never
// loads anything a text names, and goes nowhere by itself: a click on a link
// only reports the link's target.
class TConversationView : public QTextBrowser, private tDocumentItemSink::tPictures {
    Q_OBJECT

public:
    // The animation pool may be null: animated pictures then stay still.
    TConversationView(tPictureProvider& pictures, tAnimationPool* animations, QWidget* parent = nullptr);

    tItemSink& Items() { return sink_; }
    const tDocumentItemSink& Document() const { return sink_; }

    // Scrolls to the last line.
    void ScrollToEnd();

    // Only the pictures the program registered; nothing else loads.
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void LinkClicked(const QString& target);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString PictureResource(const QString& name) override;
    QString StripResource(int picture1, int picture2) override;
    void Register(const QString& resource, const QPixmap& pixmap);
    void AnchorClicked(const QUrl& anchor);

    tPictureProvider& provider_;
    tAnimationPool* animations_;
    QHash<QString, QPixmap> registered_;
    tDocumentItemSink sink_;
    int clickedAt_ = -1;  // the character under the mouse while a click is handled
};

}  // namespace kestrava
