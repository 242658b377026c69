/*
 * Reads values from an INI file that the constructor loads once in normalised form. Every lookup
 * first goes through SectionLines, which turns a section name into a range of lines and remembers
 * the last answer, and then searches that range with tIniLines. ReadInteger and ReadBool build on
 * ReadString, so an empty or unparsable value falls back to the default the same way. The
 * destructor writes the normalised text back only when the constructor decided to.
 */
#include "base/IniFile.h"

#include <QSet>

namespace kestrava {

tIniFile::tIniFile(QString path, tWriteBack writeBack, tLinks links) : path_(std::move(path))
{
    // Example: a missing file yields no lines, Join gives empty bytes, and write-back then creates
    // an empty file; a loaded file whose Join equals its bytes is not rewritten.
    const tIniBytes file = LoadIniBytes(path_, links);
    lines_ = tIniLines(file.bytes, tIniLines::tForm::Normalised);
    // A file already in normal form is left alone rather than rewritten with
    // the same bytes.
    writeBack_ = writeBack == tWriteBack::Yes && file.state != tIniBytes::Unusable &&
                 (file.state == tIniBytes::Missing || lines_.Join() != file.bytes);
}

tIniFile::~tIniFile()
{
    if (writeBack_) SaveIniBytes(path_, lines_.Join());
}

tIniFile::tRange tIniFile::SectionLines(QByteArrayView section) const
{
    // The cache compares the section name bytes exactly, so "Main" after "main" searches again,
    // finding the same range.
    if (cached_ && cachedSection_ == section) return cachedRange_;
    const qsizetype header = lines_.FindSection(section);
    cachedRange_ = header < 0 ? tRange() : tRange{header + 1, lines_.SectionEnd(header)};
    cachedSection_ = section.toByteArray();
    cached_ = true;
    return cachedRange_;
}

QByteArray tIniFile::ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& fallback) const
{
    const tRange range = SectionLines(section);
    const qsizetype line = range.from < 0 ? -1 : lines_.FindKey(range.from, range.to, key);
    if (line < 0) return fallback;
    const QByteArrayView value = ValueOfLine(lines_[line]);
    // "key=" gives the default, so an empty stored value cannot be told apart from a missing key.
    return value.isEmpty() ? fallback : value.toByteArray();
}

int32_t tIniFile::ReadInteger(QByteArrayView section, QByteArrayView key, int32_t fallback) const
{
    // ReadString is given no default, so a missing key reaches the parser as empty bytes, fails,
    // and yields the fallback.
    return ParseIniInteger(ReadString(section, key)).value_or(fallback);
}

bool tIniFile::ReadBool(QByteArrayView section, QByteArrayView key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

QList<std::pair<QByteArray, QByteArray>> tIniFile::ReadSection(QByteArrayView section) const
{
    QList<std::pair<QByteArray, QByteArray>> entries;
    const tRange range = SectionLines(section);
    QSet<QByteArrayView> seen;
    // The i >= 0 test ends the loop at once for a missing section (from and to are -1); seen holds
    // views into lines_, which stay valid because lines_ is not changed here.
    for (qsizetype i = range.from; i >= 0 && i < range.to && seen.size() < kMaxSectionKeys; ++i) {
        const QByteArrayView key = lines_.KeyOf(i);
        if (key.isNull() || seen.contains(key)) continue;
        seen.insert(key);
        const QByteArrayView value = ValueOfLine(lines_[i]);
        // A key whose first line has an empty value is still marked as seen, so a later line with
        // that key is skipped too.
        if (!value.isEmpty()) entries.append({key.toByteArray(), value.toByteArray()});
    }
    return entries;
}

}  // namespace kestrava
