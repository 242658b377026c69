// An administrator's protocol inspection tool: opens and composes protocol
// lines and runs the codecs of the wire format on standard input.
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Crc32.h"
#include "base/Fields.h"
#include "base/Rc6.h"
#include "files/FileHeader.h"
#include "net/WireLine.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace kestrava;

namespace {

// Prints the usage to standard error and returns 2, the exit status for a bad command line, so
// callers can return it directly.
int Usage()
{
    std::fputs(
        "usage:\n"
        "  kestrava-line decode [--key K]        protocol lines on stdin -> payloads\n"
        "  kestrava-line encode [--key K]        payloads on stdin -> protocol lines\n"
        "  kestrava-line base64 --encode|--decode\n"
        "  kestrava-line rc6 --encipher|--decipher --key K\n"
        "  kestrava-line crc32 FILE...\n"
        "  kestrava-line key                     the wire key of this build\n"
        "  kestrava-line file-line [--key K]     file-data headers on stdin -> file-data lines\n"
        "  kestrava-line file-line --decode [--key K]\n"
        "                                        file-data lines among stdin (data skipped) -> headers\n",
        stderr);
    return 2;
}

QByteArray ReadAllInput()
{
    QFile in;
    // If standard input cannot be opened, the input is empty.
    if (!in.open(stdin, QIODevice::ReadOnly)) return {};
    return in.readAll();
}

void WriteOutput(const QByteArray& bytes)
{
    // Bytes go out exactly as given, with no line end added, so binary results stay intact.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

template <typename Fn>
void ForEachLine(Fn fn)
{
    std::string text;
    while (std::getline(std::cin, text)) {
        QByteArray line = QByteArray::fromStdString(text);
        // A trailing carriage return is dropped, so CRLF input reads like LF input.
        if (line.endsWith('\r')) line.chop(1);
        fn(line);
    }
}

// A plain header with its name in UTF-8, as an administrator types it; the
// name travels in Windows-1251.
QByteArray HeaderToWire(const QByteArray& typed)
{
    QByteArray rest = typed;
    QByteArray fields;
    // The first five fields are copied, each followed by ':'. The rest, the name, is converted
    // from UTF-8 to Windows-1251.
    for (int i = 0; i < 5; ++i) fields += NextField(rest) + ':';
    return fields + ToCp1251(QString::fromUtf8(rest));
}

QByteArray HeaderFromWire(const QByteArray& plain)
{
    QByteArray rest = plain;
    QByteArray fields;
    for (int i = 0; i < 5; ++i) fields += NextField(rest) + ':';
    // This is the reverse: the name after the five fields is read as Windows-1251 and written out
    // in UTF-8.
    return fields + FromCp1251(rest).toUtf8();
}

// Encodes typed headers, or finds the file-data lines of a capture and shows
// their headers; a header the receiver would refuse is marked with the reason.
int FileLine(bool decode, const QByteArray& key)
{
    int status = 0;
    ForEachLine([&](const QByteArray& line) {
        if (decode) {
            // Decoding skips every line that lacks the file-line prefix, such as file data in a
            // capture.
            if (!line.startsWith(kFileLinePrefix)) return;
            QByteArray rest = line.mid(kFileLinePrefixLength);
            // The header is the first field after the prefix, opened with the key.
            const QByteArray plain = OpenLineBody(NextField(rest), key);
            tHeaderFault fault = tHeaderFault::None;
            QByteArray out = HeaderFromWire(plain);
            // The header is still shown, followed by a tab and the reason for the refusal.
            if (!ParseFileHeader(plain, &fault)) out += QByteArray("\trefused ") + HeaderFaultWord(fault);
            WriteOutput(out + '\n');
            return;
        }
        tHeaderFault fault = tHeaderFault::None;
        const std::optional<tFileHeader> header = ParseFileHeader(HeaderToWire(line), &fault);
        // A header that fails to parse is reported on standard error and sets exit status 1, but
        // later lines are still encoded.
        if (!header) {
            std::fprintf(stderr, "kestrava-line: %s: %s\n", HeaderFaultWord(fault), line.constData());
            status = 1;
            return;
        }
        WriteOutput(ComposeFileLine(*header, key));
    });
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args[0];

    // The build's wire key is used unless --key gives another.
    QByteArray key = WireKey();
    bool keyGiven = false;
    std::string mode;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--key") {
            if (i + 1 >= args.size()) {
                std::fputs("kestrava-line: --key needs a value\n", stderr);
                return 2;
            }
            key = QByteArray::fromStdString(args[++i]);
            keyGiven = true;
        } else if (args[i].rfind("--", 0) == 0) {
            if (!mode.empty()) return Usage();
            mode = args[i];
        } else {
            // The remaining words are file names.
            files.push_back(args[i]);
        }
    }

    if (command == "key" && mode.empty() && files.empty()) {
        std::printf("%s\n", WireKey().constData());
        return 0;
    }
    if ((command == "decode" || command == "encode") && mode.empty() && files.empty()) {
        const bool decode = command == "decode";
        ForEachLine([&](const QByteArray& line) {
            // Decoded payloads end in '\n', and composed protocol lines end in "\r\n".
            WriteOutput(decode ? OpenLine(line, key) + '\n' : ComposeLine(line, key) + "\r\n");
        });
        return 0;
    }
    // base64 takes no key.
    if (command == "base64" && files.empty() && !keyGiven && (mode == "--encode" || mode == "--decode")) {
        const QByteArray input = ReadAllInput();
        WriteOutput(mode == "--encode" ? EncodeBase64(input) + '\n' : DecodeBase64(input));
        return 0;
    }
    if (command == "rc6" && files.empty() && (mode == "--encipher" || mode == "--decipher")) {
        // rc6 does not fall back on the build's key, so a key must be given.
        if (!keyGiven) {
            std::fputs("kestrava-line: rc6 needs --key K\n", stderr);
            return 2;
        }
        const QByteArray input = ReadAllInput();
        WriteOutput(mode == "--encipher" ? EncipherText(input, key) : DecipherText(input, key));
        return 0;
    }
    if (command == "file-line" && files.empty() && (mode.empty() || mode == "--decode"))
        return FileLine(mode == "--decode", key);
    if (command == "crc32" && mode.empty() && !keyGiven && !files.empty()) {
        int status = 0;
        for (const std::string& name : files) {
            const QString path = QString::fromStdString(name);
            QFile file(path);
            // A name that is not a readable regular file is reported and counted as a failure, and
            // the other files are still checked.
            if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "kestrava-line: cannot read %s\n", name.c_str());
                status = 1;
                continue;
            }
            // Each checksum is printed as an unsigned decimal, one line per file.
            std::printf("%u\n", FileCrc32(path));
        }
        return status;
    }
    // Any other combination of command, mode, key and files shows the usage.
    return Usage();
}
