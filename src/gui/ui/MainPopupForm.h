#pragma once
#include "app/Statuses.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

namespace kestrava {

class tLanguageTexts;

enum class tTrayMenuItem { None, ShowHide, Setup, Internet, Status, Lock, ChangeUser, Exit };

struct tTrayMenuChoice {
    tTrayMenuItem item = tTrayMenuItem::None;
    tStatusesOnline status = tStatusesOnline::Online;  // for Status
};

// The tray menu: the background picture in the bottom-right corner, the
// strip along the left edge, 18-pixel items and 7-pixel separators, the
// selector picture under the pointer. Each request makes its own menu;
// Show waits, running events, until it closes, and answers the item chosen.
// Items whose window does not exist yet are drawn grey and choose nothing.
class TMainPopupForm : public QWidget {
    Q_OBJECT

public:
    struct tOptions {
        bool mainVisible = false;
        bool setupAvailable = false;
        bool internetAvailable = false;
    };

    TMainPopupForm(const tLanguageTexts& texts, const QString& setupHint, const QString& internetHint,
                   const tOptions& options, QWidget* parent = nullptr);

    // Opens at the point: right of and below it when that fits on the
    // point's screen, else left of or above it.
    tTrayMenuChoice ShowTrayMenu(QPoint at);

    // The item under a point of the menu: the lowest whose highlight lies
    // above the point, the first when none does.
    int ItemAt(int y) const;
    // Acts as a click on the item at this index.
    void Choose(int index);
    // The indexes of the items, for tests.
    int IndexOf(tTrayMenuItem item, tStatusesOnline status = tStatusesOnline::Online) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct tRow {
        tTrayMenuItem item = tTrayMenuItem::None;  // None: a separator
        tStatusesOnline status = tStatusesOnline::Online;
        QString text;
        QPixmap icon;
        bool enabled = true;
        int y = 0;
        int separatorWidth = 205;
    };
    void AddItem(tTrayMenuItem item, const QString& text, const QPixmap& icon, bool enabled = true,
                 tStatusesOnline status = tStatusesOnline::Online);
    void AddSeparator(int width = 205);

    QList<tRow> rows_;
    int nextY_ = 3;
    QPixmap background_;
    QPixmap selector_;
    int current_ = -1;
    bool pointerInside_ = false;
    tTrayMenuChoice result_;
};

}  // namespace kestrava
