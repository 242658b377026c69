#pragma once
#include <QHash>
#include <cstdint>
#include <deque>

namespace kestrava {

// Which heading of a conversation each sent message's delivery report
// marks: the window adds the message id its line went out with and the
// item of the heading's picture; an Ok or TextIsSpam takes its own one.
// Reports may come in any order; an unknown id, or -1, marks nothing.
class tDeliveryMarks {
public:
    // Messages whose report never comes are forgotten, oldest first, beyond
    // this many.
    static constexpr int kMaxPending = 4096;

    void Add(int32_t messageId, int headingItem);
    // The heading item of that message, forgotten once taken; -1 when none.
    int Take(int32_t messageId);
    bool Has(int32_t messageId) const { return items_.contains(messageId); }
    // The conversation was cleared: no heading is left to mark.
    void Clear();
    int PendingCount() const { return int(items_.size()); }

private:
    QHash<int32_t, int> items_;
    std::deque<int32_t> order_;
};

}  // namespace kestrava
