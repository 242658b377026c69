#pragma once
#include "messaging/ItemSink.h"

#include <QBrush>
#include <QString>
#include <QTextCursor>
#include <vector>

class QTextDocument;
class QTextCharFormat;

namespace kestrava {

// The items of a conversation written into a text document with plain
// inserts and formats only, so that no peer text is ever read as markup.
// Each item remembers where it starts, for the delivery marks and for
// taking back the last spacing line.
class tDocumentItemSink final : public tItemSink {
public:
    // Registers pictures for the document and answers the resource name the
    // document draws them from.
    class tPictures {
    public:
        virtual ~tPictures() = default;
        virtual QString PictureResource(const QString& name) = 0;
        virtual QString StripResource(int picture1, int picture2) = 0;
    };

    tDocumentItemSink(QTextDocument& document, tPictures& pictures);

    void AddText(const QString& text, tTextStyle style, bool newParagraph) override;
    void AddLink(const QString& target, bool newParagraph) override;
    void AddPicture(const QString& name, const QString& hint, bool newParagraph) override;
    void AddStatusStrip(int picture1, int picture2) override;
    void AddSeparator() override;
    void ReplacePicture(int item, const QString& name) override;
    void DeleteLastItem() override;
    void Clear() override;
    int ItemCount() const override { return int(items_.size()); }
    void BeginUpdate() override;
    void EndUpdate() override;

    // The target of the link at a document position; empty where there is
    // none. Links all share one format, so that a line of thousands of them
    // lays out as one run; the target is found by position.
    QString LinkTargetAt(int position) const;
    // The document position where an item starts; -1 for no such item.
    int ItemPosition(int item) const;
    // The tiled picture behind the text; it scrolls with the text and stays
    // after Clear.
    void SetBackground(const QBrush& brush);

private:
    enum class tKind { Text, Link, Picture, Separator };
    struct tItem {
        int position;
        bool newParagraph;
        tKind kind;
    };
    struct tLink {
        int position;
        int length;
        QString target;
    };
    // Moves to the end and opens the item's paragraph when it starts one.
    void Start(bool newParagraph, const QTextCharFormat& format, tKind kind);
    void InsertImage(const QString& resource, const QString& hint, bool newParagraph);
    // What the document keeps across Clear: direction and background.
    void Prepare();

    QTextDocument& document_;
    tPictures& pictures_;
    QTextCursor cursor_;
    std::vector<tItem> items_;
    std::vector<tLink> links_;     // in document order
    bool forceParagraph_ = false;  // nothing continues the separator's line
    int updates_ = 0;
    QBrush background_;
};

}  // namespace kestrava
