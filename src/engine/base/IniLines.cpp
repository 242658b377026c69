/*
 * Splits file bytes into lines, kept as offset and length spans over one shared buffer. Each line
 * is classified as it is appended: blank, header, no key, or the length of its key. Header indices
 * are kept in ascending order, so the reader and writer find a section through that list and bound
 * it by the next header, then scan for a key by comparing stored key lengths before text. Insert
 * and Replace keep the header list in step, and Join emits the lines with CR LF.
 */
#include "base/IniLines.h"

#include "base/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>

namespace kestrava {

namespace {

bool IsBlank(char c)
{
    // Compares as unsigned, so Windows-1251 letters at 0x80 and above never count as blanks even
    // where char is signed.
    return static_cast<unsigned char>(c) <= ' ';
}

std::optional<int32_t> ParseHex(QByteArrayView digits)
{
    if (digits.isEmpty()) return std::nullopt;
    // Accumulates in 64 bits and stops as soon as the value passes 32 bits, so it cannot overflow;
    // leading zeros are allowed.
    uint64_t value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + uint64_t(digit);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // The 32-bit pattern is read as signed: "FFFFFFFF" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> ParseDecimal(QByteArrayView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty()) return std::nullopt;
    // The negative limit is one larger than the positive one: "-2147483648" is accepted,
    // "2147483648" is not. A lone sign leaves nothing and fails, as does any blank or non-digit
    // byte.
    const int64_t limit =
        negative ? -int64_t(std::numeric_limits<int32_t>::min()) : int64_t(std::numeric_limits<int32_t>::max());
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

QByteArrayView TrimBlanks(QByteArrayView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.sliced(begin, end - begin);
}

bool IsSectionHeader(QByteArrayView line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool IsHeaderOf(QByteArrayView line, QByteArrayView section)
{
    // The size test accounts for the brackets: "[Main]" (6 bytes) can match "main" (4). Only A-Z
    // are folded, so Windows-1251 letters must match exactly.
    if (line.size() != section.size() + 2 || !IsSectionHeader(line)) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < section.size(); ++i)
        if (lower(line[i + 1]) != lower(section[i])) return false;
    return true;
}

QByteArrayView ValueOfLine(QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    // A line without "=" gives a null view, which counts as empty, so callers treat it like an
    // empty value.
    return equals < 0 ? QByteArrayView() : TrimBlanks(line.sliced(equals + 1));
}

std::optional<int32_t> ParseIniInteger(QByteArrayView text)
{
    // The size test leaves a bare "0x" to the decimal parser, where the "x" fails; a bare "$"
    // reaches ParseHex with no digits and fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseHex(text.sliced(2));
    if (!text.isEmpty() && text[0] == '$') return ParseHex(text.sliced(1));
    return ParseDecimal(text);
}

tIniLines::tIniLines(const QByteArray& bytes, tForm form)
{
    buffer_.reserve(bytes.size());
    // Raw keeps each line with its blanks so untouched lines are reproduced byte for byte. A
    // header index is taken before its span is appended, so the list comes out ascending.
    const auto keep = [&](qsizetype begin, qsizetype end) {
        const QByteArrayView line(bytes.constData() + begin, end - begin);
        const QByteArrayView trimmed = TrimBlanks(line);
        if (form == tForm::Normalised && (trimmed.isEmpty() || trimmed.front() == ';')) return;
        const tSpan span = Append(form == tForm::Raw ? line : trimmed);
        if (span.keyLength == kHeader) headers_.append(spans_.size());
        spans_.append(span);
    };
    qsizetype begin = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        keep(begin, i);
        // CR LF is a single line end: "a\r\n\r\nb" yields "a", an empty line (dropped when
        // normalised) and "b".
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    // Text after the last line end is a final line; a trailing line end adds none.
    if (begin < bytes.size()) keep(begin, bytes.size());
}

tIniLines::tSpan tIniLines::Append(QByteArrayView line)
{
    tSpan span{int32_t(buffer_.size()), int32_t(line.size()), kNoKey};
    buffer_.append(line);
    const QByteArrayView trimmed = TrimBlanks(line);
    const qsizetype equals = trimmed.indexOf('=');
    // The header test comes before the "=" test, so "[a=b]" is a header, and a ";" line is never a
    // key line even with "=". A key may have length 0 ("=v"), which the negative marks keep
    // distinct.
    if (trimmed.isEmpty())
        span.keyLength = kBlank;
    else if (IsSectionHeader(trimmed))
        span.keyLength = kHeader;
    else if (trimmed.front() != ';' && equals >= 0)
        span.keyLength = int32_t(TrimBlanks(trimmed.first(equals)).size());
    return span;
}

QByteArrayView tIniLines::operator[](qsizetype index) const
{
    const tSpan span = spans_[index];
    // The view points into buffer_, which Append may reallocate, so a view from here must not be
    // held across Insert or Replace.
    return QByteArrayView(buffer_.constData() + span.begin, span.length);
}

void tIniLines::Insert(qsizetype index, QByteArrayView line)
{
    const tSpan span = Append(line);
    // Every header at or after the insertion point moves down one line, and a new header takes the
    // freed slot, which keeps the list sorted. Example: headers {0, 5} with a header inserted at 5
    // give {0, 5, 6}.
    const auto at = std::lower_bound(headers_.begin(), headers_.end(), index);
    for (auto it = at; it != headers_.end(); ++it) ++*it;
    if (span.keyLength == kHeader) headers_.insert(at, index);
    spans_.insert(index, span);
}

void tIniLines::Replace(qsizetype index, QByteArrayView line)
{
    const bool wasHeader = spans_[index].keyLength == kHeader;
    spans_[index] = Append(line);
    const bool isHeader = spans_[index].keyLength == kHeader;
    // When the line was a header, lower_bound lands exactly on its entry, so erase removes that
    // one.
    const auto at = std::lower_bound(headers_.begin(), headers_.end(), index);
    if (wasHeader && !isHeader) headers_.erase(at);
    if (isHeader && !wasHeader) headers_.insert(at, index);
}

QByteArray tIniLines::Join() const
{
    qsizetype total = 0;
    // Each line costs its length plus two for CR LF, so the result is sized once; no lines give an
    // empty array.
    for (const tSpan& span : spans_) total += span.length + 2;
    QByteArray out;
    out.reserve(total);
    for (qsizetype i = 0; i < spans_.size(); ++i) {
        out.append((*this)[i]);
        out.append("\r\n", 2);
    }
    return out;
}

qsizetype tIniLines::FindSection(QByteArrayView section) const
{
    // Only header lines are visited; the trim matters for Raw lines, which keep their blanks. The
    // first match wins.
    for (const qsizetype header : headers_)
        if (IsHeaderOf(TrimBlanks((*this)[header]), section)) return header;
    return -1;
}

qsizetype tIniLines::SectionEnd(qsizetype header) const
{
    // upper_bound skips the header itself; for the last section the range runs to the end of the
    // lines.
    const auto next = std::upper_bound(headers_.begin(), headers_.end(), header);
    return next == headers_.end() ? size() : *next;
}

qsizetype tIniLines::FindKey(qsizetype from, qsizetype to, QByteArrayView key) const
{
    for (qsizetype i = from; i < to; ++i)
        if (spans_[i].keyLength == key.size() && KeyOf(i) == key) return i;
    return -1;
}

QByteArrayView tIniLines::KeyOf(qsizetype index) const
{
    if (spans_[index].keyLength < 0) return {};
    const QByteArrayView line = TrimBlanks((*this)[index]);
    // A non-negative keyLength means Append found an "=", so indexOf cannot be -1 here.
    return TrimBlanks(line.first(line.indexOf('=')));
}

tIniBytes LoadIniBytes(const QString& path, tLinks links)
{
    QFile file(path);
    // A link or a FIFO under the name is unreadable, never waited on.
    const tFileCheck opened = OpenRegularFile(file, QIODevice::ReadOnly, links);
    // A default tIniBytes has state Missing and no bytes.
    if (opened == tFileCheck::Missing) return {};
    if (opened != tFileCheck::Regular || file.size() > kMaxIniFileSize) return {tIniBytes::Unusable, {}};
    // In pieces: the size seen a moment ago is no promise about the file now.
    QByteArray bytes;
    bytes.reserve(file.size());
    // Reading stops at the first empty piece, which is either the end or an error; the check after
    // the loop tells the two apart.
    for (QByteArray piece; !(piece = file.read(1 << 20)).isEmpty();) {
        bytes.append(piece);
        if (bytes.size() > kMaxIniFileSize) return {tIniBytes::Unusable, {}};
    }
    if (file.error() != QFileDevice::NoError) return {tIniBytes::Unusable, {}};
    return {tIniBytes::Loaded, std::move(bytes)};
}

bool SaveIniBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write is cancelled so that the old file stays in place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace kestrava
