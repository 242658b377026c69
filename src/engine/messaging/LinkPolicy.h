#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kestrava {

// What the policy needs to know of a local file before opening it.
struct tFileFacts {
    bool exists = false;
    bool folder = false;
    bool regular = false;     // a plain file, not a device, pipe or socket
    bool executable = false;  // has an execute permission
    bool shebang = false;     // starts with "#!"
};
using tFileProbe = std::function<tFileFacts(const QString& path)>;

// Looks at the file system (reads two bytes of a plain file).
tFileFacts ProbeFile(const QString& path);

// Opens a URL with the desktop's handler; false when there is none.
class tLinkOpener {
public:
    virtual ~tLinkOpener() = default;
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The one decision on what clicking a link in a conversation does. A link
// is peer text, so only what is harmless to open is opened:
//   http, https, ftp, mailto, smb and the schemes of the prefix file open
//   as they are; "x@y.z" opens as mailto, "www." as http, "\\server\share"
//   as smb;
//   a file link (local, or "file://\\server\share") to a folder or a plain
//   file opens it; to a program, a script, a ".desktop" file or anything
//   that is not a plain file, it opens the folder that holds it instead;
//   everything else is refused.
// An invalid URL means refused.
QUrl LinkUrl(const QString& target, const QStringList& extraSchemes, const tFileProbe& probe = ProbeFile);

// Decides and opens; false when the link is refused or the desktop could not
// open it, and the window shows its wrong-link message.
bool OpenLink(const QString& target, const QStringList& extraSchemes, tLinkOpener& opener,
              const tFileProbe& probe = ProbeFile);

}  // namespace kestrava
