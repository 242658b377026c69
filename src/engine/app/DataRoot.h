#pragma once
#include <QString>
#include <optional>
#include <stdexcept>

namespace kestrava {

// No machine-wide data folder could be found; the step that asked stops and
// start-up shows the text.
class tDataRootError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What decides the data root, read from the environment by default and
// given explicitly by tests.
struct tDataRootSources {
    std::optional<QString> kestravaData;  // $KESTRAVA_DATA, when set
    QString systemRoot = QStringLiteral("/var/lib/kestrava");
    std::optional<QString> xdgDataHome;  // $XDG_DATA_HOME, when set
    QString home;                        // $HOME, else the account's home

    static tDataRootSources FromEnvironment();
};

// The workstation's data root, with a trailing separator: $KESTRAVA_DATA when
// set; else the system root when it exists and this user may write in it;
// else "kestrava" in the user's data home ($XDG_DATA_HOME, when absolute,
// else ~/.local/share). The root is already the program's own folder, so it
// is the data folder itself (see tFolders::ForWorkstation). A relative
// $KESTRAVA_DATA is made absolute at once, because the current directory
// changes to the program folder later. Throws tDataRootError when no root
// can be found or the chosen one is blank.
QString CommonDataRoot(const tDataRootSources& sources);
QString CommonDataRoot();

}  // namespace kestrava
