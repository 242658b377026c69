// The main thread's half of the receive path: the allow-list, the dispatch,
// and the refreshes the handlers asked for.
#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "app/Settings.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "net/Dispatcher.h"

#include <QElapsedTimer>
#include <algorithm>

namespace kestrava {

bool tDispatcher::AddressAllowed(const QByteArray& address) const
{
    if (settings_.AllowedIPs.isEmpty()) return true;
    const QString text = FromCp1251(address);
    for (const QString& line : settings_.AllowedIPs.split(QStringLiteral("\r\n")))
        if (line == text) return true;
    return false;
}

tRefresh tDispatcher::CriticalParser(const QByteArray& payload, const QByteArray& address)
{
    if (!AddressAllowed(address)) return {};
    return DispatchNetMessage(payload, address);
}

size_t tDispatcher::HandOver(std::span<const QByteArray> payloads, const QByteArray& address)
{
    // A slice short enough that the user interface never notices a burst;
    // what does not fit is handed over again.
    constexpr qint64 kSliceNs = 4'000'000;
    QElapsedTimer slice;
    slice.start();
    tRefresh wanted;
    std::vector<int32_t> windows;
    size_t taken = 0;
    while (taken < payloads.size() && (taken == 0 || slice.nsecsElapsed() < kSliceNs)) {
        tRefresh refresh;
        try {
            refresh = CriticalParser(payloads[taken++], address);
        } catch (...) {
            errorLog_.ErrorLog(17);
            continue;
        }
        // One refresh covers every line of the slice; a rebuild covers a repaint.
        if (refresh.list) {
            wanted.repaintOnly = wanted.list ? wanted.repaintOnly && refresh.repaintOnly : refresh.repaintOnly;
            wanted.list = true;
        }
        if (refresh.window != 0 && std::find(windows.begin(), windows.end(), refresh.window) == windows.end())
            windows.push_back(refresh.window);
    }
    Refresh(wanted, windows);
    return taken;
}

void tDispatcher::Refresh(const tRefresh& wanted, const std::vector<int32_t>& windows)
{
    if (wanted.list) {
        try {
            // Merged with the other requests of this event-loop turn.
            if (wanted.repaintOnly)
                contacts_.List().RequestRepaint();
            else
                contacts_.List().RequestRebuild();
        } catch (...) {
            // The lines count as not dispatched: no window is refreshed for them.
            errorLog_.ErrorLog(18);
            return;
        }
    }
    // A window whose refresh failed is tried again after the next lines.
    for (int32_t uid : windows)
        if (std::find(windowsToRefresh_.begin(), windowsToRefresh_.end(), uid) == windowsToRefresh_.end())
            windowsToRefresh_.push_back(uid);
    while (!windowsToRefresh_.empty()) {
        try {
            if (contacts_.FindContactByUid(windowsToRefresh_.front()) >= 0)
                frontend_.RefreshMessageWindow(windowsToRefresh_.front());
        } catch (...) {
            errorLog_.ErrorLog(20);
            return;
        }
        windowsToRefresh_.erase(windowsToRefresh_.begin());
    }
}

}  // namespace kestrava
