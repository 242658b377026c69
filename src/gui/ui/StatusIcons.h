#pragma once
#include "ui/StatusImages.h"

#include <QIcon>
#include <QPixmap>

namespace kestrava {

// The image lists built into the program (indexes in ui/StatusImages.h of the
// engine). An index outside a list gives an empty picture.

// IconList: states, waiting messages, group marks, the blank flash phase.
QIcon StatusIcon(int index);
QPixmap StatusPixmap(int index);
// AltIconList: the status button's picture for status index + 1.
QPixmap AltStatusPixmap(int index);
// xStatusesList: the birthday mark, the extended statuses, "none".
QPixmap XStatusPixmap(int index);

}  // namespace kestrava
