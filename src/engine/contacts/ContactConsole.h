#pragma once
#include "app/Frontend.h"
#include "contacts/ContactList.h"
#include "contacts/ContactsFile.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace kestrava {

// The contact-list commands of the headless workstation, one per line, and
// the events they cause, one per line, each led by a word. Texts are UTF-8 on
// the console. Scripts rely on this format; it only grows.
//
//   save                   writes the contacts file           -> saved PATH
//   reload                 rebuilds the table from the file   -> reloaded CONTACTS GROUPS
//   groups                 group INDEX\tNAME\tNICK\tEXPANDED\tMEMBERS ... end
//   rows                   row N\tgroup\tINDEX\tTEXT | row N\tcontact\tUID\tTEXT ... end
//   rename UID NICK        the contact's nick (empty: cleared)
//   renamegroup INDEX NICK the group's nick (empty: cleared)
//   delete UID             deletes an off-line contact         -> deleted UID, pruned UID
//   collapse INDEX, expand INDEX
//   move UID PLACES        within its group (negative: upwards)
//   movegroup FROM TO      group indices
//   showgroups on|off      switches the grouped and the single list
//   find FIELD KEY         FIELD: name, appointment, phone, ip, netgroup, uid
//                          -> found UID\tNAME\tNICK\tGROUP ... end
//
// Other events: "vanished UID" (a reload did not bring the contact back: its
// window is hidden, its connection closed), "dialog KIND TEXT" (a message
// box, printed by the console's frontend), "error TEXT".
class tContactConsole : public QObject {
    Q_OBJECT

public:
    using tPrint = std::function<void(const QString& line)>;
    using tSendWelcome = std::function<void(const QByteArray& address)>;

    tContactConsole(tContactList& list, tContactsFile& file, tFrontend& frontend, QString programTitle, tPrint print,
                    tSendWelcome sendWelcome, QObject* parent = nullptr);

    // Runs the line when its verb is one of the commands above.
    bool Command(const QString& line);

private:
    void Groups();
    void Rows();
    void Find(const QString& field, const QString& key);
    void Refusal(const QString& text);

    tContactList& list_;
    tContactsFile& file_;
    tFrontend& frontend_;
    QString programTitle_;
    tPrint print_;
    tSendWelcome sendWelcome_;
};

// The "contacts" listing: UID, state, address, name, group, nick and last
// seen ("yyyy-MM-dd HH:mm", "-" for none), separated by tabs.
QStringList ContactsListing(const tContactTable& table);

// The event line of a message box: "dialog warning TEXT", line breaks as
// blanks.
QString DialogEvent(tDialogKind kind, const QString& text);

}  // namespace kestrava
