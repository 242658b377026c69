/*
 * Replaces control bytes in announced texts with blanks, and passes group names through FileField
 * so the name kept in memory is the one the file gives back.
 */
#include "contacts/ArrivalText.h"

#include "contacts/ContactsFileText.h"

namespace kestrava {

QByteArray ArrivalText(QByteArray text)
{
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) < 32) ch = ' ';
    return text;
}

QByteArray ArrivalGroupName(QByteArray text)
{
    return FileField(std::move(text), false);
}

}  // namespace kestrava
