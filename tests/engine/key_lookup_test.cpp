// A key index finds a key's rows from the place its bits point at, and tells their
// rowids from their slots where the rowids run without a gap. Every row of a key must be
// found however the keys crowd together or repeat, and a statement answered from the
// index must write the rows SQLite's own search writes, whatever gaps the rowids have.
#include "engine/connection.h"
#include "engine/key_index.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace varnoke::testing {
namespace {

using detail::KeyIndex;

// --- the index alone

struct SpreadCase {
    const char* name;
    // The number each row holds; nothing for Null.
    std::vector<std::optional<double>> (*rows)();
};

void PrintTo(const SpreadCase& c, std::ostream* os) {
    *os << c.name;
}

std::uint32_t leadingBits(double number, int bits) {
    return static_cast<std::uint32_t>(*KeyIndex::numberKey(number) >> (64 - bits));
}

std::vector<std::optional<double>> uniqueShuffled() {
    std::vector<std::optional<double>> rows;
    for (int i = 0; i < 6000; ++i)
        rows.push_back(i * 3 - 7000);
    std::shuffle(rows.begin(), rows.end(), std::mt19937(1));
    return rows;
}

// Half the rows one key, the others each their own, with Nulls among them.
std::vector<std::optional<double>> halfOneKey() {
    std::vector<std::optional<double>> rows;
    for (int i = 0; i < 6000; ++i)
        rows.push_back(i % 2         ? std::optional<double>(42)
                       : i % 10 == 0 ? std::nullopt
                                     : std::optional<double>(i + 0.5));
    return rows;
}

// Numbers whose keys share their leading bits, so one part of the index holds a third
// of the rows and the place a key's bits point at is far from its entries; some held
// several times.
std::vector<std::optional<double>> crowded() {
    std::vector<std::optional<double>> rows;
    const std::uint32_t target = leadingBits(1, 13);
    for (double n = 2; rows.size() < 2000; ++n)
        if (leadingBits(n, 13) == target)
            for (int times = 0; times < 1 + static_cast<int>(n) % 3 && rows.size() < 2000; ++times)
                rows.push_back(n);
    for (int i = 0; i < 4000; ++i)
        rows.push_back(0.25 * i - 333);
    std::shuffle(rows.begin(), rows.end(), std::mt19937(2));
    return rows;
}

// Every row one key: a lookup gallops over all of them.
std::vector<std::optional<double>> allEqual() {
    return std::vector<std::optional<double>>(5000, 36526.5);
}

class KeySpread : public ::testing::TestWithParam<SpreadCase> {};

// Each key's rows, walked forwards, backwards and from the middle, are the rows that
// hold it, in order; keys no row holds find nothing.
TEST_P(KeySpread, FindsEveryRowOfEachKey) {
    const auto rows = GetParam().rows();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    detail::Connection conn(":memory:", detail::DbPtr(raw));
    ASSERT_EQ(detail::configureConnection(raw), SQLITE_OK);
    conn.exec("CREATE TABLE T (K DOUBLE)");
    std::map<double, std::vector<std::size_t>> slotsOf;
    {
        auto ins = conn.prepare("INSERT INTO T VALUES (?1)");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i] ? sqlite3_bind_double(ins.get(), 1, *rows[i]) : sqlite3_bind_null(ins.get(), 1);
            ins.run();
            sqlite3_reset(ins.get());
            if (rows[i]) slotsOf[*rows[i]].push_back(i);
        }
    }
    std::vector<std::int64_t> rowids;
    for (std::size_t i = 1; i <= rows.size(); ++i)
        rowids.push_back(static_cast<std::int64_t>(i));
    const std::vector<char> alive(rowids.size(), 1);
    auto index =
        KeyIndex::scan(conn, *conn.table("T"), "K", rowids, alive, KeyIndex::Holds::Numbers);
    ASSERT_TRUE(index.has_value());
    const auto none = [](std::size_t) { return false; };
    const auto walk = [&](double number, KeyIndex::Walk direction, std::size_t from) {
        std::vector<std::size_t> found;
        index->firstCandidate(*KeyIndex::numberKey(number), direction, from, none,
                              [&](std::size_t slot) {
                                  found.push_back(slot);
                                  return false;
                              });
        return found;
    };
    const std::size_t middle = rows.size() / 2;
    for (const auto& [number, slots] : slotsOf) {
        ASSERT_EQ(walk(number, KeyIndex::Walk::Forwards, 0), slots) << number;
        const std::vector<std::size_t> reversed(slots.rbegin(), slots.rend());
        ASSERT_EQ(walk(number, KeyIndex::Walk::Backwards, rows.size()), reversed) << number;
        std::vector<std::size_t> after;
        for (const std::size_t s : slots)
            if (s >= middle) after.push_back(s);
        ASSERT_EQ(walk(number, KeyIndex::Walk::Forwards, middle), after) << number;
    }
    for (const double absent : {-1e9, 41.0, 43.0, 36526.0, 1.0, 0.1}) {
        if (!slotsOf.contains(absent)) {
            EXPECT_TRUE(walk(absent, KeyIndex::Walk::Forwards, 0).empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Spreads, KeySpread,
                         ::testing::Values(SpreadCase{"UniqueShuffled", uniqueShuffled},
                                           SpreadCase{"HalfOneKey", halfOneKey},
                                           SpreadCase{"Crowded", crowded},
                                           SpreadCase{"AllEqual", allEqual}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- statements answered from the index of a table with gaps in its rowids

struct GapCase {
    const char* name;
    const char* before; // run on the table before the recordset opens
};

void PrintTo(const GapCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyedRowids : public EngineTest, public ::testing::WithParamInterface<GapCase> {
protected:
    std::vector<std::string> rows(const std::string& table) {
        auto rs =
            db.openRecordset("SELECT * FROM " + table + " ORDER BY Id", RecordsetType::Snapshot);
        std::vector<std::string> out;
        for (; !rs.eof(); rs.moveNext())
            out.push_back(textOf(rs.value("Id")) + "|" + textOrBlank(rs.value("L")) + "|" +
                          textOrBlank(rs.value("Other")));
        return out;
    }
};

TEST_P(KeyedRowids, WriteTheRowsTheStatementWrites) {
    db.execute("CREATE TABLE Nums (Id LONG, L LONG, Other TEXT(20))");
    for (int i = 1; i <= 60; ++i)
        db.execute("INSERT INTO Nums VALUES (" + std::to_string(i) + ", " + std::to_string(i % 7) +
                   ", 'o')");
    if (*GetParam().before) db.execute(GetParam().before);
    db.execute("SELECT * INTO Twin FROM Nums");
    auto keyed = db.openRecordset("Nums", RecordsetType::Dynaset);
    keyed.findFirst("L = 3");
    ASSERT_FALSE(keyed.noMatch());
    for (std::string statement :
         {"UPDATE {} SET Other = 'a' WHERE L = 1", "DELETE FROM {} WHERE L = 2",
          "UPDATE {} SET Other = Other & Id WHERE L = 0", "DELETE FROM {} WHERE 5 = L",
          "UPDATE {} SET Other = 'b' WHERE L = 2", "DELETE FROM {} WHERE L = 6"}) {
        SCOPED_TRACE(statement);
        const auto at = statement.find("{}");
        std::string twin = statement;
        EXPECT_EQ(db.execute(statement.replace(at, 2, "Nums")),
                  db.execute(twin.replace(at, 2, "Twin")));
        EXPECT_EQ(rows("Nums"), rows("Twin"));
    }
    keyed.moveFirst();
    EXPECT_EQ(keyed.recordCount(), static_cast<long>(rows("Twin").size()));
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, KeyedRowids,
    ::testing::Values(GapCase{"NoGap", ""},
                      GapCase{"FirstRowsGone", "DELETE FROM Nums WHERE Id < 5"},
                      GapCase{"EveryThirdGone", "DELETE FROM Nums WHERE Id Mod 3 = 0"},
                      GapCase{"LastRowsGone", "DELETE FROM Nums WHERE Id > 50"},
                      GapCase{"OneGapInTheMiddle", "DELETE FROM Nums WHERE Id = 30"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace varnoke::testing
