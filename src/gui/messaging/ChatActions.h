#pragma once
#include <QString>
#include <cstdint>

class QWidget;

namespace kestrava {

// What a message window asks of the windows of other features. Each call
// names the contact by UID; the window it comes from is the parent for a
// modal window.
class tChatActions {
public:
    virtual ~tChatActions() = default;

    virtual void AboutContact(int32_t /*uid*/, QWidget* /*from*/) {}
    virtual void ContactShare(int32_t /*uid*/, QWidget* /*from*/) {}
    virtual void StoredAnswers(int32_t /*uid*/, QWidget* /*from*/) {}
    virtual void ContactHistory(int32_t /*uid*/, QWidget* /*from*/) {}
    virtual void AdjustContact(int32_t /*uid*/, QWidget* /*from*/) {}
    // Files chosen by the user offered to the contact.
    virtual void SendFiles(int32_t /*uid*/, QWidget* /*from*/) {}
    // The folder of the files received from the contact; empty when there
    // is none yet.
    virtual QString ReceivedFilesFolder(int32_t /*uid*/) { return {}; }
};

}  // namespace kestrava
