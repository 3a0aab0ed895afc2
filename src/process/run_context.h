#pragma once
// Everything one Process run works on, passed explicitly to every step, dispatcher,
// evaluator, builder and writer: the shared module state, the dialog's choices and run
// values, the platform, the progress bar, the criteria rows, the windows it touches and
// the procedures by name. It owns nothing; the shell and the dialog do.
#include "dialog/dialog_state.h"
#include "engine/recordset.h"
#include "platform/platform.h"
#include "platform/progress.h"
#include "process/dialog_controls.h"
#include "process/field_reference.h"
#include "process/registry.h"
#include "shell/main_window_api.h"
#include "shell/shared_state.h"
#include "shell/window_hub.h"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnoke {

// The criteria row's columns a run reads for every record.
enum class RowColumn { Condition, Conjunction, This, IfThis };

// The criteria row's texts read so far, with the row they were read from: a run asks
// for the same few texts many times per record.
struct CriteriaTexts {
    std::optional<Recordset::RowStamp> row;
    std::array<std::optional<std::string>, 4> columns; // by RowColumn
    // Any other column as asked, its text; a deque, so a text handed out stays where it
    // is while others are added.
    std::deque<std::pair<std::string, std::string>> texts;
    std::string offRow; // the text read off a readable record
};

// The dialog's choices that may name a field: the target (Combo4) and what replaces it
// (Combo5).
enum class FieldChoice { Target, With };

// What one pass looks up again and again, each looked up on first use and kept to the
// pass's end: whether the criteria row is the one its texts were read from, and the
// fields the row's operand and the choices name. A pass tests one criteria row against
// one driving record; nothing in it moves the criteria recordset, changes a choice or
// reopens a file, so an answer holds till the pass ends or yields to events, and the
// next pass looks up afresh. A lookup that raises keeps nothing, so it raises again
// where it is asked next.
struct PassLookups {
    PassLookups() = default;
    // The operand's reference points into the text kept here.
    PassLookups(const PassLookups&) = delete;
    PassLookups& operator=(const PassLookups&) = delete;

    bool rowChecked = false;
    std::string operandText; // This
    std::optional<std::optional<FieldReference>> operand;
    std::array<std::optional<std::optional<FieldReference>>, 2> choices; // by FieldChoice
};

struct RunContext {
    SharedState& shared;       // workDb, rsFileA, rsFileB, stopFlag, recordDone, addNewMode...
    Form4Choices& choices;     // Combo3 action, Combo4 target, Combo5 source, Combo7 method...
    Form4RunState& run;        // criteriaValue, replaceValue, findCriteria, recNo...
    Platform& platform;        // prompter, event pump...
    Progress& progress;        // ProgressBar1
    Recordset& criteria;       // SSysCriteria (Data1); its current row is the row under test
    DialogControls& controls;  // Form4's buttons, focus and file commands
    MainWindowApi& mainWindow; // View menu and its handlers
    ViewerWindows& viewers;    // Form8..Form11
    const Registry& registry;  // steps and evaluators by name
    mutable CriteriaTexts criteriaTexts{};
    // Open while the step loop runs a pass (PassScope).
    mutable std::optional<PassLookups> pass{};
};

// The current criteria row's columns, as texts ("" for Null).
const std::string& criteriaText(const RunContext& ctx, std::string_view column);
const std::string& criteriaText(const RunContext& ctx, RowColumn column);
// The field the row's operand (This) names, in either file.
std::optional<FieldReference> operandField(const RunContext& ctx);
// The row's operand is a File B field: This is "File B." and a field of File B.
bool isFileBRow(const RunContext& ctx);
// The field Combo4 or Combo5 names (fieldReference).
std::optional<FieldReference> choiceField(const RunContext& ctx, FieldChoice choice);

// Keeps a pass's lookups for as long as it lives.
class PassScope {
public:
    explicit PassScope(RunContext& ctx) : ctx_(ctx) { ctx_.pass.emplace(); }
    ~PassScope() { ctx_.pass.reset(); }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    RunContext& ctx_;
};

// Whatever ran meanwhile, the pass looks up afresh from here.
void forgetPassLookups(RunContext& ctx);

} // namespace varnoke
