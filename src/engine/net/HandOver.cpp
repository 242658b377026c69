// The main thread's half of the receive path: the allow-list, the dispatch,
// and the refreshes the handlers asked for.
#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "app/Settings.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "net/Dispatcher.h"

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

bool tDispatcher::HandOver(const QByteArray& payload, const QByteArray& address)
{
    tRefresh refresh;
    try {
        refresh = CriticalParser(payload, address);
    } catch (...) {
        errorLog_.ErrorLog(17);
        return false;
    }
    if (refresh.list) {
        try {
            // Merged with the other requests of this event-loop turn.
            if (refresh.repaintOnly)
                contacts_.List().RequestRepaint();
            else
                contacts_.List().RequestRebuild();
        } catch (...) {
            errorLog_.ErrorLog(18);
            return false;
        }
    }
    if (refresh.window != 0) windowToRefresh_ = refresh.window;
    if (windowToRefresh_ != 0) {
        try {
            if (contacts_.FindContactByUid(windowToRefresh_) >= 0) frontend_.RefreshMessageWindow(windowToRefresh_);
            windowToRefresh_ = 0;
        } catch (...) {
            errorLog_.ErrorLog(20);
        }
    }
    return true;
}

}  // namespace kestrava
