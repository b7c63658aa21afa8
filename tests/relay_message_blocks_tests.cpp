// The relay's blocks of whole messages: what goes in comes out whole and in order, however
// the blocks fall; what they hold never passes the cap given; a queue's blocks go once read.

#include <gtest/gtest.h>

#include <vector>

#include "relay/message_blocks.h"

namespace {

using relay::MessageBlocks;

// A message of `bodyBytes` (0..512) whose every byte names it.
std::vector<uint8_t> Message(size_t bodyBytes, uint8_t name) {
    std::vector<uint8_t> bytes{0x13, static_cast<uint8_t>(bodyBytes),
                               static_cast<uint8_t>(bodyBytes >> 8)};
    bytes.resize(3 + bodyBytes, name);
    return bytes;
}

// Messages of each size from 0 to 512 bytes of body, taken in turn, until the cap refuses one:
// each that went in is read back whole, in order, from a reader's place, and what is held
// never passes the cap.
TEST(RelayMessageBlocks, GivesBackEveryMessageWholeAndHoldsNoMoreThanItsCap) {
    for (const size_t cap : {size_t{600}, size_t{5000}, size_t{300000}}) {
        SCOPED_TRACE(cap);
        MessageBlocks blocks;
        std::vector<std::vector<uint8_t>> appended;
        for (size_t i = 0;; ++i) {
            const auto message = Message((i * 37) % 513, static_cast<uint8_t>(i));
            const size_t cost = blocks.CostOfAppend(message.size(), cap);
            if (cost == MessageBlocks::kNoRoom) break;
            const size_t before = blocks.HeldBytes();
            blocks.Append(message, cap);
            EXPECT_EQ(blocks.HeldBytes(), before + cost);
            ASSERT_LE(blocks.HeldBytes(), cap);
            appended.push_back(message);
        }
        ASSERT_FALSE(appended.empty());
        MessageBlocks::Place place;
        for (const auto& message : appended) {
            ASSERT_FALSE(blocks.AtEnd(place));
            const auto read = blocks.At(place);
            EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.end()), message);
            place = blocks.After(place);
        }
        EXPECT_TRUE(blocks.AtEnd(place));
    }
}

// The smallest messages cost little more than their own bytes; read from the front, as a
// queue is, their blocks are freed, and an emptied queue keeps at most one small block.
TEST(RelayMessageBlocks, CostsAboutWhatItsMessagesWeighAndFreesWhatIsRead) {
    constexpr size_t kCap = 64u << 20;
    constexpr size_t kMessages = 1'000'000;
    MessageBlocks queue;
    const auto smallest = Message(0, 0);
    for (size_t i = 0; i < kMessages; ++i) queue.Append(smallest, kCap);
    EXPECT_LT(queue.HeldBytes(), kMessages * smallest.size() * 101 / 100);
    for (size_t i = 0; i < kMessages / 2; ++i) queue.DropFirst();
    EXPECT_LT(queue.HeldBytes(), kMessages * smallest.size() * 51 / 100 + 2 * 65536);
    for (size_t i = 0; i < kMessages / 2; ++i) {
        ASSERT_FALSE(queue.Empty());
        queue.DropFirst();
    }
    EXPECT_TRUE(queue.Empty());
    EXPECT_LT(queue.HeldBytes(), 4 * MessageBlocks::kFirstBlockBytes);
}

}  // namespace
