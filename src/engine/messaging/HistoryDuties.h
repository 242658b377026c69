#pragma once

namespace kestrava {

class tContacts;
class tDepartureSequence;
class tHistory;

// Joins the history store to a session: its writer starts (mending the
// user's files first) and writes the queue as records come, what is left is
// written once more at exit, the warning names contacts by their names, and
// a contact dropped from the list takes its history along.
void AttachHistory(tHistory& history, tContacts& contacts, tDepartureSequence& departure);

}  // namespace kestrava
