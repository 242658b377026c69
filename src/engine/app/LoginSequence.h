#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace kestrava {

// The stages that end a login, after the settings and language texts were
// read, in the order they run. Each subsystem adds its steps to the stages
// they belong to.
enum class tLoginStage : uint8_t {
    ApplySettings,  // what the settings just read decide (a locked start)
    StartListener,  // the listener runs before anything can be sent
    ReadContacts,
    ShowMainWindow,
    LoadMessages,
    StartTimers,   // scan timer, login time, supervision timer
    ClearClosing,  // Closing cleared, the connection threads' list emptied
    FirstScan,
    BirthdayCheck,
};

class tLoginSequence {
public:
    // A step that can fail: false ends the login, with the reason in *error.
    using tStep = std::function<bool(QString* error)>;

    void Add(tLoginStage stage, tStep step);
    void Add(tLoginStage stage, std::function<void()> step);
    // Steps of one stage run in the order they were added.
    bool Run(QString* error) const;

private:
    std::map<tLoginStage, std::vector<tStep>> steps_;
};

}  // namespace kestrava
