#pragma once
#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

namespace kestrava {

// Where a message window was, as kept in the ".win" file: one section per
// contact, named by its UID, plus kMultiAnswerPlace for the multi-address
// answer window (only its position and size).
struct tWindowPlace {
    static constexpr int32_t kNoPosition = -1000;
    int32_t Top = kNoPosition, Left = kNoPosition;
    int32_t Height = 331, Width = 412;
    int32_t State = 0;  // 0 normal, 1 minimised, 2 maximised
    bool Typing = true, Spelling = false, Compact = false;
};

inline constexpr int32_t kMultiAnswerPlace = 99999999;

struct tContactWindowPlace {
    int32_t uid = 0;
    tWindowPlace place;
};

// Writes the places of the open message windows and of the multi-address
// answer window. False when the file could not be read or saved.
bool SaveWindowPlaces(const QString& path, const QList<tContactWindowPlace>& windows, const tWindowPlace& multiAnswer);

// One contact's place (or kMultiAnswerPlace), defaults for what is missing.
tWindowPlace LoadWindowPlace(const QString& path, int32_t uid);

struct tPlacedWindow {
    QRect geometry;
    bool maximised = false;
};

// The geometry a window gets from its stored place: Top and Left when stored
// (else the current position), Height and Width; a window that does not lie
// wholly inside the work area gets the default size, centred in it. Only
// State 2 restores maximised.
tPlacedWindow FitWindowPlace(const tWindowPlace& place, const QPoint& currentPosition, const QRect& workArea);

}  // namespace kestrava
