#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace kestrava {

// The commands of the peer protocol. The ordinal never travels; the name does.
enum class tNetMessage : uint8_t {
    Nothing,
    AreYouActive,
    IamActive,
    Welcome,
    AboutUser,
    NeedMiniPhoto,
    Mini_Photo,
    NeedBigPhotoAndAbout,
    About,
    TextIsSpam,
    Typing,
    Ok,
    TextMessage,
    MultiMessage,
    DeleteMe,
    ChangeStatus,
    ChatInvite,
    ChatEnter,
    ChatExit,
    ChatMessage,
    ChatAbort,
    GetFilesByNet,
    WaitingFile,
    FileAbort,
    TheFile,
    FileOk,
    FileStopped,
    FileError,
    FilePart,
    News,
    Anecdote,
    InetRequest,
    InetOk,
    Inet404,
    InetDenied,
    InetTraffic,
    ListOfGroups,
    GoodBye,
};

inline constexpr int kNetMessageCount = 38;
// The command byte of an awaited answer whose name was not recognised.
inline constexpr uint8_t kUnknownCommand = 255;

QByteArray NetMessageName(tNetMessage command);
// Case-insensitive, as receivers match names.
std::optional<tNetMessage> NetMessageFromName(const QByteArray& name);

// The special request answered with the plain group list.
inline constexpr char kGetListOfGroups[] = "GetListOfGroups";

}  // namespace kestrava
