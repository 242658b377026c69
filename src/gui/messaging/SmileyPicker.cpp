/*
 * Builds a frameless popup grid with one button for each smiley that has both a code and a
 * picture. Clicking a button stores its number and accepts the dialog, so Chosen reads 0 when the
 * popup is closed any other way.
 */
#include "messaging/SmileyPicker.h"

#include "base/Cp1251.h"
#include "messaging/PictureProvider.h"
#include "messaging/SmileyCodes.h"
#include "messaging/TextFormats.h"

#include <QGridLayout>
#include <QToolButton>

namespace kestrava {

TSmileyPicker::TSmileyPicker(const tSmileyCodes& codes, tPictureProvider& pictures, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Popup)
{
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    for (int group = 1; group <= tSmileyCodes::kGroups; ++group)
        for (int index = 1; index <= tSmileyCodes::kPerGroup; ++index) {
            // Group 2, index 7 gives smiley number 207; the picture is looked up by that number as
            // text.
            const int number = group * 100 + index;
            const QByteArray code = codes.Code(number);
            const QPixmap picture = code.isEmpty() ? QPixmap() : pictures.Picture(QString::number(number));
            // Skipped smileys leave no gap in the grid, because offered_ counts only placed
            // buttons.
            if (picture.isNull()) continue;
            auto* button = new QToolButton(this);
            button->setAutoRaise(true);
            button->setIcon(picture);
            button->setIconSize(picture.size());
            button->setToolTip(PlainToolTip(FromCp1251(code)));
            connect(button, &QToolButton::clicked, this, [this, number] {
                chosen_ = number;
                accept();
            });
            // Twelve buttons per row: the thirteenth button (offered_ 12) lands at row 1, column
            // 0.
            grid->addWidget(button, offered_ / 12, offered_ % 12);
            ++offered_;
        }
}

}  // namespace kestrava
