#include "messaging/HistoryExport.h"

#include "base/Cp1251.h"
#include "messaging/HistoryBrowser.h"

#include <QSaveFile>

namespace kestrava {

namespace {

// Records deciphered and written at a time.
constexpr int kPage = 2000;

using tWriteRecord = std::function<void(QByteArray& out, const tHistoryRecord& record, const QString& heading,
                                        tHeadingStyle style)>;

bool Save(tHistoryBrowser& browser, const tHeadingName& nameOf, const QString& path, const QByteArray& prologue,
          const tWriteRecord& write, const QByteArray& epilogue)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray out = prologue;
    for (int first = 0; first < browser.Count(); first += kPage) {
        const std::vector<tHistoryRecord> records = browser.Records(first, kPage);
        if (records.size() != size_t(std::min(kPage, browser.Count() - first))) {
            file.cancelWriting();
            return false;
        }
        for (const tHistoryRecord& record : records)
            write(out, record, HeadingText(nameOf(record), record.time), HeadingStyleOf(browser.Number(), record));
        if (file.write(out) != out.size()) return false;
        out.clear();
    }
    out += epilogue;
    return file.write(out) == out.size() && file.commit();
}

}  // namespace

tHeadingStyle HeadingStyleOf(int32_t number, const tHistoryRecord& record)
{
    if (record.own) return tHeadingStyle::Own;
    return number == ServiceHistoryNumber ? tHeadingStyle::Service : tHeadingStyle::Contact;
}

QString HeadingText(const QString& name, const QDateTime& time)
{
    return u' ' + name + QStringLiteral(" (") + time.toString(QStringLiteral("HH:mm:ss d/MM/yyyy")) + u')';
}

QByteArray MessagePlainText(const QByteArray& messageText)
{
    QByteArray plain;
    plain.reserve(messageText.size() + 16);
    for (const char c : messageText) {
        if (c == 31)
            plain += "\r\n";
        else if (uint8_t(c) >= 32)
            plain += c;
    }
    return plain;
}

QByteArray RtfEscape(const QByteArray& text)
{
    static const char kHex[] = "0123456789abcdef";
    QByteArray rtf;
    rtf.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        const auto b = uint8_t(c);
        if (b == 31) {
            rtf += "\\par\r\n";
        } else if (b < 32 || b == 127) {
            continue;
        } else if (c == '\\' || c == '{' || c == '}') {
            rtf += '\\';
            rtf += c;
        } else if (b > 127) {
            rtf += "\\'";
            rtf += kHex[b >> 4];
            rtf += kHex[b & 15];
        } else {
            rtf += c;
        }
    }
    return rtf;
}

bool SaveHistoryText(tHistoryBrowser& browser, const tHeadingName& nameOf, const QString& path)
{
    return Save(
        browser, nameOf, path, {},
        [](QByteArray& out, const tHistoryRecord& record, const QString& heading, tHeadingStyle) {
            out += ToCp1251(heading);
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
        [](QByteArray& out, const tHistoryRecord& record, const QString& heading, tHeadingStyle style) {
            const char* colour = style == tHeadingStyle::Own ? "1" : style == tHeadingStyle::Service ? "3" : "2";
            out += "{\\b\\fs16\\cf";
            out += colour;
            out += ' ';
            out += RtfEscape(ToCp1251(heading));
            out += "}\\par\r\n";
            out += RtfEscape(record.text);
            out += "\\par\r\n\\par\r\n";
        },
        "}\r\n");
}

}  // namespace kestrava
