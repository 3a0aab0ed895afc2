// A recordset keeps the statements that write and delete its current row, prepared once:
// after a change of definitions they must still write the table as it now is (its indexes
// too), and once the recordset or its database is closed they must write nothing more.
#include "engine_fixture.h"

#include <functional>
#include <string>

namespace varnoke::testing {
namespace {

struct DefinitionChange {
    const char* name;
    std::function<void(Database&)> change;
};

void PrintTo(const DefinitionChange& d, std::ostream* os) {
    *os << d.name;
}

class KeptWrites : public EngineTest, public ::testing::WithParamInterface<DefinitionChange> {
protected:
    void rename(Recordset& rs, long id, const std::string& name) {
        rs.findFirst("Id = " + std::to_string(id));
        ASSERT_FALSE(rs.noMatch());
        rs.edit();
        rs.setValue("Name", Value::text(name));
        rs.update();
    }
    // The names of the records holding `name`, by a statement of their own.
    long countNamed(const std::string& name) {
        auto rs = db.openRecordset("SELECT Id FROM People WHERE Name = '" + name + "'",
                                   RecordsetType::Snapshot);
        long n = 0;
        for (; !rs.eof(); rs.moveNext())
            ++n;
        return n;
    }
};

TEST_P(KeptWrites, WritesAndDeletesAfterADefinitionChangedReachTheTable) {
    makePeople();
    auto rs = db.openRecordset("People", RecordsetType::Dynaset);
    auto other = db.openRecordset("People", RecordsetType::Dynaset);
    rename(rs, 1, "first");
    rename(other, 2, "second");
    rs.findFirst("Id = 3");
    rs.deleteRecord();

    GetParam().change(db);

    rename(rs, 4, "fourth");
    rename(other, 1, "again");
    rename(rs, 2, "twice");
    rs.findFirst("Id = 5");
    rs.deleteRecord();

    EXPECT_EQ(countNamed("first"), 0);
    EXPECT_EQ(countNamed("again"), 1);
    EXPECT_EQ(countNamed("twice"), 1);
    EXPECT_EQ(countNamed("fourth"), 1);
    EXPECT_EQ(countNamed("Eve"), 0);
    EXPECT_EQ(db.openRecordset("People", RecordsetType::Snapshot).recordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptWrites,
    ::testing::Values(
        DefinitionChange{"IndexOnTheWrittenField",
                         [](Database& db) { db.execute("CREATE INDEX ByName ON People (Name)"); }},
        DefinitionChange{
            "UniqueIndexOnAnother",
            [](Database& db) { db.execute("CREATE UNIQUE INDEX ById ON People (Id)"); }},
        DefinitionChange{"OtherTableMade",
                         [](Database& db) { db.execute("CREATE TABLE Other (X LONG)"); }},
        DefinitionChange{"IndexMadeAndDropped",
                         [](Database& db) {
                             db.execute("CREATE INDEX ByName ON People (Name)");
                             db.execute("DROP INDEX ByName ON People");
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// A unique index made after the first write still refuses a duplicate the kept statement
// writes, and the record keeps its value.
TEST_F(EngineTest, AKeptWriteMeetsAnIndexMadeAfterIt) {
    makePeople();
    auto rs = db.openRecordset("People", RecordsetType::Dynaset);
    rs.edit();
    rs.setValue("Name", Value::text("Zed"));
    rs.update();
    db.execute("CREATE UNIQUE INDEX OneName ON People (Name)");
    rs.moveNext();
    rs.edit();
    rs.setValue("Name", Value::text("Zed"));
    EXPECT_ENGINE_ERROR(rs.update(), err::DuplicateKey);
    rs.cancelUpdate();
    EXPECT_EQ(rs.value("Name").asText(), "Bob");
}

// Closing the database closes its recordsets and their statements: a write through one
// is refused, and what was written before stands in the file.
TEST_F(EngineTest, AKeptWriteEndsWithItsDatabase) {
    makePeople();
    auto rs = db.openRecordset("People", RecordsetType::Dynaset);
    rs.edit();
    rs.setValue("Name", Value::text("kept"));
    rs.update();
    db.close();
    EXPECT_ENGINE_ERROR(rs.edit(), err::ObjectInvalid);
    EXPECT_ENGINE_ERROR(rs.update(), err::ObjectInvalid);
    EXPECT_ENGINE_ERROR(rs.deleteRecord(), err::ObjectInvalid);
    db = Engine::instance().openDatabase(path(), false, false, ";UID=Admin;PWD=4Tevrask4");
    auto again = db.openRecordset("SELECT Name FROM People WHERE Id = 1", RecordsetType::Snapshot);
    EXPECT_EQ(again.value("Name").asText(), "kept");
    auto rows = db.openRecordset("People", RecordsetType::Dynaset);
    rows.edit();
    rows.setValue("Name", Value::text("new"));
    rows.update();
    EXPECT_EQ(rows.value("Name").asText(), "new");
}

} // namespace
} // namespace varnoke::testing
