#pragma once
#include "app/PlainText.h"
#include "messaging/ItemSink.h"

#include <QFont>
#include <QString>
#include <QTextCharFormat>

namespace kestrava {

// The font of the conversation views at a size: Tahoma where it is
// installed, else DejaVu Sans, else Liberation Sans.
QFont MessageFont(int pointSize);

// The character format of one of the nine message text styles.
QTextCharFormat MessageCharFormat(tTextStyle style);

}  // namespace kestrava
