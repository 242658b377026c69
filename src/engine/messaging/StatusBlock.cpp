/*
 * Builds a contact's status block in a view. StatusBlockDue gates the block. AppendStatusBlock
 * adds it and clears the flag, so it shows once per change. AppendDueStatusBlock wraps it with the
 * separator and a closing line.
 */
#include "messaging/StatusBlock.h"

#include "base/Cp1251.h"
#include "contacts/ContactTable.h"
#include "messaging/MessageText.h"

namespace kestrava {

bool StatusBlockDue(const tContact& contact)
{
    return contact.PhrasePending && (!contact.Phrase1.isEmpty() || !contact.Phrase2.isEmpty());
}

bool AppendStatusBlock(tItemSink& view, tContact& contact)
{
    if (!StatusBlockDue(contact)) return false;
    contact.PhrasePending = false;
    tSinkUpdate update(view);
    // The pictures come only with a non-zero first extended status. The first phrase's last
    // argument is true only when there is no strip before it.
    const bool strip = contact.xStatus1 != 0;
    if (strip) view.AddStatusStrip(contact.xStatus1, contact.xStatus2);
    // A blank follows the first phrase so that the two phrases do not run together.
    view.AddText(FromCp1251(StripControlBytes(contact.Phrase1)) + u' ', tTextStyle::Heading4Phrase1, !strip);
    view.AddText(FromCp1251(StripControlBytes(contact.Phrase2)), tTextStyle::Heading4Phrase2, false);
    return true;
}

void AppendStatusSeparator(tItemSink& view)
{
    tSinkUpdate update(view);
    view.DeleteLastItem();
    view.AddSeparator();
}

bool AppendDueStatusBlock(tItemSink& view, tContact& contact)
{
    // The check must come first, because AppendStatusSeparator always deletes the view's last
    // item, even when no block follows.
    if (!StatusBlockDue(contact)) return false;
    tSinkUpdate update(view);
    AppendStatusSeparator(view);
    AppendStatusBlock(view, contact);
    view.AddText(QString(), tTextStyle::CRLF, true);
    return true;
}

}  // namespace kestrava
