/*
 * Maps sent message ids to heading items within a bound of kMaxPending. items_ answers the
 * lookups, and order_ keeps the order in which ids were added, so the oldest can be evicted first.
 */
#include "messaging/DeliveryMarks.h"

#include <algorithm>

namespace kestrava {

void tDeliveryMarks::Add(int32_t messageId, int headingItem)
{
    if (messageId == -1 || headingItem < 0) return;
    // Re-adding an id that is still known updates its item but keeps its original place in the
    // order.
    if (!items_.contains(messageId)) order_.push_back(messageId);
    items_.insert(messageId, headingItem);
    // Taken ids stay in order_ until they are swept here.
    if (order_.size() > 2 * size_t(kMaxPending))
        std::erase_if(order_, [this](int32_t id) { return !items_.contains(id); });
    while (items_.size() > kMaxPending) {
        // The front id may already have been taken; removing it is then harmless, and the loop
        // goes on because it tests items_.size().
        items_.remove(order_.front());
        order_.pop_front();
    }
}

int tDeliveryMarks::Take(int32_t messageId)
{
    const auto it = items_.constFind(messageId);
    if (it == items_.constEnd()) return -1;
    const int item = it.value();
    items_.erase(it);
    // The id stays in order_ until the next sweep in Add.
    return item;
}

void tDeliveryMarks::Clear()
{
    items_.clear();
    order_.clear();
}

}  // namespace kestrava
