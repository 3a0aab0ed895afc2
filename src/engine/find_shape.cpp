#include "engine/find_shape.h"

#include "engine/sql_name.h"
#include "value/convert.h"
#include "value/runtime_error.h"

#include <algorithm>

namespace varnoke {

namespace {

bool opensSomething(std::string_view text, std::size_t at) {
    const char c = text[at];
    return c == '[' || c == '`' || c == '#' || c == '\'' || c == '"' || isNameChar(c) ||
           opensNumber(text, at);
}

// The number of a literal as leadingNumber reads it. Whole numbers of up to fifteen
// digits, which a run writes into each find, are exact in a double as they are summed.
double literalNumber(std::string_view text) {
    if (text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return leadingNumber(text);
    double number = 0;
    for (const char c : text)
        number = number * 10 + (c - '0');
    return number;
}

// The literal's mark in the key: its place, not its value.
void markLiteral(FindShape& shape, char kind, long at, Value value) {
    shape.key += '\x01';
    shape.key += kind;
    shape.literals.push_back({at, std::move(value)});
}

} // namespace

// Reads names, numbers, dates and strings exactly as the parser's lexer does, so a quote
// inside a name or a date never starts a string and a digit inside a name is no number.
std::optional<FindShape> findShape(std::string_view criteria) {
    // The key's own mark, anywhere in the text: such a text is not kept.
    if (criteria.find('\x01') != std::string_view::npos) return std::nullopt;
    FindShape shape;
    shape.key.reserve(criteria.size());
    shape.literals.reserve(4);
    const std::size_t n = criteria.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = criteria[i];
        const long at = static_cast<long>(i);
        std::size_t stop = i + 1;
        if (opensNumber(criteria, i)) {
            stop = numberEnd(criteria, i);
            if (stop < n && isNameChar(criteria[stop])) {
                // A name that begins with a digit.
                while (stop < n && isNameChar(criteria[stop]))
                    ++stop;
            } else {
                double number = 0;
                try {
                    number = literalNumber(criteria.substr(i, stop - i));
                } catch (const RuntimeError&) {
                    return std::nullopt;
                }
                markLiteral(shape, 'n', at, Value::number(number));
                i = stop;
                continue;
            }
        } else if (isNameChar(c)) {
            while (stop < n && isNameChar(criteria[stop]))
                ++stop;
        } else if (!opensSomething(criteria, i)) {
            // Blanks and operators go into the key a run at a time.
            while (stop < n && !opensSomething(criteria, stop))
                ++stop;
        } else if (c == '[') {
            const auto end = bracketedNameEnd(criteria, i);
            if (!end) return std::nullopt;
            stop = *end;
        } else if (c == '`') {
            const auto close = criteria.find(c, i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            stop = close + 1;
        } else if (c == '#') {
            const auto close = criteria.find(c, i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            const auto serial = parseDateText(criteria.substr(i + 1, close - i - 1));
            if (!serial) return std::nullopt;
            markLiteral(shape, '#', at, Value::date(*serial));
            i = close + 1;
            continue;
        } else {
            auto text = readQuotedText(criteria, i, stop);
            if (!text) return std::nullopt;
            markLiteral(shape, c, at, Value::text(std::move(*text)));
            i = stop;
            continue;
        }
        shape.key.append(criteria.substr(i, stop - i));
        i = stop;
    }
    return shape;
}

bool gatherLiterals(const sql::Expr& e, std::vector<const sql::Expr*>& out) {
    if (e.kind == sql::Expr::Kind::Subquery || e.select) return false;
    if (e.kind == sql::Expr::Kind::Literal && e.at >= 0) out.push_back(&e);
    for (const auto& a : e.args)
        if (!gatherLiterals(*a, out)) return false;
    return true;
}

namespace {

// With `dropsAllowed`, a literal found in no node is one folded away.
std::optional<std::vector<int>>
bindsOfLiterals(const std::vector<const sql::Expr*>& nodes,
                const std::vector<std::pair<const sql::Expr*, int>>& literalBinds,
                const std::vector<Value>& binds, const std::vector<ShapeLiteral>& literals,
                bool dropsAllowed, const std::vector<int>& taken) {
    if (dropsAllowed ? nodes.size() > literals.size() : nodes.size() != literals.size())
        return std::nullopt;
    std::vector<int> places;
    places.reserve(literals.size());
    std::size_t kept = 0;
    for (const auto& literal : literals) {
        // The parser notes where each literal stands, so equal values keep their places.
        auto node = std::find_if(nodes.begin(), nodes.end(),
                                 [&](const sql::Expr* e) { return e->at == literal.at; });
        if (node == nodes.end()) {
            if (!dropsAllowed) return std::nullopt;
            places.push_back(0);
            continue;
        }
        if ((*node)->value != literal.value) return std::nullopt;
        ++kept;
        int place = 0;
        for (const auto& [e, bind] : literalBinds) {
            if (e != *node) continue;
            if (place != 0) return std::nullopt;
            place = bind;
        }
        if (place == 0) {
            places.push_back(kFixedLiteral);
            continue;
        }
        const Value& bound = binds[static_cast<std::size_t>(place - 1)];
        const bool convertedAlike = std::find(taken.begin(), taken.end(), place) != taken.end();
        if (!convertedAlike && bound != literal.value) return std::nullopt;
        places.push_back(place);
    }
    // Every node is one of the literals: the parse saw no other.
    if (kept != nodes.size()) return std::nullopt;
    return places;
}

} // namespace

std::optional<std::vector<int>>
literalBindsOf(const std::vector<const sql::Expr*>& nodes,
               const std::vector<std::pair<const sql::Expr*, int>>& literalBinds,
               const std::vector<Value>& binds, const std::vector<ShapeLiteral>& literals,
               const std::vector<int>& taken) {
    return bindsOfLiterals(nodes, literalBinds, binds, literals, false, taken);
}

std::optional<std::vector<int>>
literalBindsOf(const sql::Expr& criteria,
               const std::vector<std::pair<const sql::Expr*, int>>& literalBinds,
               const std::vector<Value>& binds, const std::vector<ShapeLiteral>& literals,
               const std::vector<int>& taken) {
    std::vector<const sql::Expr*> nodes;
    if (!gatherLiterals(criteria, nodes)) return std::nullopt;
    return literalBindsOf(nodes, literalBinds, binds, literals, taken);
}

std::optional<std::vector<int>>
foldedLiteralBindsOf(const sql::Expr& folded,
                     const std::vector<std::pair<const sql::Expr*, int>>& literalBinds,
                     const std::vector<Value>& binds, const std::vector<ShapeLiteral>& literals,
                     const std::vector<int>& taken) {
    std::vector<const sql::Expr*> nodes;
    if (!gatherLiterals(folded, nodes)) return std::nullopt;
    return bindsOfLiterals(nodes, literalBinds, binds, literals, true, taken);
}

FixedLiterals fixedLiteralsOf(const std::vector<int>& places,
                              const std::vector<ShapeLiteral>& literals) {
    FixedLiterals fixed;
    for (std::size_t i = 0; i < places.size(); ++i)
        if (places[i] == kFixedLiteral) fixed.emplace_back(i, literals[i].value);
    return fixed;
}

bool fixedLiteralsMatch(const FixedLiterals& fixed, const std::vector<ShapeLiteral>& literals) {
    return std::all_of(fixed.begin(), fixed.end(), [&](const auto& f) {
        return f.first < literals.size() && literals[f.first].value == f.second;
    });
}

} // namespace varnoke
