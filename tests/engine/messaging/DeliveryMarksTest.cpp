/*
 * Tests the table that pairs a sent message's report id with its position. Take returns and
 * forgets the position for an id. Id -1 is never stored, and Clear forgets everything. Beyond
 * kMaxPending entries, the oldest are dropped.
 */
#include "messaging/DeliveryMarks.h"

#include <gtest/gtest.h>

using namespace kestrava;

TEST(DeliveryMarks, EachReportMarksItsOwnMessageInAnyOrder)
{
    tDeliveryMarks marks;
    marks.Add(11111111, 0);
    marks.Add(22222222, 7);
    marks.Add(33333333, 14);
    // Reports may come in any order; each returns the position given to Add.
    EXPECT_EQ(marks.Take(33333333), 14);
    EXPECT_EQ(marks.Take(11111111), 0);
    EXPECT_EQ(marks.Take(11111111), -1) << "a second report marks nothing";
    EXPECT_EQ(marks.Take(44444444), -1) << "unknown id";
    EXPECT_EQ(marks.Take(-1), -1) << "automatic answers are never marked";
    EXPECT_EQ(marks.Take(22222222), 7);
    EXPECT_EQ(marks.PendingCount(), 0);
}

TEST(DeliveryMarks, ClearingTheConversationForgetsEveryHeading)
{
    tDeliveryMarks marks;
    // Add ignores id -1, so the count stays 0.
    marks.Add(-1, 3);
    EXPECT_EQ(marks.PendingCount(), 0);
    marks.Add(11111111, 3);
    marks.Clear();
    EXPECT_EQ(marks.Take(11111111), -1);
}

TEST(DeliveryMarks, MessagesWithoutReportAreForgottenOldestFirst)
{
    tDeliveryMarks marks;
    const int total = tDeliveryMarks::kMaxPending * 3;
    // 3 × kMaxPending adds, with every odd one taken at once, leave more even ones than fit, so
    // the oldest are dropped.
    for (int i = 0; i < total; ++i) {
        marks.Add(10000000 + i, i);
        // Every other message is answered at once.
        if (i % 2) {
            EXPECT_EQ(marks.Take(10000000 + i), i);
        }
    }
    // Full, less the last message, which was answered.
    EXPECT_EQ(marks.PendingCount(), tDeliveryMarks::kMaxPending - 1);
    // The very first message was dropped, while the newest unanswered one, total − 2, is still
    // there.
    EXPECT_EQ(marks.Take(10000000), -1);
    EXPECT_EQ(marks.Take(10000000 + total - 2), total - 2);
}
