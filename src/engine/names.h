#pragma once
// Table and column names as SQLite sees them: quoted for its SQL, and compared without
// regard to the case of their ASCII letters, whatever the program's locale.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace varnoke::detail {

std::string quoteName(std::string_view name);
std::string upperName(std::string_view name);
bool sameName(std::string_view a, std::string_view b);
// A hash under which names sameName holds equal meet. It reads the length, the first
// and the last two characters only: it is asked at every field access by name, and
// fields tend to differ at their ends (Field1, Field12, Field22).
inline std::uint64_t nameHash(std::string_view name) {
    const std::size_t n = name.size();
    if (n == 0) return 0;
    // Clearing 0x20 folds the ASCII letters' case (and a few other pairs, which only share
    // a hash).
    const auto at = [&](std::size_t i) -> std::uint64_t {
        return static_cast<unsigned char>(name[i]) & 0xDFu;
    };
    const std::uint64_t key = n ^ at(0) << 16 ^ at(n - 1) << 24 ^ at(n > 1 ? n - 2 : 0) << 32;
    // Fibonacci hashing: a table of 2^k places takes the top k bits.
    return key * 0x9E3779B97F4A7C15ull;
}

// a == b, for names: most are short, and two loads of eight bytes or fewer compare them
// without a call.
inline bool sameSpelling(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const auto load = [](const char* p, auto word) {
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    if (n >= 8 && n <= 16)
        return load(a.data(), std::uint64_t{}) == load(b.data(), std::uint64_t{}) &&
               load(a.data() + n - 8, std::uint64_t{}) == load(b.data() + n - 8, std::uint64_t{});
    if (n >= 4 && n < 8)
        return load(a.data(), std::uint32_t{}) == load(b.data(), std::uint32_t{}) &&
               load(a.data() + n - 4, std::uint32_t{}) == load(b.data() + n - 4, std::uint32_t{});
    return a == b;
}

} // namespace varnoke::detail
