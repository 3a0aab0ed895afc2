// A recordset finds a field by its name through a table of its fields' names, made when
// first asked: every field must be found under every spelling of its name, the first of
// two fields of one name must win as it always did, and a requery or a clone that gives
// the recordset other fields must not find them where the old ones were.
#include "engine_fixture.h"

#include <string>
#include <vector>

namespace varnoke::testing {
namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct WideTable {
    const char* name;
    std::vector<std::string> fields;
};

void PrintTo(const WideTable& t, std::ostream* os) {
    *os << t.name;
}

std::vector<std::string> numbered(const char* stem, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(stem + std::to_string(i));
    return out;
}

class FieldNames : public EngineTest, public ::testing::WithParamInterface<WideTable> {};

// Every field, under its own spelling and in either case, gives its own value; a name the
// table lacks, even one that shares a field's length and ends, is 3265.
TEST_P(FieldNames, EveryFieldIsFoundUnderEverySpelling) {
    const auto& fields = GetParam().fields;
    std::string defs, values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        defs += (i ? ", [" : "[") + fields[i] + "] LONG";
        values += (i ? ", " : "") + std::to_string(i * 10);
    }
    db.execute("CREATE TABLE Wide (" + defs + ")");
    db.execute("INSERT INTO Wide VALUES (" + values + ")");
    for (auto type : {RecordsetType::Dynaset, RecordsetType::Snapshot}) {
        auto rs = db.openRecordset("Wide", type);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            SCOPED_TRACE(fields[i]);
            const Value expected = Value::number(static_cast<double>(i * 10));
            EXPECT_EQ(rs.value(fields[i]), expected);
            EXPECT_EQ(rs.value(lower(fields[i])), expected);
            EXPECT_EQ(rs.value(upper(fields[i])), expected);
            EXPECT_EQ(rs.fieldType(upper(fields[i])), fieldtype::Long);
        }
        for (const auto& f : fields) {
            std::string missing = f;
            missing.insert(missing.size() / 2, "q");
            EXPECT_ENGINE_ERROR(rs.value(missing), err::NotInCollection);
            missing = f;
            missing[missing.size() / 2] = '#';
            EXPECT_ENGINE_ERROR(rs.value(missing), err::NotInCollection);
        }
        EXPECT_ENGINE_ERROR(rs.value(""), err::NotInCollection);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FieldNames,
    ::testing::Values(WideTable{"Two", {"code", "name"}},
                      WideTable{"Numbered", numbered("Field", 60)},
                      // One length and the same ends: only the middle tells them apart.
                      WideTable{"SameEnds", {"AxxxB", "AyyyB", "AzzzB", "Ax_xB", "A___B", "AaaaB"}},
                      WideTable{"Long",
                                {"a field whose name runs past sixteen letters",
                                 "a field whose name runs past sixteen letterz", "x"}},
                      WideTable{"OneLetter", {"a", "b", "c", "_", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Of two fields whose names differ only in case, each is found under its own spelling and
// the first under any other.
TEST_F(EngineTest, TheFirstOfTwoFieldsOfOneNameWins) {
    makePeople();
    auto rs = db.openRecordset("SELECT Name, City AS NAME, Id FROM People WHERE Id = 1",
                               RecordsetType::Dynaset);
    ASSERT_EQ(rs.fieldCount(), 3);
    ASSERT_EQ(rs.fieldName(0), "Name");
    ASSERT_EQ(rs.fieldName(1), "NAME");
    EXPECT_EQ(rs.value("Name").asText(), "Ann");
    EXPECT_EQ(rs.value("NAME").asText(), "Oslo");
    EXPECT_EQ(rs.value("name").asText(), "Ann");
    EXPECT_EQ(rs.value("nAME").asText(), "Ann");
}

// A requery that makes the fields anew (the table was made again with others) finds the
// new ones, wherever they now are.
TEST_F(EngineTest, ARequeryFindsTheFieldsItMadeAnew) {
    db.execute("CREATE TABLE Shifting (A LONG, B TEXT(10))");
    db.execute("INSERT INTO Shifting VALUES (1, 'b')");
    auto rs = db.openRecordset("SELECT * FROM Shifting", RecordsetType::Snapshot);
    EXPECT_EQ(rs.value("A").asNumber(), 1);
    EXPECT_EQ(rs.value("B").asText(), "b");
    db.execute("DROP TABLE Shifting");
    db.execute("CREATE TABLE Shifting (C TEXT(10), B LONG, A TEXT(10), D LONG)");
    db.execute("INSERT INTO Shifting VALUES ('c', 2, 'a', 4)");
    if (!rs.isOpen()) GTEST_SKIP() << "a recordset over a dropped table is closed";
    rs.requery();
    ASSERT_EQ(rs.fieldCount(), 4);
    EXPECT_EQ(rs.value("A").asText(), "a");
    EXPECT_EQ(rs.value("b").asNumber(), 2);
    EXPECT_EQ(rs.value("C").asText(), "c");
    EXPECT_EQ(rs.value("D").asNumber(), 4);
    EXPECT_EQ(rs.fieldType("A"), fieldtype::Text);
}

// A clone and a recordset derived by a filter find every field as their source does.
TEST_F(EngineTest, ClonesAndFilteredRecordsetsFindTheirFields) {
    makePeople();
    auto rs = db.openRecordset("SELECT Score, Name, Id FROM People", RecordsetType::Dynaset);
    EXPECT_EQ(rs.value("Name").asText(), "Ann");
    auto copy = rs.clone();
    auto filtered = rs.openFiltered("Id = 2");
    EXPECT_EQ(copy.value("NAME").asText(), "Ann");
    EXPECT_EQ(copy.value("Score").asNumber(), 1.5);
    EXPECT_EQ(filtered.value("name").asText(), "Bob");
    EXPECT_EQ(filtered.value("Id").asNumber(), 2);
    EXPECT_ENGINE_ERROR(copy.value("City"), err::NotInCollection);
}

} // namespace
} // namespace varnoke::testing
