#pragma once
#include "messaging/ItemSink.h"

namespace kestrava {

struct tContact;

// A contact's status block is due once after its phrases changed (the
// contact's PhrasePending flag) when at least one phrase is not empty.
bool StatusBlockDue(const tContact& contact);

// Appends the contact's extended-status pictures and phrases when they are
// due, and clears the flag; answers whether anything was appended. The
// phrases are shown without their control characters.
bool AppendStatusBlock(tItemSink& view, tContact& contact);

// Replaces the spacing line that ends the view by the thin orange line that
// sets the status block apart.
void AppendStatusSeparator(tItemSink& view);

// What a conversation shows after a message when the block is due: the
// separator, the block and a spacing line, as one update.
bool AppendDueStatusBlock(tItemSink& view, tContact& contact);

}  // namespace kestrava
