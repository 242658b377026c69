#pragma once
#include <QString>
#include <cstdint>

namespace kestrava {

// The nine text styles of every conversation view, addressed by index (see
// MessageTextStyles.h for their look).
enum class tTextStyle : uint8_t {
    NormalText = 0,
    Heading4Me = 1,
    Heading4Contact = 2,
    Time4Chat = 3,
    Jump = 4,
    CRLF = 5,
    Heading4Service = 6,
    Heading4Phrase1 = 7,
    Heading4Phrase2 = 8,
};
inline constexpr int kTextStyleCount = 9;

// A conversation view as the engine draws into it: a sequence of items, each
// continuing the current paragraph or starting a new one. The message window
// implements it on a text document, the headless peer by recording and
// printing. Texts arrive stripped of control characters; a sink shows them
// literally, never as markup.
class tItemSink {
public:
    virtual ~tItemSink() = default;

    virtual void AddText(const QString& text, tTextStyle style, bool newParagraph) = 0;
    // A link in style Jump whose shown text is also its target.
    virtual void AddLink(const QString& target, bool newParagraph) = 0;
    // A picture the program knows by name: theme pictures ("z..."), smileys
    // (their SmileyNumber in decimal). The hint is shown on hovering.
    virtual void AddPicture(const QString& name, const QString& hint, bool newParagraph) = 0;
    // The strip of one or two extended-status pictures; starts a paragraph.
    virtual void AddStatusStrip(int picture1, int picture2) = 0;
    // A thin orange line of its own paragraph.
    virtual void AddSeparator() = 0;
    // Swaps the picture of a picture item, keeping everything else.
    virtual void ReplacePicture(int item, const QString& name) = 0;
    virtual void DeleteLastItem() = 0;
    virtual void Clear() = 0;
    virtual int ItemCount() const = 0;

    // Appends between these two are one change of the view, laid out once.
    // They nest.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

class tSinkUpdate {
public:
    explicit tSinkUpdate(tItemSink& sink) : sink_(sink) { sink_.BeginUpdate(); }
    ~tSinkUpdate() { sink_.EndUpdate(); }
    tSinkUpdate(const tSinkUpdate&) = delete;
    tSinkUpdate& operator=(const tSinkUpdate&) = delete;

private:
    tItemSink& sink_;
};

}  // namespace kestrava
