#pragma once
#include "app/Statuses.h"
#include "base/DateTime.h"

#include <QByteArray>
#include <QHash>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

// One contact. Texts are Windows-1251 bytes as they travel and are stored.
struct tContact {
    int32_t UID = 0;  // change only through tContactTable (indexed)
    QByteArray IP;    // change only through tContactTable (indexed)
    QByteArray CompName;
    QByteArray NetGroup;
    int32_t WindowIndex = -1;
    uint8_t GroupIndex = 0;
    int32_t GroupPos = 0;
    QByteArray Nick;
    QByteArray Name;
    tDateTime Birthday = kNoDate;
    QByteArray Phone;
    QByteArray Appointment;
    bool IsMale = false;
    // The pictures' checksums the contact announced: empty until its
    // AboutUser arrived, 0 when it has none.
    std::optional<uint32_t> MiniPhotoCRC, BigPhotoCRC;
    QByteArray Avatar;
    bool InformIn = false, InformOut = false, PlayIn = false, PlayOut = false;
    QByteArray AltSoundIn, AltSoundOut;
    bool BanAnyNotices = false, CheckSpam = false, AutoReceiveFiles = false;
    QByteArray AltFolder4Files;
    bool FilesInSubfolders = false, NoticeAboutNewFile = false, AutoOpenFolder = false, OpenFolderInMinimize = false,
         Blind2PStatus = false;
    uint16_t SeenMinute = 0;
    tDateTime LastSeen = kNoDate;
    uint16_t LineMinute = 0;
    tDateTime OnlineSince = kNoDate;
    int32_t IdleMinutes = 0;
    tDateTime TypingNoticeClosed = kNoDate;
    bool AllowInternet = false;
    QByteArray Phrase1, Phrase2;
    uint8_t xStatus1 = 0, xStatus2 = 0;
    bool PhrasePending = false;
    tStatusesOnline Status = tStatusesOnline::Locked;
    bool Selected = false;
    bool Deleted = false;
};

struct tGroup {
    QByteArray GroupName;  // as contacts announce it, compared exactly
    QByteArray GroupNick;
    bool Expanded = false;
    bool HasUnread = false;
    bool GroupSelected = false;
};

inline constexpr int kMaxGroups = 255;
// Far more contacts than an office has; beyond it a stranger's Welcome is
// refused, so that a peer inventing UIDs cannot grow the table for ever.
inline constexpr int kMaxContacts = 20000;

// The register of every known peer, its groups and the group membership.
// Indices are positions; records are only appended while the program runs,
// so an index stays valid until the table is rebuilt from the contacts file.
//
// The table belongs to the main thread. The address scan's threads never
// touch it: each answered address is handed to the main thread, which stamps
// SeenMinute and moves OffComp to Offline there, so no update can overlap a
// growth or rebuild of the table.
class tContactTable {
public:
    std::vector<tContact> ContactTable;
    std::vector<tGroup> GroupTable;
    std::array<std::vector<int>, kMaxGroups> GroupMatrix;  // members of each group, in order
    std::vector<int> ListRows;                             // contact index, or -1 - group index

    int ContactCount() const { return int(ContactTable.size()); }

    // First match, or -1. Served from an index kept by the mutators below.
    int FindContactByUid(int32_t uid) const;
    int FindContactByAddress(const QByteArray& address) const;
    bool ContactExists(int32_t uid) const { return FindContactByUid(uid) >= 0; }

    // The group a contact announcing groupName joins: found by exact name,
    // else created at the end (one single group when grouping is off, at most
    // kMaxGroups), else the last group. The chosen group is expanded.
    int ChooseGroup(const QByteArray& groupName, bool showGroups, const QByteArray& generalGroupName);
    struct tPlaced {
        int index;
        bool nameChanged;
    };
    // Appends the UID in the group or moves it there, then sets Name and IP.
    tPlaced PlaceContact(int32_t uid, const QByteArray& name, int group, const QByteArray& address);
    tPlaced PlaceContact(int32_t uid, const QByteArray& name, const QByteArray& groupName, const QByteArray& address,
                         bool showGroups, const QByteArray& generalGroupName);
    void MoveContactToGroup(int oldGroup, int newGroup, int contactIndex);
    // Appends a contact record in a group (loading from file, tests).
    int AddContact(const tContact& contact, int group);
    // Room for this many contacts, so that loading a file grows nothing.
    void Reserve(int count);
    void SetAddress(int index, const QByteArray& address);

    // The group a contact is a member of, -1 when none.
    int GroupOf(int contactIndex) const;

    QByteArray DisplayName(int contactIndex) const;
    QByteArray GroupDisplayName(int groupIndex) const;

    void Clear();

private:
    void IndexAddress(int index);
    void ReindexAddress(const QByteArray& address);

    QHash<int32_t, int> byUid_;
    QHash<QByteArray, int> byAddress_;  // the first contact at each address
};

}  // namespace kestrava
