// A run looks up the criteria row's texts and the fields the row and the choices name
// once per pass. What it found must follow the row from pass to pass, and the files
// from run to run: a File B whose fields changed between two runs is read as it now is.
#include "steps/steps_fixture.h"

#include "process/run_messages.h"

namespace varnoke::test {
namespace {

using Names = std::vector<std::string>;

class LookupsRun : public StepsFixture {
protected:
    void chooseParallelReplace() {
        Form4Choices& c = form.controls;
        c.combo3 = choice::Replace;
        c.combo4 = "File A.name";
        c.combo5 = "File B.name";
        c.combo7 = choice::ParallelOneRecord;
        c.combo8 = choice::DoNotAddRecords;
    }

    // Table2 made anew with the given two text columns and rows, as when another File B
    // is attached between runs.
    void remakeFileB(std::string_view keyColumn, std::string_view valueColumn, const Rows& rows) {
        exec("DROP TABLE Table2");
        exec("CREATE TABLE Table2 (" + bracketName(keyColumn) + " TEXT(20), " +
             bracketName(valueColumn) + " TEXT(40))");
        for (const auto& [key, value] : rows)
            exec("INSERT INTO Table2 VALUES ('" + key + "', '" + value + "')");
    }
};

struct SecondFileB {
    std::string label;
    std::string keyColumn;
    std::string valueColumn;
    Names fileA; // Table1's names after the second run
};

void PrintTo(const SecondFileB& c, std::ostream* os) {
    *os << c.label;
}

class FieldsChangedBetweenRuns : public LookupsRun,
                                 public ::testing::WithParamInterface<SecondFileB> {};

// The first run writes File B's names over File A's; the second meets the other File B.
TEST_P(FieldsChangedBetweenRuns, SecondRunReadsTheFilesAsTheyNowAre) {
    const SecondFileB& c = GetParam();
    makeFiles({{"k1", "a1"}, {"k2", "a2"}}, {{"k1", "b1"}, {"k2", "b2"}});
    setCriteria({{"code", std::string(choice::IsEqualTo), "File B.code", ""}});
    chooseParallelReplace();
    run();
    ASSERT_EQ(names("Table1"), Names({"b1", "b2"}));

    remakeFileB(c.keyColumn, c.valueColumn, {{"k1", "c1"}, {"k2", "c2"}});
    criteria.moveFirst();
    run();

    EXPECT_EQ(names("Table1"), c.fileA);
    EXPECT_EQ(messages(), Names(2, std::string(runtext::ProcessingComplete)));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FieldsChangedBetweenRuns,
    ::testing::Values(
        SecondFileB{"SameFields", "code", "name", {"c1", "c2"}},
        // "File B.name" names no field now: it is a typed replacement.
        SecondFileB{"ReplacementFieldRenamed", "code", "title", {"File B.name", "File B.name"}},
        // "File B.code" names no field now: a typed operand no code equals.
        SecondFileB{"OperandFieldRenamed", "key", "name", {"b1", "b2"}}),
    [](const auto& info) { return info.param.label; });

struct OrRows {
    std::string label;
    std::vector<Criterion> rows;
};

void PrintTo(const OrRows& c, std::ostream* os) {
    *os << c.label;
}

class RowsOfOtherOperands : public LookupsRun, public ::testing::WithParamInterface<OrRows> {};

// Each pair is tested by a typed row and by a row naming a File B field, joined by "or":
// each row is read for its own operand, condition and conjunction.
TEST_P(RowsOfOtherOperands, EachRowIsReadAsItself) {
    makeFiles({{"k1", "a1"}, {"k2", "a2"}, {"k3", "a3"}, {"k4", "a4"}},
              {{"k1", "b1"}, {"kx", "b2"}, {"k3", "b3"}, {"ky", "b4"}});
    setCriteria(GetParam().rows);
    chooseParallelReplace();

    run();

    // k1 and k3 meet the field row, k2 the typed one, k4 neither.
    EXPECT_EQ(names("Table1"), Names({"b1", "b2", "b3", "a4"}));
    EXPECT_EQ(messages(), Names({std::string(runtext::ProcessingComplete)}));
}

const std::string kEqual(choice::IsEqualTo);
INSTANTIATE_TEST_SUITE_P(
    Runs, RowsOfOtherOperands,
    ::testing::Values(OrRows{"TypedRowFirst",
                             {{"code", kEqual, "k2", "or"}, {"code", kEqual, "File B.code", ""}}},
                      OrRows{"FieldRowFirst",
                             {{"code", kEqual, "File B.code", "or"}, {"code", kEqual, "k2", ""}}}),
    [](const auto& info) { return info.param.label; });

} // namespace
} // namespace varnoke::test
