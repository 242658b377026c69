/*
 * Finds the workstation's name and LAN group, both as CP1251 bytes. The group is taken from
 * Samba's configuration first, then from the DNS domain.
 */
#include "app/Machine.h"

#include "base/Cp1251.h"

#include <QFile>
#include <QHostInfo>
#include <QSysInfo>

namespace kestrava {

namespace {

// A configuration file larger than this is not Samba's; reading stops there.
constexpr qint64 kSmbConfLimit = 1 << 20;

}  // namespace

QByteArray ComputerName()
{
    // Only the part before the first dot counts: "ws12.office.lan" gives "ws12".
    QString name = QSysInfo::machineHostName().section(u'.', 0, 0).toLower();
    name.truncate(255);
    return ToCp1251(name);
}

QByteArray SambaWorkgroup(const QByteArray& smbConf)
{
    bool global = true;  // settings before any section header are global
    for (QByteArray line : smbConf.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            // Any other header switches global off until a later [global] header.
            global = line.toLower().startsWith("[global]");
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!global || equals < 0) continue;
        // The key is matched case-insensitively: " Workgroup = lan " yields "LAN".
        if (line.left(equals).trimmed().toLower() == "workgroup") return line.mid(equals + 1).trimmed().toUpper();
    }
    return {};
}

QByteArray LanGroupName()
{
    QFile smb(QStringLiteral("/etc/samba/smb.conf"));
    if (smb.open(QIODevice::ReadOnly)) {
        // A workgroup line beyond the first kSmbConfLimit bytes is not seen.
        const QByteArray workgroup = SambaWorkgroup(smb.read(kSmbConfLimit));
        if (!workgroup.isEmpty()) return workgroup;
    }
    const QString domain = QHostInfo::localDomainName();
    if (!domain.isEmpty()) return ToCp1251(domain);
    return "WORKGROUP";
}

}  // namespace kestrava
