#pragma once
#include <QByteArray>

namespace kestrava {

// Texts a peer announces in its Welcome are stored in the contacts file, one
// contact a line: a peer's control bytes (CR, LF, ...) must not break it.

// Name, computer name and workgroup: bytes below 32 become blanks.
QByteArray ArrivalText(QByteArray text);

// The group name is also the key a group is found by, and it is written
// before the header's first comma: besides the blanks, a comma becomes the
// low quotation mark 0x82 and the name is cut as the file cuts it, so that
// the name in memory is the one the file gives back.
QByteArray ArrivalGroupName(QByteArray text);

}  // namespace kestrava
