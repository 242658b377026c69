#pragma once
#include "base/IniLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace kestrava {

// The writer of INI-style files: values go key by key into the existing
// file. An existing key line (the one the reader would find) is replaced, a
// missing key is added after the last line of its section, a missing section
// is added at the end of the file; every other line stays as it is.
//
// Nothing reaches the disk before Commit, which replaces the file
// crash-safely. An error stops the writing silently: later writes are
// ignored and Commit saves what was written before it.
class tIniWriter {
public:
    explicit tIniWriter(QString path);

    void WriteString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void WriteInteger(QByteArrayView section, QByteArrayView key, int64_t value);
    void WriteBool(QByteArrayView section, QByteArrayView key, bool value);

    // False when the file could not be read (then it is left untouched) or
    // could not be saved.
    bool Commit();

private:
    QString path_;
    tIniLines lines_;
    qsizetype size_ = 0;  // bytes the file will have
    bool usable_ = true;
    bool stopped_ = false;
};

}  // namespace kestrava
