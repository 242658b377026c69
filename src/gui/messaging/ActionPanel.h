#pragma once
#include <QFrame>
#include <vector>

namespace kestrava {

// The panel beside the contact's name that shows what the contact does:
// the typing text, each letter drawn white or black as the animation says.
// It never keeps the focus; a click gives it to the input box.
class TActionPanel : public QFrame {
    Q_OBJECT

public:
    explicit TActionPanel(QWidget* parent = nullptr);

    // An empty text clears the panel.
    void SetFrame(const QString& text, const std::vector<bool>& white);
    const QString& Text() const { return text_; }
    const std::vector<bool>& White() const { return white_; }

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString text_;
    std::vector<bool> white_;
};

}  // namespace kestrava
