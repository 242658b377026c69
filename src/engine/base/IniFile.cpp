#include "base/IniFile.h"

#include <QSet>

namespace kestrava {

tIniFile::tIniFile(QString path, tWriteBack writeBack) : path_(std::move(path))
{
    const tIniBytes file = LoadIniBytes(path_);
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

QByteArray tIniFile::ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& fallback) const
{
    const qsizetype header = lines_.FindSection(section);
    if (header < 0) return fallback;
    const qsizetype end = lines_.SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QByteArrayView line = lines_[i];
        if (!HasKey(line, key)) continue;
        const QByteArrayView value = ValueOfLine(line);
        return value.isEmpty() ? fallback : value.toByteArray();
    }
    return fallback;
}

int32_t tIniFile::ReadInteger(QByteArrayView section, QByteArrayView key, int32_t fallback) const
{
    return ParseIniInteger(ReadString(section, key)).value_or(fallback);
}

bool tIniFile::ReadBool(QByteArrayView section, QByteArrayView key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

QList<std::pair<QByteArray, QByteArray>> tIniFile::ReadSection(QByteArrayView section) const
{
    QList<std::pair<QByteArray, QByteArray>> entries;
    const qsizetype header = lines_.FindSection(section);
    if (header < 0) return entries;
    QSet<QByteArray> seen;
    const qsizetype end = lines_.SectionEnd(header);
    for (qsizetype i = header + 1; i < end && seen.size() < kMaxSectionKeys; ++i) {
        const QByteArrayView line = lines_[i];
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        QByteArray key = TrimBlanks(line.first(equals)).toByteArray();
        if (seen.contains(key)) continue;
        seen.insert(key);
        const QByteArrayView value = ValueOfLine(line);
        if (!value.isEmpty()) entries.append({std::move(key), value.toByteArray()});
    }
    return entries;
}

}  // namespace kestrava
