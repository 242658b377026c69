/*
 * Converts the own profile and the AboutUser line between their stored, sent and console forms.
 * ReadOwnAbout and WriteOwnAbout map tOwnAbout onto the AboutUser section of the settings file,
 * with texts in Windows-1251 and the About text base64-encoded. ComposeAboutUser and
 * ParseAboutUser build and split the colon-separated five-field line. A birthday is one packed
 * integer (year from bit 20, month in bits 16 to 19, day in bits 11 to 15, 0 for none), and the
 * Pack, Unpack, Parse and Text functions move it between that form and the dd.mm.yyyy text.
 */
#include "profiles/ProfileFields.h"

#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "base/Fields.h"
#include "base/IniFile.h"
#include "base/IniWriter.h"

#include <QDate>

namespace kestrava {

namespace {

constexpr char kSection[] = "AboutUser";

QByteArray B64(const QString& text)
{
    // Windows-1251 first, then base64, so a text holds no colon that would split the AboutUser
    // line.
    return EncodeBase64(ToCp1251(text));
}

}  // namespace

tOwnAbout ReadOwnAbout(const QString& settingsPath)
{
    // Opened without write-back: reading the profile never touches the file.
    const tIniFile file(settingsPath, tIniFile::tWriteBack::No);
    tOwnAbout about;
    about.appointment = FromCp1251(file.ReadString(kSection, "UserAppointment"));
    about.phone = FromCp1251(file.ReadString(kSection, "UserPhone"));
    about.birthday = file.ReadInteger(kSection, "UserBirthday", 0);
    // Only the About text is stored base64-encoded; a missing key yields an empty text.
    about.aboutSelf = FromCp1251(DecodeBase64(file.ReadString(kSection, "UserAboutSelf")));
    about.miniPhotoFile = FromCp1251(file.ReadString(kSection, "MiniPhotoFile"));
    about.bigPhotoFile = FromCp1251(file.ReadString(kSection, "BigPhotoFile"));
    return about;
}

bool WriteOwnAbout(const QString& settingsPath, const tOwnAbout& about)
{
    tIniWriter writer(settingsPath);
    writer.WriteString(kSection, "UserAppointment", ToCp1251(about.appointment.trimmed()));
    writer.WriteString(kSection, "UserPhone", ToCp1251(about.phone.trimmed()));
    writer.WriteInteger(kSection, "UserBirthday", about.birthday);
    // Trimmed before it is cut, so the kMaxAboutSelf characters kept are all content.
    writer.WriteString(kSection, "UserAboutSelf", B64(about.aboutSelf.trimmed().left(kMaxAboutSelf)));
    writer.WriteString(kSection, "MiniPhotoFile", ToCp1251(about.miniPhotoFile));
    writer.WriteString(kSection, "BigPhotoFile", ToCp1251(about.bigPhotoFile));
    // All six keys go out in one commit; the result is false when it fails.
    return writer.Commit();
}

bool WriteOwnPictureSource(const QString& settingsPath, bool big, const QString& source)
{
    tIniWriter writer(settingsPath);
    writer.WriteString(kSection, big ? "BigPhotoFile" : "MiniPhotoFile", ToCp1251(source));
    return writer.Commit();
}

std::optional<uint32_t> ParseLow32(const QByteArray& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // The signed read comes first, so "-1" gives 0xFFFFFFFF and "4294967297" gives 1; a value
    // above the signed range falls to the unsigned read.
    if (ok) return uint32_t(uint64_t(value));
    const qulonglong unsignedValue = text.toULongLong(&ok);
    if (ok) return uint32_t(unsignedValue);
    return std::nullopt;
}

QByteArray ComposeAboutUser(const QString& appointment, const QString& phone, int32_t birthday,
                            std::optional<uint32_t> miniCrc, std::optional<uint32_t> bigCrc)
{
    // A picture that is not known goes out as 0, the same as no picture.
    return B64(appointment) + ':' + B64(phone) + ':' + QByteArray::number(birthday) + ':' +
           QByteArray::number(miniCrc.value_or(0)) + ':' + QByteArray::number(bigCrc.value_or(0));
}

std::optional<tAboutUserFields> ParseAboutUser(QByteArray fields)
{
    tAboutUserFields parsed;
    parsed.appointment = DecodeBase64(NextField(fields));
    parsed.phone = DecodeBase64(NextField(fields));
    const QByteArray birthday = NextField(fields);
    // Appointment, phone and birthday have each taken a field here; nothing after the birthday
    // means the line is refused.
    if (fields.isEmpty()) return std::nullopt;  // the text ran out before the small picture's checksum
    const QByteArray mini = NextField(fields);
    // A line that stops after the small picture's checksum is read as announcing no big photo.
    const QByteArray big = fields.isEmpty() ? QByteArray("0") : NextField(fields);
    // A birthday that is not a number becomes 0, that is none.
    parsed.birthday = int32_t(ParseLow32(birthday).value_or(0));
    parsed.miniCrc = ParseLow32(mini).value_or(0);
    parsed.bigCrc = ParseLow32(big).value_or(0);
    return parsed;
}

std::optional<int32_t> PackBirthday(int day, int month, int year, int thisYear)
{
    if (year != kNoBirthYear && (year < 1900 || year > thisYear)) return std::nullopt;
    if (!QDate(year, month, day).isValid()) return std::nullopt;
    // For 15.03.1990: (1990<<20)|(3<<16)|(15<<11) = 2086893568. Year 2400 shifted gives
    // 2516582400, which turns negative as int32_t; UnpackBirthday shifts it back as unsigned.
    return int32_t((uint32_t(year) << 20) | (uint32_t(month) << 16) | (uint32_t(day) << 11));
}

std::optional<int32_t> ParseBirthdayText(const QString& text, int thisYear)
{
    const QString trimmed = text.trimmed();
    // "none" in any case is the only text that maps to 0.
    if (trimmed.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return 0;
    const QStringList parts = trimmed.split(u'.');
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    // A missing third part leaves kNoBirthYear, so "29.02" packs as 29 February 2400, a valid
    // date.
    int numbers[3] = {0, 0, kNoBirthYear};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // More than four digits is refused even when the number parses; "1.2.3" passes here but
        // fails in PackBirthday, since year 3 is before 1900.
        if (!ok || parts[i].size() > 4) return std::nullopt;
    }
    return PackBirthday(numbers[0], numbers[1], numbers[2], thisYear);
}

tBirthday UnpackBirthday(int32_t packed)
{
    const auto p = uint32_t(packed);
    const tBirthday date{int((p >> 11) & 0x1F), int((p >> 16) & 0xF), int(p >> 20)};
    // 0 and any bit pattern that is not a real date both come back as all zeros.
    if (packed == 0 || !QDate(date.year, date.month, date.day).isValid()) return {};
    return date;
}

QString BirthdayText(int32_t packed)
{
    const tBirthday date = UnpackBirthday(packed);
    if (date.year == 0) return QStringLiteral("none");
    // Day and month get two digits: 5 March gives "05.03", plus ".1990" when the year is given.
    QString text = QStringLiteral("%1.%2").arg(date.day, 2, 10, QChar(u'0')).arg(date.month, 2, 10, QChar(u'0'));
    if (date.year != kNoBirthYear) text += u'.' + QString::number(date.year);
    return text;
}

QString BirthdayText(double birthday)
{
    if (birthday == kNoDate) return QStringLiteral("none");
    const QDate date = FromDateTime(birthday).date();
    // The date's own year is passed as thisYear, so every year from 1900 packs; an earlier one
    // falls back to 0 and shows as "none".
    return BirthdayText(PackBirthday(date.day(), date.month(), date.year(), date.year()).value_or(0));
}

}  // namespace kestrava
