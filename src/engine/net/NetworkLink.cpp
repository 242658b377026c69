/*
 * Reads this Linux host's network state from getifaddrs, /sys/class/net and /proc/net/route.
 * ReadInterfaceTable builds one row per interface name, AnyLinkUp judges those rows, and
 * DetectOwnAddress picks the IPv4 address to present. None of them keeps state between calls.
 */
#include "net/NetworkLink.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <map>

namespace kestrava {

namespace {

QByteArray ReadSysFile(const QByteArray& interface, const char* item)
{
    QFile file(QStringLiteral("/sys/class/net/%1/%2").arg(QString::fromLatin1(interface), QLatin1String(item)));
    // A missing or unreadable file answers empty, so the type becomes 0 and the operstate matches
    // neither "up" nor "unknown".
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().trimmed();
}

}  // namespace

std::optional<std::vector<tInterfaceRow>> ReadInterfaceTable()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::map<QByteArray, tInterfaceRow> rows;
    // getifaddrs lists an interface once per address, so entries are merged by name and their
    // flags ORed together.
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        const QByteArray name(entry->ifa_name);
        tInterfaceRow& row = rows[name];
        row.name = name;
        row.adminUp = row.adminUp || (entry->ifa_flags & IFF_UP);
        row.running = row.running || (entry->ifa_flags & IFF_RUNNING);
    }
    ::freeifaddrs(list);
    std::vector<tInterfaceRow> table;
    for (auto& [name, row] : rows) {
        // Empty or non-numeric text converts to 0, which matches none of the wired kinds AnyLinkUp
        // accepts.
        row.hardwareType = ReadSysFile(name, "type").toInt();
        row.operState = ReadSysFile(name, "operstate");
        row.wireless = QDir(QStringLiteral("/sys/class/net/%1/wireless").arg(QString::fromLatin1(name))).exists() ||
                       QDir(QStringLiteral("/sys/class/net/%1/phy80211").arg(QString::fromLatin1(name))).exists();
        table.push_back(row);
    }
    return table;
}

bool AnyLinkUp(const std::vector<tInterfaceRow>& rows)
{
    for (const tInterfaceRow& row : rows) {
        if (row.hardwareType == ARPHRD_LOOPBACK || row.wireless || !row.adminUp) continue;
        switch (row.hardwareType) {
            case ARPHRD_ETHER:
            case ARPHRD_IEEE802_TR:
            case ARPHRD_FDDI:
            case ARPHRD_PPP:
            case ARPHRD_SLIP:
            case ARPHRD_NONE:  // tunnels and the like: "other"
                break;
            default:
                continue;
        }
        // "unknown" is what many drivers report while carrying traffic.
        if (row.operState == "up" || (row.operState == "unknown" && row.running)) return true;
    }
    return false;
}

namespace {

bool Usable(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback();
}

QByteArray DefaultRouteInterface()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly)) return {};
    // In /proc/net/route the second column is the destination in hex, and an all-zero destination
    // is the default route; the first column names its interface.
    routes.readLine();  // header
    while (!routes.atEnd()) {
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        if (fields.size() > 1 && fields[1] == "00000000") return fields[0];
    }
    return {};
}

}  // namespace

QByteArray DetectOwnAddress()
{
    for (const QHostAddress& address : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
        if (Usable(address)) return address.toString().toLatin1();
    const QByteArray routeInterface = DefaultRouteInterface();
    const auto interfaces = QNetworkInterface::allInterfaces();
    // The first pass looks only at the default-route interface and the second at every interface.
    // When the route file gave nothing, the first pass matches none and the second decides.
    for (const bool routeOnly : {true, false}) {
        for (const QNetworkInterface& interface : interfaces) {
            if (routeOnly && interface.name().toLatin1() != routeInterface) continue;
            if (!(interface.flags() & QNetworkInterface::IsUp)) continue;
            for (const QNetworkAddressEntry& entry : interface.addressEntries())
                if (Usable(entry.ip())) return entry.ip().toString().toLatin1();
        }
    }
    return {};
}

}  // namespace kestrava
