/*
 * Moves the user's settings between a tSettings value and its INI-style file. A single template
 * walks every key in file order. Three visitors with the same member names give that walk its
 * meaning: tReader fills fields from the file, tWriter writes them back, and tSetter changes the
 * one key it was given from text. Reading starts from fresh defaults and then passes the result
 * through settling functions that repair out-of-range or inconsistent values. Writing works on a
 * trimmed copy and returns whether the file committed. Startup keys and button states are read
 * directly, outside the shared walk.
 */
#include "app/SettingsFile.h"

#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/IniFile.h"
#include "base/IniWriter.h"

#include <algorithm>
#include <array>
#include <optional>

namespace kestrava {

namespace {

// Keys the program reads at login but leaves for others to write.
enum class tAccess { ReadWrite, ReadOnly };

// The array index is the enum value, so this order must follow tShowArrivedMessage exactly.
constexpr std::array<const char*, 5> kArrivedNames = {"smOverAll", "smOnTaskBar", "smOneInTray", "smAllInTray",
                                                      "smAllUnFlash"};

// Every key of the settings file, in file order. The reader and the writer
// walk the same list, so a key cannot be read under one name and written
// under another.
template <class tIo>
void VisitSettings(tIo& io, tSettings& s)
{
    // Section only changes the section used by the calls after it, so keys are placed by their
    // position in this walk. Any visitor must provide Section, Integer, Byte, Word, Bool, Text,
    // Base64Text, Status and Arrived.
    io.Section("Startup");
    io.Byte("Delay", s.Delay);

    io.Section("MainForm");
    io.Integer("Top", s.Top);
    io.Integer("Left", s.Left);
    io.Integer("Width", s.Width);
    io.Integer("Height", s.Height);
    io.Bool("Visible", s.Visible);
    io.Text("LanguageFile", s.LanguageFile);
    io.Byte("IdleForAway", s.IdleForAway);
    io.Byte("IdleForNA", s.IdleForNA);
    io.Bool("AnimationTrayMenu", s.AnimationTrayMenu);
    io.Byte("ReStart", s.ReStart);
    io.Bool("UseOrthographic", s.UseOrthographic);
    io.Bool("ShowAnecdote", s.ShowAnecdote);
    io.Integer("BeforeBirthday", s.BeforeBirthday);
    io.Text("GlobalAltFilesFolder", s.GlobalAltFilesFolder);
    io.Bool("ForceCloseDown", s.ForceCloseDown);

    io.Section("ContactList");
    io.Bool("RoundedContactList", s.RoundedContactList);
    io.Bool("RoundedMW", s.RoundedMW);
    io.Bool("RoundedOther", s.RoundedOther);
    io.Integer("FontSize", s.FontSize);
    io.Bool("FrontIn", s.FrontIn);
    io.Bool("CompactMode", s.CompactMode);
    // A ReadOnly key is read at login but skipped by tWriter. Byte, Word, Base64Text, Status and
    // Arrived take no access argument, so they are always written.
    io.Text("Background", s.Background, tAccess::ReadOnly);
    io.Integer("AutoHideInMinutes", s.AutoHideInMinutes);
    io.Bool("ScreenSnap", s.ScreenSnap);
    io.Bool("ShowOfflineUsers", s.ShowOfflineUsers);
    io.Bool("ShowGroups", s.ShowGroups);
    io.Bool("SoundOn", s.SoundOn);
    io.Bool("NoSoundIfNotOnline", s.NoSoundIfNotOnline);
    io.Bool("ShowSelf", s.ShowSelf, tAccess::ReadOnly);
    io.Byte("AutoDeleteAfterDays", s.AutoDeleteAfterDays);
    io.Bool("ShowPopupAbout", s.ShowPopupAbout);

    io.Section("Statuses");
    // The third argument is what the reader stores for a missing or unknown name; the writer and
    // setter ignore it.
    io.Status("StatusOnline", s.StatusOnline, tStatusesOnline::Online);
    io.Status("OldStatusOnline", s.OldStatusOnline, tStatusesOnline::Online);
    io.Byte("xStatus1", s.xStatus1);
    io.Byte("xStatus2", s.xStatus2);
    io.Text("Phrase1", s.Phrase1);
    io.Text("Phrase2", s.Phrase2);
    io.Bool("DisablePhrase", s.DisablePhrase);
    io.Bool("DisablePicture", s.DisablePicture);
    io.Status("CurrentStatusOnPass", s.CurrentStatusOnPass, tStatusesOnline::NotAvailable);
    io.Bool("HasResponseWithStatus", s.HasResponseWithStatus);
    io.Base64Text("ResponseWithStatus1", s.ResponseWithStatus1);
    io.Base64Text("ResponseWithStatus2", s.ResponseWithStatus2);
    io.Text("ResponseWithStatus3", s.ResponseWithStatus3);
    io.Text("ResponseWithStatus4", s.ResponseWithStatus4);

    io.Section("MessagesWindow");
    io.Arrived("ShowArrivedMessage", s.ShowArrivedMessage);
    io.Byte("SendWithKey", s.SendWithKey);
    io.Bool("ShowNotice", s.ShowNotice);

    io.Section("Sounds");
    io.Word("SoundsSwitcher_Bits", s.SoundsSwitcher_Bits);
    // Only Sound[1] to Sound[10] are visited, under keys Sound1 to Sound10; Sound[0] is never read
    // or written.
    for (int i = 1; i <= 10; ++i) io.Text("Sound" + QByteArray::number(i), s.Sound[i]);

    io.Section("History");
    io.Byte("ShowLastRecords", s.ShowLastRecords);

    io.Section("Net");
    io.Text("PublicResource", s.PublicResource);
    io.Bool("AutoScan", s.AutoScan);
    io.Text("StartIP", s.StartIP);
    io.Text("FinishIP", s.FinishIP);
    io.Word("PingTime", s.PingTime);
    io.Integer("ReScan", s.ReScan);
    io.Byte("HalfOpenLimit", s.HalfOpenLimit);
    io.Bool("CheckDisconnect", s.CheckDisconnect);
    io.Text("SysAdmin", s.SysAdmin);
    // Stored Base64-encoded, so its CRLF line breaks survive as a single file value.
    io.Base64Text("AllowedIPs", s.AllowedIPs);
    io.Bool("AutoCheckUpdating", s.AutoCheckUpdating);
    io.Text("LastCheckedUpdate", s.LastCheckedUpdate);
    io.Bool("AllowInternet", s.AllowInternet);

    // The own profile dialog writes the rest of this section itself.
    io.Section("AboutUser");
    io.Text("UserNick", s.UserNick);
    io.Integer("UserBirthday", s.UserBirthday, tAccess::ReadOnly);
    io.Text("UserAppointment", s.UserAppointment, tAccess::ReadOnly);
    io.Text("UserPhone", s.UserPhone, tAccess::ReadOnly);
}

// Reads each key with the field's current value as its default.
class tReader {
public:
    explicit tReader(const tIniFile& file) : file_(file) {}

    void Section(const char* name) { section_ = name; }
    void Integer(QByteArrayView key, int32_t& value, tAccess = tAccess::ReadWrite)
    {
        // The current value is the default. After ReadUserSettings has reset the struct, that
        // default is the tSettings default.
        value = file_.ReadInteger(section_, key, value);
    }
    void Byte(QByteArrayView key, uint8_t& value)
    {
        // The cast keeps the low eight bits: 300 in the file becomes 44.
        value = static_cast<uint8_t>(file_.ReadInteger(section_, key, value));
    }
    void Word(QByteArrayView key, uint16_t& value)
    {
        // Keeps the low sixteen bits: 70000 becomes 4464.
        value = static_cast<uint16_t>(file_.ReadInteger(section_, key, value));
    }
    void Bool(QByteArrayView key, bool& value, tAccess = tAccess::ReadWrite)
    {
        value = file_.ReadBool(section_, key, value);
    }
    void Text(QByteArrayView key, QString& value, tAccess = tAccess::ReadWrite)
    {
        const QByteArray raw = file_.ReadString(section_, key);
        // An empty or missing value keeps the default, so the file cannot set a text with a
        // non-empty default to empty.
        if (!raw.isEmpty()) value = FromCp1251(raw);
    }
    void Base64Text(QByteArrayView key, QString& value)
    {
        const QByteArray raw = file_.ReadString(section_, key);
        if (!raw.isEmpty()) value = FromCp1251(DecodeBase64(raw));
    }
    void Status(QByteArrayView key, tStatusesOnline& value, tStatusesOnline unknown)
    {
        // Unlike the other readers, an unknown name falls back to the given status, not to the
        // field's current value.
        value = StatusFromName(file_.ReadString(section_, key)).value_or(unknown);
    }
    void Arrived(QByteArrayView key, tShowArrivedMessage& value)
    {
        const QByteArray name = file_.ReadString(section_, key);
        // A missing or unknown name gives smOnTaskBar. Names match without regard to case.
        value = tShowArrivedMessage::smOnTaskBar;
        for (size_t i = 0; i < kArrivedNames.size(); ++i)
            if (name.compare(kArrivedNames[i], Qt::CaseInsensitive) == 0) value = static_cast<tShowArrivedMessage>(i);
    }

private:
    const tIniFile& file_;
    // Empty until the first Section call; VisitSettings always makes that call first.
    const char* section_ = "";
};

class tWriter {
public:
    explicit tWriter(tIniWriter& file) : file_(file) {}

    void Section(const char* name) { section_ = name; }
    void Integer(QByteArrayView key, int32_t value, tAccess access = tAccess::ReadWrite)
    {
        // Read-only keys are left as they are in the file.
        if (access == tAccess::ReadWrite) file_.WriteInteger(section_, key, value);
    }
    void Byte(QByteArrayView key, uint8_t value) { file_.WriteInteger(section_, key, value); }
    void Word(QByteArrayView key, uint16_t value) { file_.WriteInteger(section_, key, value); }
    void Bool(QByteArrayView key, bool value, tAccess access = tAccess::ReadWrite)
    {
        if (access == tAccess::ReadWrite) file_.WriteBool(section_, key, value);
    }
    void Text(QByteArrayView key, const QString& value, tAccess access = tAccess::ReadWrite)
    {
        if (access == tAccess::ReadWrite) file_.WriteString(section_, key, ToCp1251(value));
    }
    void Base64Text(QByteArrayView key, const QString& value)
    {
        // The text is converted to Windows-1251 before encoding, matching what the reader decodes.
        file_.WriteString(section_, key, EncodeBase64(ToCp1251(value)));
    }
    void Status(QByteArrayView key, tStatusesOnline value, tStatusesOnline)
    {
        file_.WriteString(section_, key, StatusName(value));
    }
    void Arrived(QByteArrayView key, tShowArrivedMessage value)
    {
        const auto i = static_cast<size_t>(value);
        // A value outside the array is written as smOnTaskBar, the name at index 1.
        file_.WriteString(section_, key, i < kArrivedNames.size() ? kArrivedNames[i] : kArrivedNames[1]);
    }

private:
    tIniWriter& file_;
    const char* section_ = "";
};

void SettleStatuses(tSettings& s)
{
    // A saved Offline or OffComp status would start the user invisible, so it is read as Online.
    if (s.StatusOnline == tStatusesOnline::Offline || s.StatusOnline == tStatusesOnline::OffComp)
        s.StatusOnline = tStatusesOnline::Online;
    // StatusOnline stays Locked; the session turns StartLocked into locked_, and the main form
    // starts hidden.
    if (s.StatusOnline == tStatusesOnline::Locked) {
        s.StartLocked = true;
        s.Visible = false;
    }
}

void SettleExtendedStatus(tSettings& s, const std::function<bool(uint8_t)>& exists)
{
    // Without an existence test, both pictures are kept as read.
    if (!exists) return;
    if (!exists(s.xStatus2)) s.xStatus2 = 0;
    // The second picture is checked first. A missing first picture clears both, so the second is
    // never kept alone.
    if (!exists(s.xStatus1)) s.xStatus1 = s.xStatus2 = 0;
}

void SettleScanRange(tSettings& s, const QByteArray& ownAddress)
{
    // A manual range survives only when AutoScan is off and both ends are set; in every other case
    // scanning is forced on and the range is derived.
    if (!s.AutoScan && !s.StartIP.isEmpty() && !s.FinishIP.isEmpty()) return;
    s.AutoScan = true;
    // The prefix runs up to and including the last dot, so a.b.c.d gives a.b.c.2 to a.b.c.254. An
    // address without a dot gives just 2 and 254.
    const QString prefix = QString::fromLatin1(ownAddress.left(ownAddress.lastIndexOf('.') + 1));
    s.StartIP = prefix + u'2';
    s.FinishIP = prefix + QStringLiteral("254");
}

// Sets the one key it is given, from its value as the file writes it.
class tSetter {
public:
    // It keeps views and a reference to the caller's arguments, so it must not outlive the call
    // that made it.
    tSetter(QByteArrayView section, QByteArrayView key, const QByteArray& value)
        : section_(section), key_(key), value_(value)
    {
    }
    bool Found() const { return found_; }
    bool Valid() const { return valid_; }

    // Section names match without regard to case; keys are compared exactly in Mine.
    void Section(const char* name) { inSection_ = section_.compare(name, Qt::CaseInsensitive) == 0; }
    void Integer(QByteArrayView key, int32_t& value, tAccess = tAccess::ReadWrite)
    {
        if (const auto v = Number(key)) value = int32_t(*v);
    }
    void Byte(QByteArrayView key, uint8_t& value)
    {
        if (const auto v = Number(key)) value = uint8_t(*v);
    }
    void Word(QByteArrayView key, uint16_t& value)
    {
        if (const auto v = Number(key)) value = uint16_t(*v);
    }
    void Bool(QByteArrayView key, bool& value, tAccess = tAccess::ReadWrite)
    {
        // Only numbers are accepted: 0 gives false and any other number true, while text such as
        // true is invalid.
        if (const auto v = Number(key)) value = *v != 0;
    }
    void Text(QByteArrayView key, QString& value, tAccess = tAccess::ReadWrite)
    {
        if (Mine(key)) value = FromCp1251(value_);
    }
    void Base64Text(QByteArrayView key, QString& value)
    {
        if (Mine(key)) value = FromCp1251(DecodeBase64(value_));
    }
    void Status(QByteArrayView key, tStatusesOnline& value, tStatusesOnline)
    {
        if (!Mine(key)) return;
        const auto status = StatusFromName(value_);
        valid_ = status.has_value();
        if (status) value = *status;
    }
    void Arrived(QByteArrayView key, tShowArrivedMessage& value)
    {
        if (!Mine(key)) return;
        // Stays invalid unless a known name matches.
        valid_ = false;
        for (size_t i = 0; i < kArrivedNames.size(); ++i)
            if (value_.compare(kArrivedNames[i], Qt::CaseInsensitive) == 0) {
                value = static_cast<tShowArrivedMessage>(i);
                valid_ = true;
            }
    }

private:
    bool Mine(QByteArrayView key)
    {
        // found_ records that the key exists in the walk even when its value later fails to parse.
        if (!inSection_ || key != key_) return false;
        found_ = true;
        return true;
    }
    std::optional<qlonglong> Number(QByteArrayView key)
    {
        if (!Mine(key)) return std::nullopt;
        bool ok = false;
        // Base 0 follows C prefixes: 0x10 gives 16 and 010 gives 8.
        const qlonglong v = value_.toLongLong(&ok, 0);
        valid_ = ok;
        return ok ? std::optional<qlonglong>(v) : std::nullopt;
    }

    QByteArrayView section_, key_;
    const QByteArray& value_;
    // valid_ starts true, so a Text or Base64Text key is always valid once found.
    bool inSection_ = false, found_ = false, valid_ = true;
};

}  // namespace

// True only when the key exists in that section and its value parsed. The settling rules are not
// applied, so the caller gets the value exactly as given.
bool SetUserSetting(tSettings& settings, QByteArrayView section, QByteArrayView key, const QByteArray& value)
{
    tSetter setter(section, key, value);
    VisitSettings(setter, settings);
    return setter.Found() && setter.Valid();
}

void ReadUserSettings(const QString& path, const QByteArray& ownAddress, tSettings& settings,
                      const tSettingsReadOptions& options)
{
    // Resetting first makes keys missing from the file take their defaults instead of any earlier
    // values.
    settings = tSettings();
    {
        const tIniFile file(path);
        tReader reader(file);
        VisitSettings(reader, settings);
    }
    // A system administrator given on the command line overrides the file.
    if (!options.commandLineSysAdmin.isEmpty()) settings.SysAdmin = options.commandLineSysAdmin;
    SettleStatuses(settings);
    // Values 0 to 23 are kept; anything larger returns to the default 5.
    if (settings.ReStart > 23) settings.ReStart = 5;
    // More than the twenty records a history header lists would point before
    // the header; only an edited file holds such a value.
    settings.ShowLastRecords = std::min<uint8_t>(settings.ShowLastRecords, 20);
    // Only the first phrase is limited to thirty characters.
    settings.Phrase1.truncate(30);
    SettleExtendedStatus(settings, options.xStatusPictureExists);
    // Runs last because it depends on AutoScan, StartIP and FinishIP as read.
    SettleScanRange(settings, ownAddress);
}

bool WriteUserSettings(const QString& path, const tSettings& settings)
{
    // The caller's settings stay untouched. Trimming removes leading and trailing whitespace, such
    // as a final CRLF, from the address list before it is encoded.
    tSettings written = settings;
    written.AllowedIPs = written.AllowedIPs.trimmed();
    tIniWriter file(path);
    tWriter writer(file);
    VisitSettings(writer, written);
    // The result is whatever the commit reports; the keys are only prepared before this point.
    return file.Commit();
}

// Reads three keys straight from the file, with no reset and no settling; the defaults come from
// tStartupKeys.
tStartupKeys ReadStartupKeys(const QString& settingsPath)
{
    const tIniFile file(settingsPath);
    tStartupKeys keys;
    keys.Delay = static_cast<uint8_t>(file.ReadInteger("Startup", "Delay", keys.Delay));
    keys.RoundedOther = file.ReadBool("ContactList", "RoundedOther", keys.RoundedOther);
    keys.LanguageFile = FromCp1251(file.ReadString("MainForm", "LanguageFile", ToCp1251(keys.LanguageFile)));
    return keys;
}

tButtonSettings ReadButtonSettings(const QString& path)
{
    const tIniFile file(path);
    tButtonSettings buttons;
    // Button states live in their own file, under the MessagesWindow section.
    buttons.ContactShare = file.ReadBool("MessagesWindow", "ContactShare", buttons.ContactShare);
    return buttons;
}

}  // namespace kestrava
