#pragma once
#include <QObject>
#include <QString>
#include <functional>

namespace kestrava {

class tFileTransfers;

// The file-transfer commands of the headless workstation, one per line, and
// the events of the transfers, one per line, each led by a word. Names are
// UTF-8 on the console. Scripts rely on this format; it only grows.
//
//   offer UID PATH|PATH...   offers the files to the contact
//   accept [sub|nosub]       takes the offered files; the word answers the
//                            dated sub-folder question when it is asked
//   cancel-receive           ends the reception (FileAbort while it runs)
//   cancel-send              ends the sending (FileStopped while it runs)
//   transfers                transfer send UID STATE PERCENT COUNT TOTAL
//                            transfer receive UID STATE PERCENT DONE/COUNT RECEIVED/TOTAL FOLDER
//                            end
//
// Events: file-offer UID COUNT TOTAL NAME, send-state UID STATE,
// receive-state UID STATE, progress send|receive UID PERCENT (on change),
// file-received UID SIZE CRC ok|bad PATH, file-refused ADDRESS REASON,
// open-folder PATH. STATE is waiting, sending, receiving, error, aborted,
// cancelled, completed or stopped.
class tFileConsole : public QObject {
    Q_OBJECT

public:
    using tPrint = std::function<void(const QString& line)>;

    tFileConsole(tFileTransfers& files, tPrint print, QObject* parent = nullptr);
    // Runs the line when its verb is one of the commands above.
    bool Command(const QString& line);

private:
    void Transfers();

    tFileTransfers& files_;
    tPrint print_;
};

}  // namespace kestrava
