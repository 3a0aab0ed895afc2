/*
 * Helpers that the export and replace steps call on each pass over a record pair. beginStep counts
 * totals and sets up the progress bar on a run's first pass, and prepareOperand fills the run's
 * operand types and value. staysOnRecord decides whether the walk waits on the current record for
 * the next criteria row. nextRecord, advanceDriving and finishWalk move progress forward and mark
 * the record done. Everything they share lives in RunContext's shared and run members, whose flag
 * strings are either set to kFlagYes or cleared.
 */
#include "steps/step_frame.h"

#include "dialog/choice_texts.h"
#include "process/field_reference.h"
#include "process/run_context.h"
#include "process/run_questions.h"
#include "value/convert.h"

#include <algorithm>
#include <climits>
#include <string>

namespace varnoke {

// For a changed File A, File B's recordset is listed first and totals are asked for with tableTwo;
// for a changed File B the two files swap and tableOne is used.
StepFiles stepFilesOf(RunContext& ctx, ChangedFile changed) {
    if (changed == ChangedFile::A) return {ctx.shared.rsFileB, ctx.shared.rsFileA, "tableTwo"};
    return {ctx.shared.rsFileA, ctx.shared.rsFileB, "tableOne"};
}

// A reference shorter than the prefix gives an empty name rather than throwing from substr.
std::string_view fieldNameOf(std::string_view reference) {
    return reference.substr(std::min(choice::FieldPrefixLength, reference.size()));
}

Value blankAsNull(Value v) {
    if (isBlank(v)) return Value::null();
    return v; // moved, where the conditional form would copy
}

// Counts outside int range are held at INT_MIN or INT_MAX, since the progress calls here take an
// int.
int progressNumber(long count) {
    return static_cast<int>(std::clamp<long>(count, INT_MIN, INT_MAX));
}

bool isOrderedCondition(std::string_view condition) {
    return condition == choice::IsGreaterThan || condition == choice::IsLessThan ||
           condition == choice::IsBefore || condition == choice::IsAfter;
}

bool stopped(const RunContext& ctx) {
    return isSet(ctx.shared.stopFlag) || isSet(ctx.run.runFinished);
}

void beginStep(RunContext& ctx, std::string_view totalsArgument) {
    Form4RunState& run = ctx.run;
    // Totals and the progress bar are set up only on a run's first pass, and the bar is shown only
    // for two or more driving records.
    if (run.runStarted.empty()) {
        calcTotRecs(ctx, totalsArgument);
        if (ctx.shared.totRecsDriving > 1) {
            ctx.progress.setMax(progressNumber(ctx.shared.totRecsDriving));
            ctx.progress.setVisible(true);
        }
    }
    run.runStarted = std::string(kFlagYes);
    ctx.shared.recordDone.clear();
    run.runFinished.clear();
}

bool nothingDrives(RunContext& ctx, Recordset& driving) {
    // A recordset that stands at both BOF and EOF holds no records, so the step is marked done at
    // once.
    if (!(driving.bof() && driving.eof())) return false;
    ctx.shared.recordDone = std::string(kFlagYes);
    return true;
}

void finishWalk(RunContext& ctx, int progressValue) {
    ctx.progress.setValue(progressValue);
    ctx.shared.recordDone = std::string(kFlagYes);
}

namespace {

// The row's operand comes from the driving record, whatever the row holds when File B
// is changed. fileBField: the File B field the row names, if it names one.
Value operandOf(RunContext& ctx, ChangedFile changed, const FieldReference* fileBField) {
    if (changed == ChangedFile::B)
        return ctx.shared.rsFileA.value(criteriaText(ctx, RowColumn::IfThis));
    if (fileBField) return ctx.shared.rsFileB.value(fileBField->name);
    return ctx.criteria.value("This");
}

} // namespace

void prepareOperand(RunContext& ctx, ChangedFile changed) {
    Form4RunState& run = ctx.run;
    run.ifThisType = ctx.shared.rsFileA.fieldType(criteriaText(ctx, RowColumn::IfThis));
    // One lookup of the operand among File B's fields serves its type and its value.
    std::optional<FieldReference> operand = operandField(ctx);
    // Only an operand that names a File B field keeps its own type; any other is typed Text, and
    // for a changed File A its value comes from the criteria's This field.
    if (operand && operand->file != FileSide::B) operand.reset();
    run.thisType = operand ? fieldTypeOf(ctx, *operand) : fieldtype::Text;
    run.criteriaValue = blankAsNull(operandOf(ctx, changed, operand ? &*operand : nullptr));
}

bool staysOnRecord(RunContext& ctx) {
    if (stopped(ctx)) return true;
    if (isSet(ctx.run.nextCriteriaRow)) return true;
    // An Or row that has not yet settled the record keeps the walk on that record and hands the
    // next pass to the next criteria row.
    if (criteriaText(ctx, RowColumn::Conjunction) == choice::Or && ctx.shared.recordDone.empty()) {
        ctx.run.nextCriteriaRow = std::string(kFlagYes);
        return true;
    }
    return false;
}

void nextRecord(RunContext& ctx) {
    ctx.progress.setValue(ctx.run.recNo);
    ++ctx.run.recNo;
    ctx.shared.recordDone.clear();
}

void advanceDriving(RunContext& ctx, Recordset& driving) {
    driving.moveNext();
    if (driving.eof()) return finishWalk(ctx, progressNumber(ctx.shared.totRecsDriving));
    nextRecord(ctx);
}

} // namespace varnoke
