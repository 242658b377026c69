#pragma once
#include <QList>
#include <QPixmap>
#include <QWidget>

namespace kestrava {

struct tPopupEntry {
    QString text;
    QPixmap picture;
    // The entry in force now (the current status) carries a check mark.
    bool checked = false;
};

// The small pop-up list: rows of 20 pixels with a picture and a text, a thin
// raised frame, the hovered row on the selector picture. Each request makes
// its own list; Show waits, running events, until it closes.
class TMiniPopupForm : public QWidget {
    Q_OBJECT

public:
    TMiniPopupForm(QList<tPopupEntry> entries, int listWidth, QWidget* parent = nullptr);

    // Shows the list with its top-left corner at the point, inside the
    // screen that holds the point; answers the chosen entry, -1 for none.
    int ShowPopupList(QPoint topLeft, int preselected = -1);
    int Selected() const { return selected_; }
    // Chooses the selected entry, as a click does.
    void Choose(int index);

    const QList<tPopupEntry>& Entries() const { return entries_; }
    // Where an entry's text is drawn.
    QRect TextRoom(int index) const;

    static constexpr int kRowHeight = 20;
    // Room kept at the right end of a row for the check mark.
    static constexpr int kMarkWidth = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int RowAt(QPoint point) const;

    QList<tPopupEntry> entries_;
    QPixmap selector_;
    int selected_ = -1;
    int result_ = -1;
};

}  // namespace kestrava
