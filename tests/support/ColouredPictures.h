#pragma once
// Pictures for views without a theme: a plain square per name, its colour
// taken from the name, so that tests can tell pictures apart by a pixel.
#include "messaging/PictureProvider.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>

namespace kestrava::test {

class tColouredPictures final : public tPictureProvider {
public:
    static QColor ColourOf(const QString& name) { return QColor::fromHsv(int(qHash(name) % 360), 200, 200); }

    QPixmap Picture(const QString& name) override
    {
        ++requests;
        if (name == missing) return {};
        QPixmap square(16, 16);
        square.fill(ColourOf(name));
        return square;
    }
    QString AnimationFile(const QString& name) override { return animations.value(name); }
    QPixmap StatusPicture(int number) override { return Picture(QStringLiteral("status") + QString::number(number)); }

    QHash<QString, QString> animations;  // picture name -> animated file
    QString missing;                     // a name the theme does not have
    int requests = 0;
};

}  // namespace kestrava::test
