#include "app/Machine.h"

#include <QFile>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace kestrava {

QByteArray ComputerName()
{
    return QSysInfo::machineHostName().toLower().toLatin1();
}

QByteArray LanGroupName()
{
    QFile smb(QStringLiteral("/etc/samba/smb.conf"));
    if (smb.open(QIODevice::ReadOnly)) {
        static const QRegularExpression workgroup(QStringLiteral("^\\s*workgroup\\s*=\\s*(\\S+)"),
                                                  QRegularExpression::CaseInsensitiveOption |
                                                      QRegularExpression::MultilineOption);
        const auto match = workgroup.match(QString::fromLatin1(smb.readAll()));
        if (match.hasMatch()) return match.captured(1).toUpper().toLatin1();
    }
    const QString domain = QHostInfo::localDomainName();
    if (!domain.isEmpty()) return domain.toLatin1();
    return "WORKGROUP";
}

}  // namespace kestrava
