// Message texts from peers, rendered, and input boxes composed, on arbitrary
// bytes. Besides not crashing:
// - rendering shows no control character, no empty link and no empty
//   picture, and makes at most one item per byte;
// - finding links loses and adds nothing but the link marks;
// - a composed text is well formed: every link and smiley closed and not
//   empty, and no other byte below 32 than the line break.
#include "base/Cp1251.h"
#include "messaging/ItemRecorder.h"
#include "messaging/LinkEncoding.h"
#include "messaging/MessageCompose.h"
#include "messaging/MessageRender.h"
#include "messaging/MessageText.h"

#include <cstdint>
#include <cstdlib>

using namespace kestrava;

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

bool HasControl(const QString& text)
{
    for (QChar ch : text)
        if (ch.unicode() < 32) return true;
    return false;
}

const tSmileyCodes& Smileys()
{
    static const tSmileyCodes smileys = [] {
        tSmileyCodes s;
        s.Set(101, ":)");
        s.Set(102, "ab");
        s.Set(649, "\x01");  // a code no sound table holds: it must still not break the text
        return s;
    }();
    return smileys;
}

void CheckRendering(const QByteArray& text)
{
    tItemRecorder view;
    RenderMessageText(view, text, Smileys());
    Require(view.ItemCount() <= text.size() + 1);
    for (const tItemRecorder::tItem& item : view.Items()) {
        Require(!HasControl(item.text) && !HasControl(item.hint));
        if (item.kind == tItemRecorder::tItem::Link || item.kind == tItemRecorder::tItem::Picture)
            Require(!item.text.isEmpty());
    }
    (void)QuoteMessageText(text);
}

void CheckLinks(const QByteArray& text)
{
    const QByteArray plain = StripControlBytes(text);
    QByteArray output, prefix;
    const QByteArray rest = EncodeLinks(plain, output, {"http://", "www.", "@"}, prefix);
    QByteArray unmarked = output + rest;
    Require(unmarked.replace(kLinkMark, QByteArray()) == plain);
}

void CheckComposed(const QByteArray& data)
{
    // Items from the data: a byte 10 starts a paragraph, 11 a link, 12 a
    // smiley picture of the next byte's number.
    std::vector<tInputItem> items;
    tInputItem current;
    auto flush = [&] {
        items.push_back(current);
        current = {};
    };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char b = data[i];
        if (b == 10 || b == 11) {
            flush();
            current.newParagraph = b == 10;
            current.style = b == 11 ? tTextStyle::Jump : tTextStyle::NormalText;
        } else if (b == 12 && i + 1 < data.size()) {
            flush();
            items.push_back({tInputItem::Picture, QString::number(100 + static_cast<unsigned char>(data[++i]))});
        } else {
            current.text += FromCp1251(QByteArray(1, b));
        }
    }
    flush();
    for (bool keyboard : {false, true}) {
        const QByteArray text = ComposeMessageText(items, keyboard, {"http://", "@"}, Smileys());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char b = text[i];
            if (b == kLinkMark || b == kSmileyMark) {
                const qsizetype close = text.indexOf(b, i + 1);
                Require(close > i + 1);
                for (qsizetype k = i + 1; k < close; ++k) Require(static_cast<unsigned char>(text[k]) >= 32);
                i = close;
            } else {
                Require(static_cast<unsigned char>(b) >= 32 || b == kLineBreak);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckRendering(bytes);
    CheckLinks(bytes);
    CheckComposed(bytes);
    return 0;
}
