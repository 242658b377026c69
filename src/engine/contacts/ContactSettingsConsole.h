#pragma once
#include <QString>
#include <functional>

namespace kestrava {

class tContactSettingsFile;

// The per-contact settings command of the headless workstation:
//
//   prs UID                  prs UID KEY=VALUE, one line per key in file order, then end
//   prs UID KEY=VALUE ...    stores them      -> prs UID saved|unchanged|failed
//
// A value runs up to the next word holding "=", so paths may hold blanks.
// Switches are 0 or 1; paths are UTF-8 on the console and refused when
// Windows-1251 cannot keep them. Nothing is stored when one value is refused.
class tContactSettingsConsole {
public:
    using tPrint = std::function<void(const QString& line)>;

    tContactSettingsConsole(tContactSettingsFile& file, tPrint print) : file_(file), print_(std::move(print)) {}

    // Runs the line when its verb is "prs".
    bool Command(const QString& line);

private:
    tContactSettingsFile& file_;
    tPrint print_;
};

}  // namespace kestrava
