#pragma once
#include "base/RegularFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace kestrava {

// The line rules shared by the INI reader and writer. Lines are
// Windows-1251 bytes. Trimming removes blanks: the space and every control
// byte below it.

QByteArrayView TrimBlanks(QByteArrayView text);

// A trimmed line that starts with "[" and ends with "]".
bool IsSectionHeader(QByteArrayView line);
// A trimmed line that is the header of the section, ignoring ASCII case.
bool IsHeaderOf(QByteArrayView line, QByteArrayView section);
// The text after the first "=", trimmed.
QByteArrayView ValueOfLine(QByteArrayView line);

// "0x1E" and "$1E" are hexadecimal (up to 32 bits, read as signed), anything
// else is a signed decimal that must fit 32 bits; no value otherwise.
std::optional<int32_t> ParseIniInteger(QByteArrayView text);

// The lines of a file, kept as spans of one buffer: a file of millions of
// short lines must not cost a heap block per line. Each line is classified
// once, so that a lookup in a damaged file of millions of lines compares
// integers rather than text. Lines end at CR LF, LF or CR; a final line end
// opens no further line.
class tIniLines {
public:
    enum class tForm { Raw, Normalised };
    tIniLines() = default;
    // Normalised: every line trimmed, empty lines and ";" comments dropped.
    tIniLines(const QByteArray& bytes, tForm form);

    qsizetype size() const { return spans_.size(); }
    QByteArrayView operator[](qsizetype index) const;
    bool IsBlank(qsizetype index) const { return spans_[index].keyLength == kBlank; }
    void Insert(qsizetype index, QByteArrayView line);
    void Replace(qsizetype index, QByteArrayView line);
    // Every line followed by CR LF.
    QByteArray Join() const;

    // The index of the first header of the section, or -1.
    qsizetype FindSection(QByteArrayView section) const;
    // The index of the next header after `header`, or size().
    qsizetype SectionEnd(qsizetype header) const;
    // The first line in [from, to) with the key, or -1.
    qsizetype FindKey(qsizetype from, qsizetype to, QByteArrayView key) const;
    // The key of a line, trimmed; empty for lines without one.
    QByteArrayView KeyOf(qsizetype index) const;

private:
    // keyLength of lines that have no key.
    static constexpr int32_t kHeader = -1, kNoKey = -2, kBlank = -3;
    struct tSpan {
        int32_t begin, length;
        int32_t keyLength;  // of the trimmed key, or one of the marks above
    };
    tSpan Append(QByteArrayView line);

    QByteArray buffer_;
    QList<tSpan> spans_;
    QList<qsizetype> headers_;  // indices of the header lines, ascending
};

// An INI-style file as loaded from disk. Files above the size limit and
// files that exist but cannot be read are Unusable: their content is
// unknown, so they must not be rewritten either.
struct tIniBytes {
    enum tState { Missing, Loaded, Unusable } state = Missing;
    QByteArray bytes;
};
inline constexpr qsizetype kMaxIniFileSize = 16 * 1024 * 1024;

// A link, a FIFO or anything else that is not a regular file is Unusable.
tIniBytes LoadIniBytes(const QString& path, tLinks links = tLinks::Refuse);
// Replaces the file crash-safely (the old content stays on failure).
bool SaveIniBytes(const QString& path, const QByteArray& bytes);

}  // namespace kestrava
