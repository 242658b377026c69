#pragma once
#include <QPixmap>
#include <QString>

namespace kestrava {

// Where the conversation views and input boxes take their pictures from:
// the theme library ("z..." names) and the smiley set (SmileyNumber in
// decimal). The program connects the theme; tests give plain squares.
class tPictureProvider {
public:
    virtual ~tPictureProvider() = default;
    // Null when there is no such picture.
    virtual QPixmap Picture(const QString& name) = 0;
    // The file (or ":/" resource) the picture animates from; empty when it is
    // still.
    virtual QString AnimationFile(const QString&) { return {}; }
    // A 16 x 16 picture of the extended-status list; null when unknown.
    virtual QPixmap StatusPicture(int number) = 0;
};

}  // namespace kestrava
