#pragma once
// Which slots of a row set are alive.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnoke::detail {

// Counts live rows before a slot and finds the slot of the k-th live row, both in
// O(log n), so positions stay cheap while rows leave a large row set. A bit a slot and a
// count for each block of slots: a million slots take 160 KB, so a run that deletes rows
// in random order touches memory the caches hold.
class LiveIndex {
public:
    void reset(std::size_t n);
    void push(); // a new live slot at the end
    void kill(std::size_t slot);
    void revive(std::size_t slot);       // a killed slot lives again
    long before(std::size_t slot) const; // live slots in [0, slot)
    std::size_t kth(long k) const;       // slot of the k-th (0-based) live slot
    long count() const { return count_; }
    bool alive(std::size_t slot) const {
        return (words_[slot / kWordBits] >> (slot % kWordBits)) & 1;
    }

private:
    static constexpr std::size_t kWordBits = 64;
    static constexpr std::size_t kBlockWords = 8; // one cache line
    static constexpr std::size_t kBlockSlots = kWordBits * kBlockWords;

    void add(std::size_t block, long delta);

    std::vector<std::uint64_t> words_; // bit s % 64 of word s / 64: slot s is alive
    std::vector<std::uint32_t> tree_;  // 1-based Fenwick tree of the live slots per block
    std::size_t size_ = 0;
    long count_ = 0;
};

} // namespace varnoke::detail
