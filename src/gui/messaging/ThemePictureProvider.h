#pragma once
#include "messaging/PictureProvider.h"

#include <QHash>

namespace kestrava {

// The windowed program's pictures: "z..." names from the theme library,
// extended-status numbers from the list built into the program. Smiley
// pictures come with the smiley set; until then a smiley has none and shows
// as its code. Each picture is decoded once.
class tThemePictureProvider final : public tPictureProvider {
public:
    QPixmap Picture(const QString& name) override;
    QPixmap StatusPicture(int number) override;

private:
    QHash<QString, QPixmap> pictures_;
};

}  // namespace kestrava
