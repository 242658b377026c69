#include "ui/StatusIcons.h"

#include "ui/ThemeLibrary.h"

#include <QString>

// The lists are compiled into kestrava_gui; a static library must ask for
// them by name or the linker may leave them out.
static void InitStatusImages()
{
    Q_INIT_RESOURCE(kestrava_status_images);
}

namespace kestrava {

namespace {

QPixmap Picture(std::string_view list, int count, int index)
{
    if (index < 0 || index >= count) return {};
    static const bool initialised = (InitStatusImages(), true);
    Q_UNUSED(initialised);
    return QPixmap::fromImage(ReadPngFile(QStringLiteral(":/StatusImages/") +
                                          QString::fromStdString(StatusImageName(list, index)) +
                                          QStringLiteral(".png")));
}

}  // namespace

QIcon StatusIcon(int index)
{
    const QPixmap picture = StatusPixmap(index);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

QPixmap StatusPixmap(int index)
{
    return Picture(IconList::Name, IconList::Count, index);
}

QPixmap AltStatusPixmap(int index)
{
    if (index < 0 || index >= AltIconList::Count) return {};
    return StatusPixmap(index + 1);
}

QPixmap XStatusPixmap(int index)
{
    return Picture(xStatusesList::Name, xStatusesList::Count, index);
}

}  // namespace kestrava
