#include "engine/key_index.h"

#include "engine/sql_name.h"
#include "value/case_fold.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

#include <sys/mman.h>

namespace varnoke::detail {
namespace {

// The texts an index keeps beside its keys; a column of longer texts is checked against
// its rows instead.
constexpr std::size_t kMaxTexts = 32 * 1024 * 1024;

// Whole numbers up to this size are doubles exactly, so SQLite's comparison of a stored
// integer with a bound double is the comparison of two doubles.
constexpr std::int64_t kExactWhole = std::int64_t{1} << 53;

KeyIndex::Entry entryOf(std::uint64_t key, std::uint32_t slot) {
    return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key), slot};
}

// Lookups in random order over an index of millions of entries miss the address cache
// at almost every one with pages of 4 KB; pages of 2 MB cover the index with a few
// entries. Only advice: where the system keeps small pages, nothing changes.
void askForLargePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLarge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Moves the `n` entries at `entries` into the order of their part (`partOf`, below
// `parts`), in place, so the index never needs twice its size; where each part begins,
// and the end.
template <typename PartOf>
std::vector<std::uint32_t> distribute(KeyIndex::Entry* entries, std::size_t n, std::size_t parts,
                                      PartOf partOf) {
    std::vector<std::uint32_t> start(parts + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++start[partOf(entries[i]) + 1];
    for (std::size_t p = 0; p < parts; ++p)
        start[p + 1] += start[p];
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t p = 0; p < parts; ++p) {
        while (next[p] < start[p + 1]) {
            KeyIndex::Entry e = entries[next[p]];
            for (std::size_t d = partOf(e); d != p; d = partOf(e))
                std::swap(e, entries[next[d]++]);
            entries[next[p]++] = e;
        }
    }
    return start;
}

// The first position of [first, last) that `before` does not hold for, where it holds
// for a leading stretch, searched from `from` outwards by doubling steps: the cost is a
// logarithm of the distance from `from`, not of the range.
template <typename Before>
std::size_t gallop(std::size_t first, std::size_t last, std::size_t from, Before before) {
    // The answer is in [lo, hi].
    std::size_t lo = first;
    std::size_t hi = from;
    std::size_t step = 1;
    if (from < last && before(from)) {
        lo = hi = from + 1;
        while (hi < last && before(hi)) {
            lo = hi + 1;
            hi = last - hi > step ? hi + step : last;
            step *= 2;
        }
    } else {
        while (hi > first) {
            const std::size_t probe = hi - first > step ? hi - step : first;
            if (before(probe)) {
                lo = probe + 1;
                break;
            }
            hi = probe;
            step *= 2;
        }
    }
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

std::uint64_t KeyIndex::textKey(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (FoldedUnits u(text); !u.done();)
        h = (h ^ u.next()) * 1099511628211ull;
    return h ^ (h >> 29);
}

std::optional<std::uint64_t> KeyIndex::numberKey(double number) {
    if (std::isnan(number)) return std::nullopt;
    // Each step can be undone, so two values never share a key; the mixing spreads
    // nearby values over the directory.
    std::uint64_t x = std::bit_cast<std::uint64_t>(number == 0 ? 0.0 : number);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::optional<KeyIndex> KeyIndex::scan(Connection& c, const TableInfo& table,
                                       const std::string& column,
                                       const std::vector<std::int64_t>& rows,
                                       const std::vector<char>& alive, Holds holds) {
    assert(alive.size() == rows.size());
    if (rows.size() >= UINT32_MAX) return std::nullopt;
    KeyIndex index;
    index.holds_ = holds;
    index.entries_.reserve(rows.size());
    askForLargePages(index.entries_.data(), index.entries_.capacity() * sizeof(Entry));
    bool keepTexts = holds == Holds::Texts;
    if (keepTexts) {
        index.textStart_.reserve(rows.size() + 1);
        index.hasText_.assign(rows.size(), false);
    }
    // Slots up to `upTo` begin where the texts end so far.
    auto openSlots = [&](std::size_t upTo) {
        while (keepTexts && index.textStart_.size() <= upTo)
            index.textStart_.push_back(static_cast<std::uint32_t>(index.texts_.size()));
    };
    auto st = c.prepare("SELECT rowid, " + quoteName(column) + " FROM " + table.sqlName() +
                        " ORDER BY rowid");
    std::size_t slot = 0;
    while (st.step()) {
        const std::int64_t rowid = sqlite3_column_int64(st.get(), 0);
        // Rows the row set does not hold are never found. A dead slot's rowid may have
        // been given to a row added since, which is not the row the slot held.
        while (slot < rows.size() && rows[slot] < rowid)
            ++slot;
        if (slot == rows.size() || rows[slot] != rowid || !alive[slot]) {
            index.coversTable_ = false;
            if (slot == rows.size()) break;
            continue;
        }
        const int type = sqlite3_column_type(st.get(), 1);
        if (type == SQLITE_NULL) continue;
        if (holds == Holds::Numbers) {
            double number = 0;
            if (type == SQLITE_INTEGER) {
                const std::int64_t whole = sqlite3_column_int64(st.get(), 1);
                if (whole > kExactWhole || whole < -kExactWhole) return std::nullopt;
                number = static_cast<double>(whole);
            } else if (type == SQLITE_FLOAT) {
                number = sqlite3_column_double(st.get(), 1);
            } else {
                return std::nullopt;
            }
            // A stored value is never NaN: SQLite stores it as Null.
            const auto key = numberKey(number);
            if (!key) continue;
            index.entries_.push_back(entryOf(*key, static_cast<std::uint32_t>(slot)));
            continue;
        }
        if (type != SQLITE_TEXT) return std::nullopt;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 1));
        index.entries_.push_back(entryOf(textKey({text, size}), static_cast<std::uint32_t>(slot)));
        openSlots(slot);
        if (keepTexts && index.texts_.size() + size > kMaxTexts) {
            keepTexts = false;
            std::string().swap(index.texts_);
            std::vector<std::uint32_t>().swap(index.textStart_);
            std::vector<bool>().swap(index.hasText_);
        }
        if (keepTexts) {
            index.texts_.append(text, size);
            index.hasText_[slot] = true;
        }
    }
    openSlots(rows.size());
    // About one directory slot per entry, up to 2^16 slots. The entries are spread over
    // the slots by their leading bits and sorted within each, which costs far less than
    // sorting them whole.
    index.directoryBits_ = 1;
    while (index.directoryBits_ < 16 && (std::size_t{1} << index.directoryBits_) < rows.size())
        ++index.directoryBits_;
    const int bits = index.directoryBits_;
    auto& entries = index.entries_;
    index.directory_.assign((std::size_t{1} << bits) + 1, 0);
    // By the first few bits over the whole index, then by the rest within each part: a
    // move goes to one of a few hundred places, each written in order, where one step
    // over all the slots would write to every part of the index at random.
    const int outerBits = std::min(bits, 8);
    const int innerBits = bits - outerBits;
    const auto outer = distribute(entries.data(), entries.size(), std::size_t{1} << outerBits,
                                  [&](const Entry& e) { return e.keyHigh >> (32 - outerBits); });
    const std::uint32_t innerMask = (std::uint32_t{1} << innerBits) - 1;
    for (std::size_t o = 0; o + 1 < outer.size(); ++o) {
        const auto inner = distribute(
            entries.data() + outer[o], outer[o + 1] - outer[o], std::size_t{1} << innerBits,
            [&](const Entry& e) { return (e.keyHigh >> (32 - bits)) & innerMask; });
        for (std::size_t i = 0; i + 1 < inner.size(); ++i) {
            const std::uint32_t first = outer[o] + inner[i];
            const std::uint32_t last = outer[o] + inner[i + 1];
            index.directory_[(o << innerBits) + i] = first;
            if (last - first > 1) std::sort(entries.begin() + first, entries.begin() + last);
        }
    }
    index.directory_.back() = static_cast<std::uint32_t>(entries.size());
    if (!rows.empty() &&
        std::adjacent_find(rows.begin(), rows.end(),
                           [](std::int64_t a, std::int64_t b) { return b != a + 1; }) == rows.end())
        index.rowidsFrom_ = rows.front();
    index.forwards_ = SkipLinks(entries.size());
    index.backwards_ = SkipLinks(entries.size());
    return index;
}

std::optional<std::string_view> KeyIndex::textOf(std::size_t slot) const {
    if (slot >= hasText_.size() || !hasText_[slot]) return std::nullopt;
    return std::string_view(texts_).substr(textStart_[slot],
                                           textStart_[slot + 1] - textStart_[slot]);
}

// The entries of a bucket spread evenly over its keys, so the place the key's next bits
// point at is a step or two from its entries: a lookup reads a cache line or two of the
// index rather than a binary search's chain of them. The search gallops out from there,
// so a key that many rows hold costs a logarithm of them.
std::pair<std::size_t, std::size_t> KeyIndex::candidates(std::uint64_t key) const {
    const auto bucket = static_cast<std::uint32_t>(key >> 32) >> (32 - directoryBits_);
    const std::size_t first = directory_[bucket];
    const std::size_t last = directory_[bucket + 1];
    if (first == last) return {first, first};
    const std::uint64_t within = key << directoryBits_;
    const auto guess = first + static_cast<std::size_t>(
                                   (static_cast<unsigned __int128>(within) * (last - first)) >> 64);
    const auto keyAt = [this](std::size_t i) {
        return std::uint64_t{entries_[i].keyHigh} << 32 | entries_[i].keyLow;
    };
    const std::size_t low =
        gallop(first, last, guess, [&](std::size_t i) { return keyAt(i) < key; });
    const std::size_t high = gallop(low, last, low, [&](std::size_t i) { return keyAt(i) <= key; });
    return {low, high};
}

std::size_t KeyIndex::firstFrom(std::size_t first, std::size_t last, std::size_t slot) const {
    const auto begin = entries_.begin();
    const auto at = std::lower_bound(begin + static_cast<std::ptrdiff_t>(first),
                                     begin + static_cast<std::ptrdiff_t>(last), slot,
                                     [](const Entry& e, std::size_t s) { return e.slot < s; });
    return static_cast<std::size_t>(at - begin);
}

} // namespace varnoke::detail
