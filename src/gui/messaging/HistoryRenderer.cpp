#include "messaging/HistoryRenderer.h"

#include "messaging/MessageRender.h"
#include "messaging/PictureProvider.h"
#include "messaging/TextFormats.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace kestrava {

namespace {

// A sink that writes where a cursor stands, so that the viewer can put older
// pages in front of newer ones. A record is drawn once and never changed:
// nothing is remembered of its items.
class tCursorItemSink final : public tItemSink {
public:
    tCursorItemSink(QTextCursor& cursor, tPictureProvider& pictures) : cursor_(cursor), pictures_(pictures) {}

    void AddText(const QString& text, tTextStyle style, bool newParagraph) override
    {
        const QTextCharFormat format = MessageCharFormat(style);
        Open(newParagraph, format);
        cursor_.insertText(text, format);
    }

    void AddLink(const QString& target, bool newParagraph) override
    {
        QTextCharFormat format = MessageCharFormat(tTextStyle::Jump);
        format.setAnchor(true);
        format.setAnchorHref(target);
        Open(newParagraph, format);
        cursor_.insertText(target, format);
    }

    void AddPicture(const QString& name, const QString& hint, bool newParagraph) override
    {
        Open(newParagraph, MessageCharFormat(tTextStyle::NormalText));
        InsertPixmap(QStringLiteral("picture:") + name, pictures_.Picture(name), hint);
    }

    // A record holds a message text only: no status block, and its items are
    // never changed afterwards.
    void AddStatusStrip(int, int) override {}
    void AddSeparator() override {}
    void ReplacePicture(int, const QString&) override {}
    void DeleteLastItem() override {}
    void Clear() override {}
    int ItemCount() const override { return items_; }

private:
    void Open(bool newParagraph, const QTextCharFormat& format)
    {
        ++items_;
        if (newParagraph) cursor_.insertBlock(QTextBlockFormat(), format);
    }

    void InsertPixmap(const QString& resource, const QPixmap& pixmap, const QString& hint)
    {
        // A picture the provider lacks shows its hint (a smiley's code).
        if (pixmap.isNull()) {
            if (!hint.isEmpty()) cursor_.insertText(hint, MessageCharFormat(tTextStyle::NormalText));
            return;
        }
        QTextDocument* document = cursor_.document();
        if (!document->resource(QTextDocument::ImageResource, QUrl(resource)).isValid())
            document->addResource(QTextDocument::ImageResource, QUrl(resource), pixmap.toImage());
        QTextImageFormat image;
        image.setName(resource);
        image.setToolTip(PlainToolTip(hint));
        cursor_.insertImage(image);
    }

    QTextCursor& cursor_;
    tPictureProvider& pictures_;
    int items_ = 0;
};

}  // namespace

THistoryForm::tRenderText MessageRenderer(tPictureProvider& pictures, const tSmileyCodes& smileys)
{
    return [&pictures, &smileys](QTextCursor& cursor, const QByteArray& messageText) {
        tCursorItemSink sink(cursor, pictures);
        RenderMessageText(sink, messageText, smileys);
    };
}

}  // namespace kestrava
