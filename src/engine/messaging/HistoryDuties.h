#pragma once

namespace kestrava {

class tContacts;
class tDepartureSequence;
class tHistory;
class tSupervisor;

// Joins the history store to a session: the queue is written on every
// supervision tick and once more at exit, the stop warning names contacts by
// their names, and a contact dropped from the list takes its history along.
void AttachHistory(tHistory& history, tContacts& contacts, tSupervisor& supervisor, tDepartureSequence& departure);

}  // namespace kestrava
