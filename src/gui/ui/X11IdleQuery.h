#pragma once
#include <cstdint>
#include <memory>
#include <optional>

struct _XDisplay;

namespace kestrava {

// The X server's screen-saver extension, asked for the time since the last
// input on the display the program shows its windows on. Kept in a file of
// its own so that the X11 headers' macros (KeyPress, None, Status...) never
// meet Qt code.
class tX11IdleQuery {
public:
    // Null unless the Qt platform is xcb and the server answers the query.
    static std::unique_ptr<tX11IdleQuery> Open();
    ~tX11IdleQuery();
    tX11IdleQuery(const tX11IdleQuery&) = delete;
    tX11IdleQuery& operator=(const tX11IdleQuery&) = delete;

    // Milliseconds since the last input; empty when the server stops answering.
    std::optional<uint64_t> IdleMs();

private:
    tX11IdleQuery(_XDisplay* display, bool owned) : display_(display), owned_(owned) {}

    _XDisplay* display_;
    bool owned_;  // opened here rather than borrowed from Qt
};

}  // namespace kestrava
