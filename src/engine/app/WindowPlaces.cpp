/*
 * Saves, loads and fits message-window places kept in an INI file with one section per contact
 * UID. SaveWindowPlaces writes every open window plus the multi-answer window and reports whether
 * Commit succeeded. LoadWindowPlace reads one section and falls back to tWindowPlace defaults key
 * by key. FitWindowPlace turns a loaded place into a geometry for a given work area.
 */
#include "app/WindowPlaces.h"

#include "base/IniFile.h"
#include "base/IniWriter.h"

namespace kestrava {

namespace {

// Only the position and size, shared by contact windows and the multi-answer window, which keeps
// no State or toggles.
void WriteSize(tIniWriter& file, QByteArrayView section, const tWindowPlace& place)
{
    file.WriteInteger(section, "Top", place.Top);
    file.WriteInteger(section, "Left", place.Left);
    file.WriteInteger(section, "Height", place.Height);
    file.WriteInteger(section, "Width", place.Width);
}

}  // namespace

bool SaveWindowPlaces(const QString& path, const QList<tContactWindowPlace>& windows, const tWindowPlace& multiAnswer)
{
    tIniWriter file(path);
    for (const tContactWindowPlace& window : windows) {
        const QByteArray section = QByteArray::number(window.uid);
        WriteSize(file, section, window.place);
        file.WriteInteger(section, "State", window.place.State);
        file.WriteBool(section, "Typing", window.place.Typing);
        file.WriteBool(section, "Spelling", window.place.Spelling);
        file.WriteBool(section, "Compact", window.place.Compact);
    }
    // Written after the loop, so it is saved even when no message window is open.
    WriteSize(file, QByteArray::number(kMultiAnswerPlace), multiAnswer);
    return file.Commit();
}

tWindowPlace LoadWindowPlace(const QString& path, int32_t uid)
{
    const tIniFile file(path);
    const QByteArray section = QByteArray::number(uid);
    tWindowPlace place;
    // Each key's fallback is the field's initial value, so a missing key leaves the default.
    place.Top = file.ReadInteger(section, "Top", place.Top);
    place.Left = file.ReadInteger(section, "Left", place.Left);
    place.Height = file.ReadInteger(section, "Height", place.Height);
    place.Width = file.ReadInteger(section, "Width", place.Width);
    place.State = file.ReadInteger(section, "State", place.State);
    place.Typing = file.ReadBool(section, "Typing", place.Typing);
    place.Spelling = file.ReadBool(section, "Spelling", place.Spelling);
    place.Compact = file.ReadBool(section, "Compact", place.Compact);
    return place;
}

tPlacedWindow FitWindowPlace(const tWindowPlace& place, const QPoint& currentPosition, const QRect& workArea)
{
    // Values from a damaged file must not overflow the rectangle arithmetic.
    constexpr int32_t kFar = 1 << 20;
    // A value such as a Left of 2000000 is rejected here before any rectangle is built from it.
    const auto sane = [](int32_t value) { return value > -kFar && value < kFar; };

    QPoint topLeft = currentPosition;
    // A Top of kNoPosition means no stored position, so the stored Left is ignored and the current
    // position is kept.
    if (place.Top != tWindowPlace::kNoPosition) topLeft = QPoint(place.Left, place.Top);
    const bool inside = sane(topLeft.x()) && sane(topLeft.y()) && place.Width > 0 && place.Width < kFar &&
                        place.Height > 0 && place.Height < kFar &&
                        workArea.contains(QRect(topLeft, QSize(place.Width, place.Height)));
    if (inside) return {QRect(topLeft, QSize(place.Width, place.Height)), place.State == 2};

    const tWindowPlace defaults;
    // Example: a 1920x1040 work area at (0,0) places the default 412x331 window at (754, 354),
    // integer division dropping the half pixel.
    const QRect centred(workArea.x() + (workArea.width() - defaults.Width) / 2,
                        workArea.y() + (workArea.height() - defaults.Height) / 2, defaults.Width, defaults.Height);
    // The maximised flag still follows State when the size falls back.
    return {centred, place.State == 2};
}

}  // namespace kestrava
