/*
 * Keeps players by name in a hash, each with the set of viewers using it, and a separate set of
 * visible viewers. Attach, Detach and SetVisible change these sets and then call Update on the
 * affected players. Update starts or resumes a movie when any of its viewers is visible and pauses
 * it otherwise. Each viewer's destruction detaches it through a single connection, however many
 * players it uses.
 */
#include "messaging/AnimationPool.h"

#include <QMovie>

namespace kestrava {

tAnimationPool::tAnimationPool(QObject* parent) : QObject(parent) {}

tAnimationPool::~tAnimationPool() = default;

QMovie* tAnimationPool::Attach(const QString& name, const QString& file, QObject* viewer)
{
    auto it = players_.find(name);
    if (it == players_.end()) {
        auto player = std::make_shared<tPlayer>();
        auto movie = std::make_unique<QMovie>(file);
        // A still picture or an unreadable file gets no player.
        if (movie->isValid() && movie->frameCount() != 1) {
            movie->setCacheMode(QMovie::CacheAll);
            player->movie = std::move(movie);
        }
        it = players_.insert(name, player);
    }
    tPlayer& player = **it;
    if (!player.movie) return nullptr;
    if (!player.viewers.contains(viewer)) {
        player.viewers.insert(viewer);
        if (!watched_.contains(viewer)) {
            watched_.insert(viewer);
            connect(viewer, &QObject::destroyed, this, [this, viewer] { Detach(viewer); });
        }
    }
    Update(player);
    return player.movie.get();
}

void tAnimationPool::Detach(QObject* viewer)
{
    visible_.remove(viewer);
    // Dropping the connection lets a viewer detached early be attached again, which then makes a
    // new one.
    if (watched_.remove(viewer)) disconnect(viewer, &QObject::destroyed, this, nullptr);
    for (auto& player : players_)
        if (player->viewers.remove(viewer)) Update(*player);
}

void tAnimationPool::SetVisible(QObject* viewer, bool visible)
{
    if (visible)
        visible_.insert(viewer);
    else
        visible_.remove(viewer);
    for (auto& player : players_)
        if (player->viewers.contains(viewer)) Update(*player);
}

QMovie* tAnimationPool::Player(const QString& name) const
{
    const auto it = players_.find(name);
    return it == players_.end() ? nullptr : (*it)->movie.get();
}

void tAnimationPool::Update(tPlayer& player)
{
    if (!player.movie) return;
    bool seen = false;
    for (QObject* viewer : std::as_const(player.viewers)) seen = seen || visible_.contains(viewer);
    QMovie& movie = *player.movie;
    if (seen) {
        if (movie.state() == QMovie::NotRunning)
            movie.start();
        else if (movie.state() == QMovie::Paused)
            movie.setPaused(false);
    } else if (movie.state() == QMovie::Running) {
        movie.setPaused(true);
    }
}

}  // namespace kestrava
