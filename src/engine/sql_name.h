#pragma once
// The one way a field or table name enters a find, filter, sort or statement text:
// bracketed, with every "]" inside doubled, so no name can end its brackets early and
// add words of its own. The parser reads "]]" inside brackets back as one "]".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnoke {

// "Price [USD]" -> "[Price [USD]]]".
void appendBracketName(std::string& out, std::string_view name);
std::string bracketName(std::string_view name);

// The name of the bracketed name that opens text at `at` (text[at] is "["), and in
// `end` the index past its closing bracket; nothing when the brackets never close.
std::optional<std::string> readBracketedName(std::string_view text, std::size_t at,
                                             std::size_t& end);

// The index past the bracketed name that opens text at `at`, without reading the name;
// nothing when the brackets never close.
std::optional<std::size_t> bracketedNameEnd(std::string_view text, std::size_t at);

// The text of the string that opens text at `at` (text[at] is its quote, doubled inside
// it), and in `end` the index past its closing quote; nothing when it never closes.
std::optional<std::string> readQuotedText(std::string_view text, std::size_t at, std::size_t& end);

// A character that goes on a word: a name, a keyword, or a number run on into a name (1A).
// Every byte of a run's statements passes here, so it is inline and asks no locale: below
// 0x80 every locale's letters and digits are ASCII's, and every byte above goes on a word.
inline bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
           u >= 0x80;
}

// Whether a number opens text at `at`: a digit, or a point before one. A decimal digit
// is 0-9 in every locale.
inline bool opensNumber(std::string_view text, std::size_t at) {
    const auto digit = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    return digit(at) || (at < text.size() && text[at] == '.' && digit(at + 1));
}

// The index past the digits, point, digits and exponent of the number that opens text at
// `at`. The word goes on as a name when a name character follows.
std::size_t numberEnd(std::string_view text, std::size_t at);

} // namespace varnoke
