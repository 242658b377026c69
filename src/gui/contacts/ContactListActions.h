#pragma once
#include <QPoint>
#include <cstdint>

namespace kestrava {

// What the list asks of the windows of other features. Each call names the
// contact by UID, as it is when the call is made.
class tContactListActions {
public:
    virtual ~tContactListActions() = default;

    // Double click, Enter, or the menu's first item: the message window.
    virtual void OpenContact(int32_t /*uid*/) {}
    virtual void AboutContact(int32_t /*uid*/) {}
    // The per-contact settings; the list's menu offers them too.
    virtual void AdjustContact(int32_t /*uid*/) {}
    virtual void ContactHistory(int32_t /*uid*/) {}
    virtual void DownloadedFiles(int32_t /*uid*/) {}
    virtual void ContactShare(int32_t /*uid*/) {}
    virtual void SendFiles(int32_t /*uid*/) {}
    // A plain click, or a menu opening, closes the contact information pop-up.
    virtual void ClosePopupAbout() {}
};

}  // namespace kestrava
