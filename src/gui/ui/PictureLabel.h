#pragma once
#include <QString>

class QLabel;

namespace kestrava {

// Shows a picture file in the label. An animated GIF moves when animate is
// set and shows its first frame otherwise. False, leaving the label as it
// was, when the file is missing, too large or cannot be decoded (the caller
// shows its default).
bool LoadPictureFile(QLabel& label, bool animate, const QString& path);

}  // namespace kestrava
