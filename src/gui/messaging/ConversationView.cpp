#include "messaging/ConversationView.h"

#include "messaging/AnimationPool.h"
#include "messaging/PictureProvider.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QScrollBar>

namespace kestrava {

namespace {

const QString kPictureScheme = QStringLiteral("picture:");
const QString kStripScheme = QStringLiteral("strip:");

// What stands in for a picture the theme does not have: the item must still
// be there, for the delivery mark that replaces it.
QPixmap EmptyPicture()
{
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return blank;
}

}  // namespace

TConversationView::TConversationView(tPictureProvider& pictures, tAnimationPool* animations, QWidget* parent)
    : QTextBrowser(parent), provider_(pictures), animations_(animations), sink_(*document(), *this)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse |
                            Qt::LinksAccessibleByKeyboard);
    // The scroll bar never comes and goes: its arrival would narrow the view
    // and lay the whole conversation out a second time.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QTextBrowser::anchorClicked, this, &TConversationView::AnchorClicked);
    const QPixmap background = provider_.Picture(QStringLiteral("zwmBackground1"));
    if (!background.isNull()) sink_.SetBackground(QBrush(background));
}

void TConversationView::ScrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QVariant TConversationView::loadResource(int type, const QUrl& name)
{
    // Only what the program put there; a name from anywhere else loads nothing.
    if (type != QTextDocument::ImageResource) return {};
    const auto it = registered_.constFind(name.toString());
    return it == registered_.constEnd() ? QVariant() : QVariant(*it);
}

void TConversationView::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    if (animations_) animations_->SetVisible(this, true);
}

void TConversationView::hideEvent(QHideEvent* event)
{
    QTextBrowser::hideEvent(event);
    if (animations_) animations_->SetVisible(this, false);
}

void TConversationView::Register(const QString& resource, const QPixmap& pixmap)
{
    registered_.insert(resource, pixmap);
    document()->addResource(QTextDocument::ImageResource, QUrl(resource), pixmap);
}

QString TConversationView::PictureResource(const QString& name)
{
    const QString resource = kPictureScheme + name;
    if (registered_.contains(resource)) return resource;
    const QPixmap still = provider_.Picture(name);
    Register(resource, still.isNull() ? EmptyPicture() : still);
    if (!animations_) return resource;
    const QString file = provider_.AnimationFile(name);
    if (file.isEmpty()) return resource;
    if (QMovie* movie = animations_->Attach(name, file, this)) {
        connect(movie, &QMovie::frameChanged, this, [this, resource, movie] {
            // The frames have the picture's size: a repaint is enough.
            Register(resource, movie->currentPixmap());
            viewport()->update();
        });
        if (isVisible()) animations_->SetVisible(this, true);
    }
    return resource;
}

QString TConversationView::StripResource(int picture1, int picture2)
{
    const QString resource = kStripScheme + QString::number(picture1) + u':' + QString::number(picture2);
    if (registered_.contains(resource)) return resource;
    // 16 high; the first picture, a 4-pixel gap, and the second one with a
    // 3-pixel gap after it.
    QPixmap strip(picture2 ? 38 : 19, 16);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.drawPixmap(0, 0, provider_.StatusPicture(picture1));
    if (picture2) painter.drawPixmap(20, 0, provider_.StatusPicture(picture2));
    painter.end();
    Register(resource, strip);
    return resource;
}

void TConversationView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF point = event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    clickedAt_ = document()->documentLayout()->hitTest(point, Qt::ExactHit);
    QTextBrowser::mouseReleaseEvent(event);
    clickedAt_ = -1;
}

void TConversationView::AnchorClicked(const QUrl&)
{
    // A click names the character under the mouse; Enter on a link chosen
    // with Tab has it selected.
    const int position = clickedAt_ >= 0 ? clickedAt_ : textCursor().selectionStart();
    const QString target = sink_.LinkTargetAt(position);
    if (!target.isEmpty()) emit LinkClicked(target);
}

}  // namespace kestrava
