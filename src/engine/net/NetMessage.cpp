/*
 * Maps each protocol command to the name it travels under and back, through one table indexed by
 * the enum's ordinal. The table's order must therefore follow the enum's exactly.
 */
#include "net/NetMessage.h"

#include <array>

namespace kestrava {

namespace {
constexpr std::array<const char*, kNetMessageCount> kNames = {
    "Nothing",      "AreYouActive",  "IamActive",   "Welcome",
    "AboutUser",    "NeedMiniPhoto", "Mini_Photo",  "NeedBigPhotoAndAbout",
    "About",        "TextIsSpam",    "Typing",      "Ok",
    "TextMessage",  "MultiMessage",  "DeleteMe",    "ChangeStatus",
    "ChatInvite",   "ChatEnter",     "ChatExit",    "ChatMessage",
    "ChatAbort",    "GetFilesByNet", "WaitingFile", "FileAbort",
    "TheFile",      "FileOk",        "FileStopped", "FileError",
    "FilePart",     "News",          "Anecdote",    "InetRequest",
    "InetOk",       "Inet404",       "InetDenied",  "InetTraffic",
    "ListOfGroups", "GoodBye"};
}

QByteArray NetMessageName(tNetMessage command)
{
    const auto i = static_cast<size_t>(command);
    // An ordinal past the table, such as a byte cast from the wire, gives an empty name instead of
    // an out-of-range read.
    return i < kNames.size() ? QByteArray(kNames[i]) : QByteArray();
}

std::optional<tNetMessage> NetMessageFromName(const QByteArray& name)
{
    // This is a linear scan where the first case-insensitive match wins, so "textmessage" gives
    // TextMessage, and no match gives nothing.
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name.compare(kNames[i], Qt::CaseInsensitive) == 0) return static_cast<tNetMessage>(i);
    return std::nullopt;
}

}  // namespace kestrava
