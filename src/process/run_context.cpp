/*
 * Reads the current criteria row's texts and the fields they name, remembering answers so a run's
 * repeated asks per record cost one read. Texts are memoised in ctx.criteriaTexts, keyed by the
 * row's stamp and dropped when the row changes. While a PassScope is open, the row check and the
 * field lookups are also kept in ctx.pass until the pass ends or forgetPassLookups resets them.
 */
#include "process/run_context.h"

#include "process/field_reference.h"
#include "value/convert.h"

namespace varnoke {

namespace {

// The order must match RowColumn, since indexOf turns an enumerator into an index here and into
// CriteriaTexts::columns.
constexpr std::string_view kColumnNames[] = {"condition", "conjunction", "This", "If_This"};

template <typename Enum> std::size_t indexOf(Enum e) {
    return static_cast<std::size_t>(e);
}

// Forgets the texts read from another row; false off a readable record.
bool followRow(const RunContext& ctx) {
    // No stamp means the recordset stands on no readable record.
    const std::optional<Recordset::RowStamp> row = ctx.criteria.rowStamp();
    if (!row) return false;
    CriteriaTexts& memo = ctx.criteriaTexts;
    if (memo.row != row) {
        memo.row = row;
        // Changing rows clears every slot, so no text of the previous row is handed out.
        memo.columns = {};
        memo.texts.clear();
    }
    return true;
}

// What a lookup answers, kept in slot.
template <typename T, typename LookUp> const T& kept(std::optional<T>& slot, const LookUp& lookUp) {
    // The slot is filled only after lookUp returns, so a lookup that throws leaves it empty and is
    // retried next time.
    if (!slot) slot.emplace(lookUp());
    return *slot;
}

std::string_view choiceText(const RunContext& ctx, FieldChoice choice) {
    return choice == FieldChoice::Target ? ctx.choices.combo4 : ctx.choices.combo5;
}

} // namespace

const std::string& criteriaText(const RunContext& ctx, std::string_view column) {
    // The four known names go to the enum overload so both overloads share one slot per column.
    for (std::size_t i = 0; i < std::size(kColumnNames); ++i)
        if (column == kColumnNames[i]) return criteriaText(ctx, static_cast<RowColumn>(i));
    CriteriaTexts& memo = ctx.criteriaTexts;
    // Off a readable record the read raises as it always did.
    if (!followRow(ctx)) return memo.offRow = textOrBlank(ctx.criteria.value(column));
    for (const auto& [name, text] : memo.texts)
        if (name == column) return text;
    // A deque keeps texts already handed out in place while this one is added.
    return memo.texts.emplace_back(std::string(column), textOrBlank(ctx.criteria.value(column)))
        .second;
}

const std::string& criteriaText(const RunContext& ctx, RowColumn column) {
    const std::string_view name = kColumnNames[indexOf(column)];
    CriteriaTexts& memo = ctx.criteriaTexts;
    // A pass checks its row once: nothing in it moves the row.
    if (!ctx.pass || !ctx.pass->rowChecked) {
        if (!followRow(ctx)) return memo.offRow = textOrBlank(ctx.criteria.value(name));
        if (ctx.pass) ctx.pass->rowChecked = true;
    }
    return kept(memo.columns[indexOf(column)],
                [&] { return textOrBlank(ctx.criteria.value(name)); });
}

std::optional<FieldReference> operandField(const RunContext& ctx) {
    // Without a pass the name views the memo's column text, valid until the row changes.
    if (!ctx.pass) return fieldReference(ctx, criteriaText(ctx, RowColumn::This));
    PassLookups& pass = *ctx.pass;
    return kept(pass.operand, [&] {
        // The pass keeps its own copy, so the returned name view lives as long as the pass's
        // operand.
        pass.operandText = criteriaText(ctx, RowColumn::This);
        return fieldReference(ctx, pass.operandText);
    });
}

bool isFileBRow(const RunContext& ctx) {
    const std::optional<FieldReference> operand = operandField(ctx);
    return operand && operand->file == FileSide::B;
}

std::optional<FieldReference> choiceField(const RunContext& ctx, FieldChoice choice) {
    if (!ctx.pass) return fieldReference(ctx, choiceText(ctx, choice));
    return kept(ctx.pass->choices[indexOf(choice)],
                [&] { return fieldReference(ctx, choiceText(ctx, choice)); });
}

void forgetPassLookups(RunContext& ctx) {
    // A fresh PassLookups drops the operand and its text together; with no pass open nothing is
    // created.
    if (ctx.pass) ctx.pass.emplace();
}

} // namespace varnoke
