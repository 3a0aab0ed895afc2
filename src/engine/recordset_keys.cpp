// The key index of a recordset: one text, number or date column of a row set in stored
// order, kept in memory so a find of "[F] = literal" needs no SQLite index, and lent to
// statements that select rows of the same table by that column.
//
// Invariant: the key index is held in the row cache (row_cache.h), on its one stamp: it
// answers only at the data version it was read or carried to, and covers a row set in
// stored order (natural_) only.
#include "engine/keyed_equality.h"
#include "engine/recordset_state.h"
#include "value/case_fold.h"

#include <algorithm>
#include <cassert>

namespace varnoke::detail {

namespace {

// The slots that left the row set, which never come back to it (see KeyIndex). The live
// index's bits, not alive_, which is eight times their size: a lookup in random order
// then finds them in the cache.
auto goneFrom(const LiveIndex& live) {
    return [&live](std::size_t slot) { return !live.alive(slot); };
}

// The key of a value in an index of what `keys` holds; nothing when the index cannot
// answer for it (a number in a text column's index, a text or Null in a number's).
std::optional<std::uint64_t> keyIn(const KeyIndex& keys, const Value& key) {
    if (keys.holds() == KeyIndex::Holds::Texts)
        return key.isText() ? std::optional(KeyIndex::textKey(key.asText())) : std::nullopt;
    const auto number = boundNumber(key);
    return number ? KeyIndex::numberKey(*number) : std::nullopt;
}

} // namespace

std::optional<std::vector<std::int64_t>> RecordsetState::keyedRows(std::string_view column,
                                                                   const Value& key) {
    if (!open || !natural_) return std::nullopt;
    const int served = columnOfBase(column);
    KeyIndex* keys = served < 0 ? nullptr : keysServe(served);
    if (!keys || !keys->coversTable()) return std::nullopt;
    const auto k = keyIn(*keys, key);
    if (!k) return std::nullopt;
    const bool texts = keys->holds() == KeyIndex::Holds::Texts;
    const auto rowidsFrom = keys->rowidsFrom();
    std::vector<std::int64_t> found;
    keys->firstCandidate(*k, KeyIndex::Walk::Forwards, 0, goneFrom(live_), [&](std::size_t slot) {
        const auto kept = texts ? keys->textOf(slot) : std::nullopt;
        if (!kept || sameFolded(*kept, key.asText()))
            found.push_back(rowidsFrom ? *rowidsFrom + static_cast<std::int64_t>(slot)
                                       : rows_[slot]);
        return false;
    });
    return found;
}

// A scan of the table stands in for many index searches, but a table written between
// finds would be scanned for each: after the index goes stale, finds go to SQLite until
// their number reaches a quarter of the rows, so scans cost no more than the finds.
KeyIndex* RecordsetState::keysServe(int column) {
    assert(natural_);
    cache_.sync(dataVersion());
    if (KeyIndex* keys = cache_.keys(column)) return keys;
    if (keysScanned_ && findsSinceScan_ * 4 < rows_.size()) {
        ++findsSinceScan_;
        return nullptr;
    }
    keysScanned_ = true;
    findsSinceScan_ = 0;
    const ColumnType type = columns[static_cast<std::size_t>(column)].type;
    // value() answers from the kept texts as it would from the row's text.
    assert(keyedByNumber(type) || stypeOf(type) == SType::Text);
    cache_.holdKeys(column, KeyIndex::scan(conn(), base_, baseName(column), rows_, alive_,
                                           keyedByNumber(type) ? KeyIndex::Holds::Numbers
                                                               : KeyIndex::Holds::Texts));
    return cache_.keys(column);
}

std::optional<std::optional<std::size_t>>
RecordsetState::keyedFind(const FindQuery& q, std::optional<std::size_t> after) {
    if (q.keyColumn < 0 || !natural_) return std::nullopt;
    KeyIndex* keys = keysServe(q.keyColumn);
    if (!keys) return std::nullopt;
    const Value key = keyedValue(q.binds, q.keyBind, q.keyNegated);
    const auto k = keyIn(*keys, key);
    if (!k) return std::nullopt;
    const auto hit = [&](std::size_t slot) {
        // A number's key is its value: every candidate holds it.
        if (keys->holds() == KeyIndex::Holds::Numbers) return true;
        // The row itself is read when a value other than the key is asked for.
        const std::string& text = key.asText();
        if (auto kept = keys->textOf(slot)) return sameFolded(*kept, text);
        if (!readRowAt(slot)) return false;
        const Value& v = cache_.row()[static_cast<std::size_t>(q.keyColumn)];
        return v.isText() && sameFolded(v.asText(), text);
    };
    // A find from a record starts at its place among the candidates.
    if (q.backwards)
        return std::make_optional(keys->firstCandidate(
            *k, KeyIndex::Walk::Backwards, after.value_or(rows_.size()), goneFrom(live_), hit));
    return std::make_optional(keys->firstCandidate(*k, KeyIndex::Walk::Forwards,
                                                   after ? *after + 1 : 0, goneFrom(live_), hit));
}

} // namespace varnoke::detail
