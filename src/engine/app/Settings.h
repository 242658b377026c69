#pragma once
#include "app/Statuses.h"

#include <QString>
#include <cstdint>

namespace kestrava {

// How a window with new content comes up; stored by name.
enum class tShowArrivedMessage : uint8_t { smOverAll, smOnTaskBar, smOneInTray, smAllInTray, smAllUnFlash };

// The user's settings in memory, from login to departure. Field names are the
// keys of the settings file; the defaults are those a missing key gives.
// Widths follow the file: a byte or word setting keeps only its low part.
struct tSettings {
    // [Startup]
    uint8_t Delay = 0;

    // [MainForm]
    int32_t Top = 115, Left = 403, Width = 187, Height = 403;
    bool Visible = true;
    QString LanguageFile = QStringLiteral("Russian.ini");
    uint8_t IdleForAway = 10;
    uint8_t IdleForNA = 30;
    bool AnimationTrayMenu = true;
    uint8_t ReStart = 5;
    bool UseOrthographic = true;
    bool ShowAnecdote = true;
    int32_t BeforeBirthday = 2;
    QString GlobalAltFilesFolder;
    bool ForceCloseDown = false;

    // [ContactList]
    bool RoundedContactList = true, RoundedMW = true, RoundedOther = true;
    int32_t FontSize = 8;
    bool FrontIn = false;
    bool CompactMode = false;
    QString Background;
    int32_t AutoHideInMinutes = 0;
    bool ScreenSnap = true;
    bool ShowOfflineUsers = true;
    bool ShowGroups = true;
    bool SoundOn = true;
    bool NoSoundIfNotOnline = false;
    bool ShowSelf = false;
    uint8_t AutoDeleteAfterDays = 30;
    bool ShowPopupAbout = true;

    // [Statuses]
    tStatusesOnline StatusOnline = tStatusesOnline::Online;
    tStatusesOnline OldStatusOnline = tStatusesOnline::Online;
    uint8_t xStatus1 = 0, xStatus2 = 0;
    QString Phrase1, Phrase2;
    bool DisablePhrase = false, DisablePicture = false;
    tStatusesOnline CurrentStatusOnPass = tStatusesOnline::NotAvailable;
    bool HasResponseWithStatus = false;
    QString ResponseWithStatus1, ResponseWithStatus2;  // stored Base64-encoded
    QString ResponseWithStatus3, ResponseWithStatus4;  // stored plain, no behaviour

    // [MessagesWindow]
    tShowArrivedMessage ShowArrivedMessage = tShowArrivedMessage::smOnTaskBar;
    uint8_t SendWithKey = 0;
    bool ShowNotice = true;

    // [Sounds]
    uint16_t SoundsSwitcher_Bits = 621;
    QString Sound[11] = {{},
                         QStringLiteral(".\\Sounds\\message.wav"),
                         {},
                         QStringLiteral(".\\Sounds\\in.wav"),
                         QStringLiteral(".\\Sounds\\out.wav"),
                         {},
                         QStringLiteral(".\\Sounds\\birthday.wav"),
                         QStringLiteral(".\\Sounds\\service.wav"),
                         {},
                         {},
                         QStringLiteral(".\\Sounds\\anecdote.wav")};  // Sound1..Sound10

    // [History]
    uint8_t ShowLastRecords = 4;

    // [Net]
    QString PublicResource = QStringLiteral("\\\\server\\public");
    bool AutoScan = true;
    QString StartIP, FinishIP;
    uint16_t PingTime = 1000;
    int32_t ReScan = 3;
    uint8_t HalfOpenLimit = 10;
    bool CheckDisconnect = false;
    QString SysAdmin;
    QString AllowedIPs;  // one address per line
    bool AutoCheckUpdating = false;
    QString LastCheckedUpdate;
    bool AllowInternet = false;

    // [AboutUser]
    QString UserNick;
    int32_t UserBirthday = 0;  // packed date and time
    QString UserAppointment, UserPhone;

    // Derived at reading: the program starts locked (StatusOnline was Locked).
    bool StartLocked = false;
};

}  // namespace kestrava
