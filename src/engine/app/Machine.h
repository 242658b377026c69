#pragma once
#include <QByteArray>

namespace kestrava {

// The workstation's short host name in lower case, at most 255 characters,
// empty when it cannot be read.
QByteArray ComputerName();
// The workgroup or domain the workstation belongs to: the Samba workgroup
// when one is configured, else the DNS domain, else "WORKGROUP".
QByteArray LanGroupName();

// The "workgroup" of the [global] section of a Samba configuration text, in
// upper case as Samba uses it; empty when there is none.
QByteArray SambaWorkgroup(const QByteArray& smbConf);

}  // namespace kestrava
