#include "relay/message_blocks.h"

#include <algorithm>
#include <cstring>

namespace relay {
namespace {

// A message's length, from its header: a type, then its body's length (little-endian).
size_t MessageBytes(const uint8_t* header) {
    return 3 + (static_cast<size_t>(header[1]) | static_cast<size_t>(header[2]) << 8);
}

// A queue that empties keeps its last block if it is this small, so that an idle connection
// allocates nothing for each message, and one that once held a burst gives its memory back.
constexpr size_t kKeptBlockBytes = 4 * MessageBlocks::kFirstBlockBytes;

}  // namespace

size_t MessageBlocks::NextBlockBytes(size_t size) const {
    const size_t grown = blocks_.empty() ? kFirstBlockBytes : 2 * blocks_.back().size;
    return std::max(size, std::min(grown, kLargestBlockBytes));
}

size_t MessageBlocks::CostOfBlock(size_t blockBytes) const {
    size_t cost = blockBytes + kAllocationBytes;
    if (blocks_.size() == blocks_.capacity()) {
        // The table of blocks grows too: to 4 entries, then by doubling (Append reserves so).
        const size_t capacity = blocks_.capacity();
        cost += (std::max<size_t>(4, 2 * capacity) - capacity) * sizeof(Block);
        if (capacity == 0) cost += kAllocationBytes;
    }
    return cost;
}

size_t MessageBlocks::CostOfAppend(size_t size, size_t capBytes) const {
    if (!blocks_.empty() && blocks_.back().size - blocks_.back().used >= size) return 0;
    const size_t cost = CostOfBlock(NextBlockBytes(size));
    if (heldBytes_ + cost <= capBytes) return cost;
    // Near the cap, a smaller block: all the cap leaves, if the message fits in it.
    const size_t overhead = CostOfBlock(0);
    if (heldBytes_ + overhead + size > capBytes) return kNoRoom;
    return capBytes - heldBytes_;
}

void MessageBlocks::Append(std::span<const uint8_t> message, size_t capBytes) {
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < message.size()) {
        const size_t cost = CostOfAppend(message.size(), capBytes);
        const size_t blockBytes = cost - CostOfBlock(0);
        if (blocks_.size() == blocks_.capacity())
            blocks_.reserve(std::max<size_t>(4, 2 * blocks_.capacity()));
        blocks_.push_back(Block{std::make_unique<uint8_t[]>(blockBytes), blockBytes, 0});
        heldBytes_ += cost;
    }
    Block& block = blocks_.back();
    std::memcpy(block.bytes.get() + block.used, message.data(), message.size());
    block.used += message.size();
}

bool MessageBlocks::AtEnd(Place place) const {
    return place.block >= blocks_.size() ||
           (place.block + 1 == blocks_.size() && place.offset >= blocks_.back().used);
}

std::span<const uint8_t> MessageBlocks::At(Place place) const {
    if (place.offset >= blocks_[place.block].used) place = Place{place.block + 1, 0};
    const uint8_t* header = blocks_[place.block].bytes.get() + place.offset;
    return {header, MessageBytes(header)};
}

MessageBlocks::Place MessageBlocks::After(Place place) const {
    if (place.offset >= blocks_[place.block].used) place = Place{place.block + 1, 0};
    place.offset += MessageBytes(blocks_[place.block].bytes.get() + place.offset);
    return place;
}

void MessageBlocks::DropFirst() {
    first_ = After(first_);
    if (first_.offset >= blocks_[first_.block].used && first_.block + 1 < blocks_.size())
        first_ = Place{first_.block + 1, 0};
    if (first_.block > 0) {
        for (size_t i = 0; i < first_.block; ++i) heldBytes_ -= blocks_[i].size + kAllocationBytes;
        blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<ptrdiff_t>(first_.block));
        first_.block = 0;
    }
    if (!AtEnd(first_)) return;
    if (blocks_.back().size > kKeptBlockBytes) return Clear();
    blocks_.back().used = 0;
    first_ = Place{};
}

void MessageBlocks::Clear() {
    blocks_ = std::vector<Block>();
    first_ = Place{};
    heldBytes_ = 0;
}

}  // namespace relay
