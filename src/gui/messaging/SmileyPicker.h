#pragma once
#include <QDialog>

namespace kestrava {

class tPictureProvider;
class tSmileyCodes;

// Picks one smiley of the set: a grid of the smileys that have a code and
// a picture, their codes as hints.
class TSmileyPicker : public QDialog {
    Q_OBJECT

public:
    TSmileyPicker(const tSmileyCodes& codes, tPictureProvider& pictures, QWidget* parent = nullptr);

    // The SmileyNumber chosen; 0 when none was.
    int Chosen() const { return chosen_; }
    int Offered() const { return offered_; }

private:
    int chosen_ = 0;
    int offered_ = 0;
};

}  // namespace kestrava
