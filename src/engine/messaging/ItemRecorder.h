#pragma once
#include "messaging/ItemSink.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrava {

// A view without a screen: keeps the items as they come, for the headless
// peer's "view" command and for tests.
class tItemRecorder final : public tItemSink {
public:
    struct tItem {
        enum tKind { Text, Link, Picture, StatusStrip, Separator };
        tKind kind;
        QString text;  // text, link target, picture name
        QString hint;
        tTextStyle style = tTextStyle::NormalText;
        bool newParagraph = false;
        int picture1 = 0, picture2 = 0;
    };

    void AddText(const QString& text, tTextStyle style, bool newParagraph) override;
    void AddLink(const QString& target, bool newParagraph) override;
    void AddPicture(const QString& name, const QString& hint, bool newParagraph) override;
    void AddStatusStrip(int picture1, int picture2) override;
    void AddSeparator() override;
    void ReplacePicture(int item, const QString& name) override;
    void DeleteLastItem() override;
    void Clear() override;
    int ItemCount() const override { return int(items_.size()); }
    void BeginUpdate() override
    {
        if (depth_++ == 0) ++updates_;
    }
    void EndUpdate() override { --depth_; }

    const std::vector<tItem>& Items() const { return items_; }
    // How many outermost updates were begun.
    int Updates() const { return updates_; }

    // One line per item, for printing: "text STYLE new|cont TEXT",
    // "link new|cont TARGET", "picture new|cont NAME [HINT]",
    // "strip new P1 P2", "separator new"; texts escaped as ConsoleEscape
    // does, so that a peer's text never breaks the line.
    QStringList Lines() const;
    // The paragraphs as plain text: links and texts as shown, pictures as
    // "[NAME]", the separator as "----".
    QString PlainText() const;

private:
    std::vector<tItem> items_;
    int updates_ = 0;
    int depth_ = 0;
};

}  // namespace kestrava
