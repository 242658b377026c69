#pragma once
#include "base/IniLines.h"
#include "base/RegularFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <utility>

namespace kestrava {

// The one quick reader of INI-style files (settings, language, window and
// button files, per-contact settings, sites file). The whole file is loaded
// once, normalised: lines trimmed, empty lines and ";" comments dropped.
// Sections are found ignoring case (the first header counts), keys match
// exactly (the first line counts), and a missing section, a missing key or an
// empty value give the caller's default. Values stay Windows-1251 bytes.
//
// When released, the reader writes the normalised lines back (creating an
// empty file when there was none), unless it was made without write-back.
// A failed write-back is ignored; a file that could not be read is never
// rewritten. A reader belongs to one thread.
class tIniFile {
public:
    enum class tWriteBack : bool { No, Yes };

    // Files of the data folder are never read through a link; the program
    // folder's language files may be links, as packages install them.
    explicit tIniFile(QString path, tWriteBack writeBack = tWriteBack::Yes, tLinks links = tLinks::Refuse);
    ~tIniFile();
    tIniFile(const tIniFile&) = delete;
    tIniFile& operator=(const tIniFile&) = delete;

    QByteArray ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& fallback = {}) const;
    // Decimal, or hexadecimal with "0x" or "$"; a value that is not a number
    // gives the default.
    int32_t ReadInteger(QByteArrayView section, QByteArrayView key, int32_t fallback) const;
    // Any number but 0 is true.
    bool ReadBool(QByteArrayView section, QByteArrayView key, bool fallback) const;
    // The keys of a section with their values, in file order; the first line
    // of a key counts, lines without "=" and empty values are left out. A
    // damaged section with more than kMaxSectionKeys keys yields only the
    // first of them.
    static constexpr qsizetype kMaxSectionKeys = 4096;
    QList<std::pair<QByteArray, QByteArray>> ReadSection(QByteArrayView section) const;

    // The normalised file, as it is written back.
    QByteArray NormalisedText() const { return lines_.Join(); }

private:
    // The lines after the section's header up to the next header; from is -1
    // for a missing section. The last answer is kept, as keys are read
    // section by section.
    struct tRange {
        qsizetype from = -1, to = -1;
    };
    tRange SectionLines(QByteArrayView section) const;

    QString path_;
    tIniLines lines_;
    bool writeBack_ = false;
    mutable bool cached_ = false;
    mutable QByteArray cachedSection_;
    mutable tRange cachedRange_;
};

}  // namespace kestrava
