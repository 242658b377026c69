/*
 * Decodes the file once through the image overload of LoadPictureFile, so a failure returns before
 * the label is changed. It then gives the label either a QMovie parented to it or a still pixmap
 * of the decoded first image.
 */
#include "ui/PictureLabel.h"

#include "ui/PictureFile.h"

#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPixmap>

namespace kestrava {

namespace {

// Drops an animation this code gave the label earlier.
void DropOwnMovie(QLabel& label)
{
    QMovie* old = label.movie();
    // Only a movie parented to the label is deleted, and later, so a movie owned elsewhere is left
    // alone.
    if (old && old->parent() == &label) old->deleteLater();
}

}  // namespace

bool LoadPictureFile(QLabel& label, bool animate, const QString& path)
{
    QImage first;
    if (!LoadPictureFile(first, path)) return false;
    if (animate && IsGifPath(path) && QImageReader(path, "gif").supportsAnimation()) {
        auto* movie = new QMovie(path, "gif", &label);
        DropOwnMovie(label);
        label.setMovie(movie);
        movie->start();
        return true;
    }
    DropOwnMovie(label);
    label.setPixmap(QPixmap::fromImage(first));
    return true;
}

}  // namespace kestrava
