#pragma once
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

class QMovie;

namespace kestrava {

// One player per animated picture, shared by every view that shows it; a
// player runs only while at least one of its views is visible, so that a
// hidden conversation full of smileys costs nothing.
class tAnimationPool : public QObject {
    Q_OBJECT

public:
    explicit tAnimationPool(QObject* parent = nullptr);
    ~tAnimationPool() override;

    // The player of the picture, created from the file on first use; null
    // when the file holds no animation. The viewer is counted as a user of
    // the player until it is destroyed or detached.
    QMovie* Attach(const QString& name, const QString& file, QObject* viewer);
    void Detach(QObject* viewer);
    // Viewers are hidden until they say otherwise.
    void SetVisible(QObject* viewer, bool visible);

    QMovie* Player(const QString& name) const;

private:
    struct tPlayer {
        std::unique_ptr<QMovie> movie;
        QSet<QObject*> viewers;
    };
    void Update(tPlayer& player);

    QHash<QString, std::shared_ptr<tPlayer>> players_;
    QSet<QObject*> visible_;
    QSet<QObject*> watched_;  // viewers whose destruction detaches them
};

}  // namespace kestrava
