#pragma once
// Whole messages kept one after another in a few large blocks, so that a message costs its own
// bytes and not an allocation of its own: a room's stream (read by each follower from its own
// place) and what waits to be sent to one connection (read from the front, its blocks freed
// as they are read). A message never straddles two blocks; blocks grow from 256 bytes to
// 64 KiB, none past the cap its owner gives. Messages are net's, their length in their header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace relay {

class MessageBlocks {
  public:
    // A reader's place: the block and the offset in it of the next message to read.
    struct Place {
        size_t block = 0;
        size_t offset = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };
    static constexpr size_t kFirstBlockBytes = 256;
    static constexpr size_t kLargestBlockBytes = 64 * 1024;
    // What an allocation costs beyond the bytes asked for (malloc's header and rounding).
    static constexpr size_t kAllocationBytes = 16;
    static constexpr size_t kNoRoom = SIZE_MAX;

    // What appending a message of `size` bytes would add to HeldBytes (0 when it fits in the
    // last block), or kNoRoom when HeldBytes would pass `capBytes`.
    size_t CostOfAppend(size_t size, size_t capBytes) const;
    // Appends a whole message; CostOfAppend with the same cap must not have said kNoRoom.
    void Append(std::span<const uint8_t> message, size_t capBytes);

    bool AtEnd(Place place) const;
    // The whole message at a place that is not at the end, and the place after it.
    std::span<const uint8_t> At(Place place) const;
    Place After(Place place) const;

    // Takes the first message off (the queue's use): its blocks go once read through.
    void DropFirst();
    bool Empty() const { return AtEnd(first_); }
    Place First() const { return first_; }
    // Frees every block.
    void Clear();

    // Every byte allocated for the messages, with each allocation's overhead: what they cost.
    size_t HeldBytes() const { return heldBytes_; }

  private:
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };
    // The size of the block a message of `size` bytes would start, and what it would cost.
    size_t NextBlockBytes(size_t size) const;
    size_t CostOfBlock(size_t blockBytes) const;

    std::vector<Block> blocks_;
    Place first_;
    size_t heldBytes_ = 0;
};

}  // namespace relay
