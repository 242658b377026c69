/*
 * Turns a clicked link into an open request through the link policy, falling back to the
 * language's WrongLink information dialog when the policy refuses, and opens a received-files
 * folder in the desktop file manager or reports that there is none.
 */
#include "messaging/LinkOpening.h"

#include "app/Frontend.h"
#include "app/Language.h"
#include "messaging/LinkPolicy.h"

#include <QFileInfo>

namespace kestrava {

void ShowWrongLink(tFrontend& frontend, const tLanguageTexts& texts)
{
    frontend.MessageDialog(texts.Text("Warning", "WrongLink"), tDialogKind::Information, mbOK);
}

bool OpenLinkOrWarn(const QString& target, const tUrlPrefixes& prefixes, tLinkOpener& opener, tFrontend& frontend,
                    const tLanguageTexts& texts)
{
    if (OpenLink(target, PrefixSchemes(prefixes), opener)) return true;
    ShowWrongLink(frontend, texts);
    return false;
}

void OpenReceivedFilesFolder(const QString& folder, tLinkOpener& opener, tFrontend& frontend)
{
    // An empty setting and a path that is not an existing folder both end in the same fixed
    // message, and nothing is opened.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        frontend.MessageDialog(QStringLiteral("Нет папки с принятыми файлами!"), tDialogKind::Information, mbOK);
        return;
    }
    opener.OpenUrl(QUrl::fromLocalFile(folder));
}

}  // namespace kestrava
