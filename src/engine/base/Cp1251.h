#pragma once
#include <QByteArray>
#include <QString>

namespace kestrava {

// The one place where text crosses between the single-byte Windows-1251 form
// of the wire and the files, and the QString form of the user interface.
// Characters without a Windows-1251 form become one "?" each, surrogate
// pairs included.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

}  // namespace kestrava
