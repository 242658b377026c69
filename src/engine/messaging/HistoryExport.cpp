/*
 * Writes the browser's selected records to a file as Windows-1251 plain text or as RTF. Save does
 * the work for both formats: it fetches kPage records at a time through tHistoryBrowser::Records,
 * passes each record with its heading and style to a format writer, and flushes each page to a
 * QSaveFile. The file is committed only after every page arrives whole, so a short read leaves any
 * earlier file at the path as it was.
 */
#include "messaging/HistoryExport.h"

#include "base/Cp1251.h"
#include "messaging/HistoryBrowser.h"

#include <QHash>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

namespace kestrava {

namespace {

// Records deciphered and written at a time.
constexpr int kPage = 2000;

// Appends the heading of a record in Windows-1251: the names are few, so
// each is converted once; the time is formatted by hand, which is many
// times faster than a date-time format string over a long history.
class tHeadings {
public:
    explicit tHeadings(const tHeadingName& nameOf) : nameOf_(nameOf) {}

    QByteArray Of(const tHistoryRecord& record)
    {
        // nameOf_ is a reference, so the function passed in must outlive this object, as it does
        // inside Save.
        const QString name = nameOf_(record);
        auto known = names_.constFind(name);
        if (known == names_.constEnd()) known = names_.insert(name, ToCp1251(name));
        const QDate d = record.time.date();
        const QTime t = record.time.time();
        char stamp[40];
        // The time comes out as two-digit hours, minutes and seconds, then the day without
        // padding, a two-digit month and a four-digit year, all in brackets after a space.
        const int length = std::snprintf(stamp, sizeof stamp, " (%02d:%02d:%02d %d/%02d/%04d)", t.hour(), t.minute(),
                                         t.second(), d.day(), d.month(), d.year());
        return ' ' + *known + QByteArray(stamp, length);
    }

private:
    const tHeadingName& nameOf_;
    QHash<QString, QByteArray> names_;
};

using tWriteRecord =
    std::function<void(QByteArray& out, const tHistoryRecord& record, const QByteArray& heading, tHeadingStyle style)>;

bool Save(tHistoryBrowser& browser, const tHeadingName& nameOf, const QString& path, const QByteArray& prologue,
          const tWriteRecord& write, const QByteArray& epilogue)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    tHeadings headings(nameOf);
    QByteArray out = prologue;
    for (int first = 0; first < browser.Count(); first += kPage) {
        const std::vector<tHistoryRecord> records = browser.Records(first, kPage);
        // A short page means the file could not be read. For example, with Count 4500 the page at
        // first 4000 must hold 500 records.
        if (records.size() != size_t(std::min(kPage, browser.Count() - first))) {
            file.cancelWriting();
            return false;
        }
        for (const tHistoryRecord& record : records)
            write(out, record, headings.Of(record), HeadingStyleOf(browser.Number(), record));
        // Returning without commit drops the temporary file, so any existing file stays untouched.
        if (file.write(out) != out.size()) return false;
        out.clear();
    }
    out += epilogue;
    return file.write(out) == out.size() && file.commit();
}

}  // namespace

tHeadingStyle HeadingStyleOf(int32_t number, const tHistoryRecord& record)
{
    // An own record keeps the own style even in the service file.
    if (record.own) return tHeadingStyle::Own;
    return number == ServiceHistoryNumber ? tHeadingStyle::Service : tHeadingStyle::Contact;
}

QByteArray MessagePlainText(const QByteArray& messageText)
{
    // Each byte 31 becomes two bytes, so twice the input length is always enough. For example,
    // "a", 31, "b" becomes "a\r\nb".
    QByteArray plain(2 * messageText.size(), Qt::Uninitialized);
    char* out = plain.data();
    for (const char c : messageText) {
        if (c == 31) {
            *out++ = '\r';
            *out++ = '\n';
        } else if (uint8_t(c) >= 32) {
            *out++ = c;
        }
    }
    plain.truncate(out - plain.constData());
    return plain;
}

QByteArray RtfEscape(const QByteArray& text)
{
    static const char kHex[] = "0123456789abcdef";
    // At most six bytes ("\par" CR LF) for one.
    QByteArray rtf(6 * text.size(), Qt::Uninitialized);
    char* out = rtf.data();
    for (const char c : text) {
        const auto b = uint8_t(c);
        if (b == 31) {
            memcpy(out, "\\par\r\n", 6);
            out += 6;
        } else if (b < 32 || b == 127) {
            continue;
        } else if (c == '\\' || c == '{' || c == '}') {
            *out++ = '\\';
            *out++ = c;
        } else if (b > 127) {
            *out++ = '\\';
            *out++ = '\'';
            *out++ = kHex[b >> 4];
            *out++ = kHex[b & 15];
        } else {
            *out++ = c;
        }
    }
    rtf.truncate(out - rtf.constData());
    return rtf;
}

bool SaveHistoryText(tHistoryBrowser& browser, const tHeadingName& nameOf, const QString& path)
{
    return Save(browser, nameOf, path, {},
                [](QByteArray& out, const tHistoryRecord& record, const QByteArray& heading, tHeadingStyle) {
                    out += heading;
                    out += "\r\n";
                    out += MessagePlainText(record.text);
                    out += "\r\n\r\n";
                },
                {});
}

bool SaveHistoryRtf(tHistoryBrowser& browser, const tHeadingName& nameOf, const QString& path)
{
    // Colours 1..3: the own, a contact's and the service heading.
    const QByteArray prologue =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\r\n"
        "{\\fonttbl{\\f0\\fswiss\\fcharset204 Tahoma;}}\r\n"
        "{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red192\\green0\\blue192;}\r\n"
        "\\f0\\fs18\r\n";
    return Save(
        browser, nameOf, path, prologue,
        [](QByteArray& out, const tHistoryRecord& record, const QByteArray& heading, tHeadingStyle style) {
            // These numbers are indices into the prologue's colour table: 1 blue for own records,
            // 2 red for contacts, 3 purple for the service file.
            const char* colour = style == tHeadingStyle::Own ? "1" : style == tHeadingStyle::Service ? "3" : "2";
            out += "{\\b\\fs16\\cf";
            out += colour;
            out += ' ';
            // The heading carries a contact name, which may contain braces or backslashes, so it
            // is escaped like the text.
            out += RtfEscape(heading);
            out += "}\\par\r\n";
            out += RtfEscape(record.text);
            out += "\\par\r\n\\par\r\n";
        },
        "}\r\n");
}

}  // namespace kestrava
