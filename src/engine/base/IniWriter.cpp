#include "base/IniWriter.h"

namespace kestrava {

namespace {

// A line break inside a value would split it into lines of its own.
QByteArray OneLine(QByteArrayView text)
{
    QByteArray line = text.toByteArray();
    line.replace('\r', ' ').replace('\n', ' ');
    return line;
}

}  // namespace

tIniWriter::tIniWriter(QString path) : path_(std::move(path))
{
    const tIniBytes file = LoadIniBytes(path_);
    usable_ = file.state != tIniBytes::Unusable;
    lines_ = tIniLines(file.bytes, tIniLines::tForm::Raw);
    size_ = lines_.Join().size();
}

void tIniWriter::WriteString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    if (!usable_ || stopped_) return;
    const QByteArray line = OneLine(key) + '=' + OneLine(value);
    const QByteArray header = '[' + OneLine(section) + ']';
    // The file must stay small enough for the reader to load it.
    if (size_ + line.size() + header.size() + 4 > kMaxIniFileSize) {
        stopped_ = true;
        return;
    }

    const qsizetype start = lines_.FindSection(section);
    if (start < 0) {
        lines_.Insert(lines_.size(), header);
        lines_.Insert(lines_.size(), line);
        size_ += header.size() + line.size() + 4;
        return;
    }
    const qsizetype end = lines_.SectionEnd(start);
    const qsizetype existing = lines_.FindKey(start + 1, end, key);
    if (existing >= 0) {
        size_ += line.size() - lines_[existing].size();
        lines_.Replace(existing, line);
        return;
    }
    qsizetype last = end - 1;  // after the last line of the section that is not blank
    while (last > start && lines_.IsBlank(last)) --last;
    lines_.Insert(last + 1, line);
    size_ += line.size() + 2;
}

void tIniWriter::WriteInteger(QByteArrayView section, QByteArrayView key, int64_t value)
{
    WriteString(section, key, QByteArray::number(value));
}

void tIniWriter::WriteBool(QByteArrayView section, QByteArrayView key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool tIniWriter::Commit()
{
    return usable_ && SaveIniBytes(path_, lines_.Join());
}

}  // namespace kestrava
