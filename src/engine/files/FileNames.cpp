/*
 * Converts file names in both directions across the wire. Incoming Windows-1251 names become local
 * names with no path separators or control bytes, within a UTF-8 byte limit. Outgoing names become
 * one Windows-1251 byte per character, with characters the code page cannot carry replaced.
 * FitName and NumberedName cut by UTF-8 length through CutUtf8 and keep the extension where there
 * is room for it.
 */
#include "files/FileNames.h"

#include "base/Cp1251.h"

namespace kestrava {

namespace {

const QString kNeutralName = QStringLiteral("file");

// The position of the extension's dot, or -1. A leading dot names a hidden
// file, not an extension.
qsizetype ExtensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // With dot > 0, ".bashrc" has no extension, while "a.txt" has its dot at index 1.
    return dot > 0 ? dot : -1;
}

// The longest prefix of text whose UTF-8 form fits maxBytes, never splitting
// a surrogate pair.
QString CutUtf8(const QString& text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t u = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        // UTF-8 width is one byte below 0x80 and two below 0x800. It is three for the rest of the
        // BMP and for a lone surrogate, and four for a valid pair.
        const int width = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + width > maxBytes) break;
        bytes += width;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

}  // namespace

QString FitName(const QString& name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes) return name;
    const qsizetype dot = ExtensionDot(name);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const int extensionBytes = int(extension.toUtf8().size());
    // An extension that leaves no room for a name is no extension to keep.
    if (extensionBytes == 0 || extensionBytes > maxBytes / 2) return CutUtf8(name, maxBytes);
    return CutUtf8(name.left(dot), maxBytes - extensionBytes) + extension;
}

QString IncomingFileName(const QByteArray& name)
{
    QByteArray bytes = name;
    for (char& c : bytes)
        if (c == '/' || c == '\\' || uchar(c) < 32 || uchar(c) == 127) c = '_';
    const QString text = FromCp1251(bytes);
    // This is checked after conversion and after separators are replaced, so a name can never be
    // "." or "..".
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) return kNeutralName;
    return FitName(text, kMaxNameBytes);
}

QString NumberedName(const QString& name, int n, int maxBytes)
{
    if (n <= 1) return FitName(name, maxBytes);
    const qsizetype dot = ExtensionDot(name);
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    // For example, "photo.jpg" with n 2 becomes "photo (2).jpg", with the stem cut first when it
    // is too long.
    const QString suffix = QStringLiteral(" (%1)").arg(n) + extension;
    const int room = maxBytes - int(suffix.toUtf8().size());
    // When the suffix alone fills the limit, the name falls back to the number plus extension,
    // fitted again.
    return room > 0 ? CutUtf8(stem, room) + suffix : FitName(QString::number(n) + extension, maxBytes);
}

QByteArray OutgoingFileName(const QString& name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool pair = c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const QString one = pair ? name.mid(i, 2) : QString(c);
        if (pair) ++i;
        const QByteArray byte = ToCp1251(one);
        // A character is kept only if it converts to Windows-1251 and back unchanged.
        const bool carried = FromCp1251(byte) == one;
        // Colons, backslashes, control characters and unconvertible characters become '_'. Each
        // character, or surrogate pair, yields exactly one byte.
        out.append(!carried || c == u':' || c == u'\\' || c.unicode() < 32 ? '_' : byte[0]);
    }
    return out;
}

}  // namespace kestrava
