#pragma once
#include <QByteArray>

namespace kestrava {

// The workstation's name in lower case, empty when it cannot be read.
QByteArray ComputerName();
// The workgroup or domain the workstation belongs to: the Samba workgroup
// when one is configured, else the DNS domain, else "WORKGROUP".
QByteArray LanGroupName();

}  // namespace kestrava
