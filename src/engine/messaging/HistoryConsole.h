#pragma once
#include <QStringList>

namespace kestrava {

class tHistory;

// The headless peer's history commands, one reply line per element.
//
// "history NUMBER MODE [K]": NUMBER is a UID, "multi" or "service"; MODE is
// 0 (all), 1 (message window: the last K records, default 4), 2 (from the
// moment K, "YYYY-MM-DDTHH:MM:SS", default every record) or 3 (the last 20).
// Replies "record OFFSET own|in YYYY-MM-DD HH:MM:SS UID BASE64" per record
// (UID: who wrote it; BASE64: the text) and "end COUNT"; COUNT is -1 after a
// read failure. Wrong arguments give one "error ..." line.
QStringList HistoryCommand(tHistory& history, const QStringList& arguments);

// "flush": writes the queue now; replies "flushed N".
QStringList FlushCommand(tHistory& history);

}  // namespace kestrava
