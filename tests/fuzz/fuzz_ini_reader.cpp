// The settings-file reader and writer on arbitrary bytes. Besides not
// crashing, three properties must hold for any file:
// - a key that ReadSection lists reads back with the same value;
// - the written-back file is already normal: reading it again changes nothing;
// - a key the writer wrote is what the reader then finds.
#include "base/IniFile.h"
#include "base/IniWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

using namespace kestrava;

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

const QString& ScratchFile()
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/fuzz_ini_reader_%1.ini").arg(QCoreApplication::applicationPid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString& path = ScratchFile();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    QByteArray normalised;
    QByteArray probeSection = "MainForm", probeKey;
    {
        const tIniFile file(path);
        normalised = file.NormalisedText();
        for (const char* section : {"MainForm", "mainform", "Net", "Statuses", ""})
            for (const char* key : {"Top", "IdleForAway", "StatusOnline", "AllowedIPs", ""}) {
                (void)file.ReadString(section, key, "default");
                (void)file.ReadInteger(section, key, -1);
                (void)file.ReadBool(section, key, true);
            }
        // The first section of the file, to reach keys the fixed names miss.
        const qsizetype open = normalised.indexOf('['), close = normalised.indexOf("]\r\n", open);
        if (open == 0 || (open > 0 && normalised[open - 1] == '\n'))
            if (close > open) probeSection = normalised.mid(open + 1, close - open - 1);
        const auto entries = file.ReadSection(probeSection);
        for (const auto& [key, value] : entries) Require(file.ReadString(probeSection, key) == value);
        if (!entries.isEmpty()) probeKey = entries.front().first;
    }
    const bool usable = QFile(path).size() == normalised.size();
    if (usable) Require(tIniFile(path, tIniFile::tWriteBack::No).NormalisedText() == normalised);

    if (usable && !probeKey.isEmpty() && !probeKey.startsWith('[')) {
        const bool sameKey = probeSection.compare("MainForm", Qt::CaseInsensitive) == 0 && probeKey == "Top";
        tIniWriter writer(path);
        writer.WriteString(probeSection, probeKey, "written");
        if (!sameKey) writer.WriteInteger("MainForm", "Top", 123);
        Require(writer.Commit());
        const tIniFile file(path, tIniFile::tWriteBack::No);
        Require(file.ReadString(probeSection, probeKey) == "written");
        if (!sameKey) Require(file.ReadInteger("MainForm", "Top", 0) == 123);
    }
    return 0;
}
