/*
 * Fills and places a frameless tool-tip window that describes a contact. ShowFor takes the lines
 * from PopupAboutLines: the first becomes the bold highlighted name, the last becomes the
 * word-wrapped phrase, and those between become the plain lines. It then sizes the window to that
 * text within the screen's work area and moves it next to the pointer. Text joins the three labels
 * back together with line breaks.
 */
#include "contacts/PopupAboutUserForm.h"

#include "app/PlainText.h"
#include "profiles/PopupAboutText.h"
#include "ui/RoundedRegion.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrava {

TPopupAboutUserForm::TPopupAboutUserForm(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Shown as a tool tip that takes neither activation nor focus, so the keyboard stays with the
    // window underneath.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    PanelName = new tPlainLabel(this);
    QFont bold = PanelName->font();
    bold.setBold(true);
    PanelName->setFont(bold);
    PanelName->setAutoFillBackground(true);
    PanelName->setBackgroundRole(QPalette::Highlight);
    PanelName->setForegroundRole(QPalette::HighlightedText);
    LabelLines = new tPlainLabel(this);
    LabelPhrase = new tPlainLabel(this);
    LabelPhrase->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(PanelName);
    layout->addWidget(LabelLines);
    layout->addWidget(LabelPhrase);
}

QString TPopupAboutUserForm::Text() const
{
    return PanelName->text() + u'\n' + LabelLines->text() + u'\n' + LabelPhrase->text();
}

void TPopupAboutUserForm::ShowFor(const tContact& contact, QPoint pointer, bool rounded)
{
    const QStringList lines = PopupAboutLines(contact);
    PanelName->setText(lines.first());
    // Everything between the first and the last line; with exactly two lines this is empty.
    LabelLines->setText(lines.mid(1, lines.size() - 2).join(u'\n'));
    LabelPhrase->setText(lines.last());
    // An empty phrase hides its label so it adds no blank row.
    LabelPhrase->setVisible(!lines.last().isEmpty());

    const QScreen* screen = QGuiApplication::screenAt(pointer);
    // With no screen under the pointer, a 32768-pixel square stands in as the area, so the limits
    // below barely bind.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    // A phrase of any length wraps within the screen; what does not fit below is cut.
    const int phraseWidth = QFontMetrics(LabelPhrase->font()).horizontalAdvance(lines.last());
    // Worked example: a phrase 300 px wide on a 1920-wide area gives min(339, 960) = 339; a 150 px
    // phrase gives 241; a 3000 px phrase gives 960 and wraps.
    int width = std::min(phraseWidth > 199 ? phraseWidth + 39 : 241, std::max(241, area.width() / 2));
    // The name and the lines do not wrap: the pop-up is as wide as they are, within the screen.
    const QMargins margins = layout()->contentsMargins();
    int linesWidth = QFontMetrics(PanelName->font()).horizontalAdvance(lines.first());
    for (const QString& line : LabelLines->text().split(u'\n'))
        linesWidth = std::max(linesWidth, QFontMetrics(LabelLines->font()).horizontalAdvance(line));
    // The widest unwrapped line, plus the 8 + 8 margins and 2 pixels, can widen the window but
    // never past the area; for example, a 400 px line gives 418.
    width = std::min(std::max(width, linesWidth + margins.left() + margins.right() + 2), area.width());
    setFixedWidth(width);
    setMaximumHeight(area.height());
    // With the width fixed, adjustSize lets the height follow the wrapped phrase, capped at the
    // area's height. The placement below needs that height.
    adjustSize();
    QPoint place(pointer.x(), pointer.y() + 7);
    // When the window would pass the area's bottom, it goes above the pointer instead, 7 pixels
    // clear.
    if (place.y() + height() > area.bottom()) place.setY(pointer.y() - 7 - height());
    if (place.x() + width > area.right()) place.setX(pointer.x() - width);
    move(place);
    // The mask is built from the size just computed, so it must come after adjustSize.
    if (rounded)
        setMask(RoundedRegion(size()));
    else
        clearMask();
    show();
    raise();
}

}  // namespace kestrava
