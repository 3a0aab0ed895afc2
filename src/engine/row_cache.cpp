/*
 * Keeps one table's cached rows usable across version changes: the current row lives either in
 * row_ or, when aheadRow_ is set, inside the read-ahead buffers, and rowSlot_ names its slot.
 * written() carries surviving values to the new stamp, so a later sync(after) keeps them.
 */
#include "engine/row_cache.h"

#include <cassert>

namespace varnoke::detail {

void RowCache::clear() {
    rowSlot_ = kNone;
    aheadRow_ = kNone;
    ahead_.reset();
    store_.reset();
    keys_.reset();
    keysColumn_ = -1;
}

void RowCache::written(DataVersion before, DataVersion after, std::size_t slot, bool keysHold) {
    assert(before != after);
    if (stamp_ != before) return; // stale already: the next sync drops it
    // No slot means another row set wrote, so any row may differ: every row is dropped, while the
    // key index may still stand.
    if (slot == kNone) {
        rowSlot_ = kNone;
        aheadRow_ = kNone;
        ahead_.reset();
        store_.reset();
    } else {
        forget(slot);
    }
    if (!keysHold) keys_.reset();
    stamp_ = after;
}

void RowCache::forget(std::size_t slot) {
    if (rowSlot_ == slot) {
        rowSlot_ = kNone;
        aheadRow_ = kNone;
    }
    // Checked as slot >= first before subtracting; with first 16 and count 16, slot 20 clears
    // held[4].
    if (ahead_ && slot >= ahead_->first && slot - ahead_->first < ahead_->count)
        ahead_->held[slot - ahead_->first] = 0;
    if (store_) store_->drop(slot);
}

std::vector<Value>& RowCache::keepRow(std::size_t slot) {
    assert(stamp_.has_value());
    rowSlot_ = slot;
    aheadRow_ = kNone;
    return row_;
}

RowCache::Ahead RowCache::takeAheadBuffers() {
    if (aheadRow_ != kNone) { // its values are about to be read over
        rowSlot_ = kNone;
        aheadRow_ = kNone;
    }
    // The moved-out vectors keep their capacity, so the next read ahead refills them without new
    // allocations.
    Ahead ahead = ahead_ ? std::move(*ahead_) : Ahead{};
    ahead_.reset();
    return ahead;
}

bool RowCache::takeAhead(std::size_t slot) {
    if (!ahead_ || slot < ahead_->first || slot - ahead_->first >= ahead_->count) return false;
    const std::size_t i = slot - ahead_->first;
    if (!ahead_->held[i]) return false;
    rowSlot_ = slot;
    aheadRow_ = i;
    return true;
}

bool RowCache::takeStored(std::size_t slot) {
    // The store fills row_ directly, so aheadRow_ must be kNone for row() to read it.
    if (!store_ || !store_->values(slot, row_)) return false;
    rowSlot_ = slot;
    aheadRow_ = kNone;
    return true;
}

void RowCache::holdKeys(int column, std::optional<KeyIndex> keys) {
    assert(stamp_.has_value());
    keys_ = std::move(keys);
    keysColumn_ = column;
}

} // namespace varnoke::detail
