/*
 * Turns parsed query trees (sql::Expr and sql::SelectStmt) into SQLite SQL text. Every literal and
 * parameter value is appended to the Renderer's binds list and written as a numbered ?N
 * placeholder. expr dispatches on the node kind to column, compare, call and the operator cases,
 * and each returns an RExpr holding the SQL and its dialect type (SType); a plain field also
 * carries its column type and scope slot. select resolves its FROM tables into a scope that it
 * pushes onto scopes_ and renders the items, WHERE, GROUP BY, HAVING, ORDER BY and TOP clauses,
 * then restores the aliases and pops the scope, so a nested subquery resolves names innermost
 * first. While rendering, the Renderer also records searched columns, literal binds, converted
 * texts and stored literals in its own fields.
 */
#include "engine/sql_render.h"

#include "engine/column_value.h"
#include "engine/engine_error.h"
#include "value/convert.h"

#include <algorithm>
#include <array>

namespace varnoke::detail {
namespace {

// Raised when a literal cannot take the type of the value it is compared with or combined with.
[[noreturn]] void mismatch() {
    throw EngineError(err::CriteriaTypeMismatch, "Data type mismatch in criteria expression.");
}

// The name is quoted as it was written, so a qualified name appears as "Q.Name".
[[noreturn]] void unknownName(const std::string& name) {
    throw EngineError(err::UnknownName, "The engine does not recognize '" + name +
                                            "' as a valid field name or "
                                            "expression.");
}

// Currency counts as a number, and every other kind, such as Null or Empty, maps to SType::Null.
SType stypeOfValue(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Text:
        return SType::Text;
    case Value::Kind::Date:
        return SType::Date;
    case Value::Kind::Boolean:
        return SType::Boolean;
    case Value::Kind::Number:
    case Value::Kind::Currency:
        return SType::Number;
    default:
        return SType::Null;
    }
}

// Result column type for a computed item: a number becomes Double (8), a date becomes Date (8) and
// a yes/no value becomes Boolean (1). Everything else, including Null and Unknown, becomes Text of
// size 255.
ColumnType columnTypeOf(SType t) {
    switch (t) {
    case SType::Number:
        return {fieldtype::Double, 8};
    case SType::Date:
        return {fieldtype::Date, 8};
    case SType::Boolean:
        return {fieldtype::Boolean, 1};
    default:
        return {fieldtype::Text, 255};
    }
}

// The expression's own type code, passed as the second argument of vk_store; every type other than
// Date and Boolean shares code 0.
int stypeCode(SType t) {
    switch (t) {
    case SType::Date:
        return 3;
    case SType::Boolean:
        return 4;
    default:
        return 0;
    }
}

// One entry of kFunctions: the dialect name matched in upper case, the SQLite function that is
// called, the allowed argument counts and the type of the result.
struct FunctionRow {
    const char* name;
    const char* sqlName;
    int minArgs, maxArgs;
    SType result;
    bool textArg; // the first argument is read as text
};

// The dialect's functions and the SQLite functions that do their work.
constexpr std::array kFunctions{
    FunctionRow{"LEFT", "vk_left", 2, 2, SType::Text, true},
    FunctionRow{"RIGHT", "vk_right", 2, 2, SType::Text, true},
    FunctionRow{"MID", "vk_mid", 2, 3, SType::Text, true},
    FunctionRow{"LEN", "vk_len", 1, 1, SType::Number, true},
    FunctionRow{"UCASE", "vk_ucase", 1, 1, SType::Text, true},
    FunctionRow{"LCASE", "vk_lcase", 1, 1, SType::Text, true},
    FunctionRow{"TRIM", "vk_trim", 1, 1, SType::Text, true},
    FunctionRow{"LTRIM", "vk_ltrim", 1, 1, SType::Text, true},
    FunctionRow{"RTRIM", "vk_rtrim", 1, 1, SType::Text, true},
    FunctionRow{"VAL", "vk_val", 1, 1, SType::Number, true},
    FunctionRow{"STR", "vk_str", 1, 1, SType::Text, false},
    FunctionRow{"CSTR", "vk_cstr", 1, 1, SType::Text, true},
    FunctionRow{"CDBL", "vk_cdbl", 1, 1, SType::Number, false},
    FunctionRow{"CDATE", "vk_cdate", 1, 1, SType::Date, false},
    FunctionRow{"DATEVALUE", "vk_cdate", 1, 1, SType::Date, false},
    FunctionRow{"YEAR", "vk_year", 1, 1, SType::Number, false},
    FunctionRow{"MONTH", "vk_month", 1, 1, SType::Number, false},
    FunctionRow{"DAY", "vk_day", 1, 1, SType::Number, false},
    FunctionRow{"HOUR", "vk_hour", 1, 1, SType::Number, false},
    FunctionRow{"MINUTE", "vk_minute", 1, 1, SType::Number, false},
    FunctionRow{"SECOND", "vk_second", 1, 1, SType::Number, false},
    FunctionRow{"DATE", "vk_today", 0, 0, SType::Date, false},
    FunctionRow{"NOW", "vk_now", 0, 0, SType::Date, false},
    FunctionRow{"ABS", "abs", 1, 1, SType::Number, false},
    FunctionRow{"INT", "vk_int", 1, 1, SType::Number, false},
    FunctionRow{"FIX", "vk_fix", 1, 1, SType::Number, false},
    FunctionRow{"INSTR", "vk_instr", 2, 2, SType::Number, true},
};

// Expects a name that is already upper-cased; only these five names render as SQL aggregates.
bool isAggregate(const std::string& upper) {
    return upper == "COUNT" || upper == "SUM" || upper == "AVG" || upper == "MIN" || upper == "MAX";
}

// Walks every argument and skips null slots, so an aggregate nested anywhere, as in 1 + Sum([X]),
// marks the whole expression.
bool containsAggregate(const sql::Expr& e) {
    if (e.kind == sql::Expr::Kind::Call && isAggregate(upperName(e.name))) return true;
    return std::any_of(e.args.begin(), e.args.end(),
                       [](const auto& a) { return a && containsAggregate(*a); });
}

// Dates are held as serial numbers, so they take part in arithmetic and numeric comparisons
// exactly as numbers do.
bool numberLike(SType t) {
    return t == SType::Number || t == SType::Date;
}

// A yes/no value is stored as 1 or 0 (as is every test SQLite computes) and counts as
// -1 or 0 wherever it meets a number.
std::string numberSql(const RExpr& r) {
    // For example, a yes/no field F renders as (-F) in arithmetic, so True (stored as 1) adds as
    // -1.
    return r.type == SType::Boolean ? "(-" + r.sql + ")" : r.sql;
}

// The value negated: for a yes/no value that is what SQLite holds, so a comparison of
// a yes/no field with a number turned around (-a op' -b) leaves the field bare for its
// index, and never depends on the number bound.
std::string negatedSql(const RExpr& r) {
    return r.type == SType::Boolean ? r.sql : "(-" + r.sql + ")";
}

// True only when the first side is yes/no and the other is a number, a date or another yes/no
// value. Callers test both orders of the arguments.
bool meetsAsNumbers(SType yesNo, SType other) {
    return yesNo == SType::Boolean && (numberLike(other) || other == SType::Boolean);
}

// Turns the operator around for a comparison whose two sides are both negated: -a < -b is the same
// as a > b. The operators = and <>, and any other operator, pass through unchanged.
std::string mirrored(const std::string& op) {
    if (op == "<") return ">";
    if (op == ">") return "<";
    if (op == "<=") return ">=";
    if (op == ">=") return "<=";
    return op;
}

} // namespace

// Byte through Double, Currency included, are numbers. Every other code, including binary and any
// unlisted code, is treated as Text.
SType stypeOf(ColumnType type) {
    switch (type.code) {
    case fieldtype::Boolean:
        return SType::Boolean;
    case fieldtype::Byte:
    case fieldtype::Integer:
    case fieldtype::Long:
    case fieldtype::Currency:
    case fieldtype::Single:
    case fieldtype::Double:
        return SType::Number;
    case fieldtype::Date:
        return SType::Date;
    default:
        return SType::Text;
    }
}

// Returns the 1-based placeholder number of the new value, so the first bind is ?1 and the third
// is ?3. Binds are only ever appended.
int Renderer::bind(Value v) {
    binds.push_back(std::move(v));
    return static_cast<int>(binds.size());
}

// Text and Null pass through unchanged. Dates and yes/no values go through their own text
// functions, and numbers and Unknown go through vk_cstr.
std::string Renderer::asText(const RExpr& r) {
    switch (r.type) {
    case SType::Text:
    case SType::Null:
        return r.sql;
    case SType::Date:
        return "vk_datetext(" + r.sql + ")";
    case SType::Boolean:
        return "vk_booltext(" + r.sql + ")";
    default:
        return "vk_cstr(" + r.sql + ")";
    }
}

// Returns the connection's entry by reference, and throws the table-not-found error when the
// connection has no such name.
const TableInfo& Renderer::resolveTable(const std::string& name) {
    const TableInfo* t = conn_.table(name);
    if (!t)
        throw EngineError(err::TableNotFound, "Cannot find the input table or query '" + name +
                                                  "'.  Make sure it exists and that its name "
                                                  "is spelled correctly.");
    return *t;
}

// Resolution order: the tables of every scope from the innermost outward, then the current
// SELECT's item aliases (for unqualified names only), then parameters. Within a table, a
// fieldAliases entry takes precedence over the table's own column lookup.
RExpr Renderer::column(const sql::Expr& e) {
    // Innermost scope first, so a subquery's own tables win over the outer ones.
    for (auto level = scopes_.rbegin(); level != scopes_.rend(); ++level) {
        const auto& scope = *level;
        for (std::size_t i = 0; i < scope.size(); ++i) {
            const auto& st = scope[i];
            // A qualified name matches only the table whose alias, or whose name when it has no
            // alias, equals the qualifier.
            if (!e.qualifier.empty() && !sameName(st.matchName, e.qualifier)) continue;
            int index = -1;
            if (auto it = st.fieldAliases.find(upperName(e.name)); it != st.fieldAliases.end())
                index = it->second;
            if (index < 0) index = st.info.columnIndex(e.name);
            if (index < 0) continue;
            const auto& col = st.info.columns[static_cast<std::size_t>(index)];
            RExpr r;
            r.sql = st.sqlRef + "." + quoteName(col.name);
            r.type = stypeOf(col.type);
            r.column = col.type;
            r.columnName = col.name;
            // Only a column of the innermost scope gets its slot index. An outer reference from a
            // correlated subquery gets -1, so it is never noted as searched or as a direct column.
            r.scopeTable = level == scopes_.rbegin() ? static_cast<int>(i) : -1;
            return r;
        }
    }
    // An item alias used elsewhere in the statement renders as the bare quoted alias, with no
    // column and no bind set.
    if (e.qualifier.empty()) {
        for (const auto& alias : selectAliases_) {
            if (sameName(alias, e.name)) {
                RExpr r;
                r.sql = quoteName(alias);
                return r;
            }
        }
    }
    const std::string full = e.qualifier.empty() ? e.name : e.qualifier + "." + e.name;
    // In criteria mode, or when there is no parameter set, an unresolved name is an error rather
    // than a parameter.
    if (criteriaMode || !params_) unknownName(full);
    // Any other name is a parameter, answered before the statement runs.
    const auto key = upperName(full);
    // Each distinct parameter name is recorded once, compared with sameName, in the order it is
    // first used.
    if (std::none_of(params_->used.begin(), params_->used.end(),
                     [&](const std::string& u) { return sameName(u, full); }))
        params_->used.push_back(full);
    RExpr r;
    auto it = params_->values.find(key);
    // A parameter with no value, or with an Empty value, binds Null and adds one to
    // missingParameters; its type is left unset.
    if (it == params_->values.end() || it->second.isEmpty()) {
        ++missingParameters;
        r.bind = bind(Value::null());
    } else {
        Value v = it->second;
        // A declared parameter's value is first converted by storeValue to the declared type, with
        // size 0. Only the first matching declaration applies.
        for (const auto& d : params_->declared) {
            if (sameName(d.name, full)) {
                v = storeValue(v, ColumnType{d.type, 0});
                break;
            }
        }
        r.type = stypeOfValue(v);
        r.bind = bind(v);
    }
    r.sql = "?" + std::to_string(r.bind);
    return r;
}

// Records a tested field so an index can be chosen for it. Only fields of the current scope
// qualify, and never binary ones; a text field asks for a NoCase index and any other field for a
// Plain one.
void Renderer::noteSearched(const RExpr& r) {
    if (!r.column || r.scopeTable < 0 || scopes_.empty()) return;
    if (r.column->code == fieldtype::Binary) return;
    const auto& st = scopes_.back()[static_cast<std::size_t>(r.scopeTable)];
    searched.push_back({st.info, r.columnName,
                        stypeOf(*r.column) == SType::Text ? IndexKind::NoCase : IndexKind::Plain});
}

namespace {

// True only for a literal whose value is numeric and equal to n.
bool isLiteralNumber(const sql::Expr& e, double n) {
    return e.kind == sql::Expr::Kind::Literal && e.value.isNumeric() && numberOf(e.value) == n;
}

// A StrComp call with two arguments, or with a literal 0 as the third, is the byte-for-byte form.
bool isBinaryStrComp(const sql::Expr& e) {
    if (e.kind != sql::Expr::Kind::Call || !sameName(e.name, "StrComp")) return false;
    return e.args.size() == 2 || (e.args.size() == 3 && isLiteralNumber(*e.args[2], 0));
}

} // namespace

// StrComp(a, b[, 0]) compares the texts byte for byte, StrComp(a, b, 1) without regard
// to case: -1, 0 or 1, Null when either side is Null.
std::string Renderer::strComp(const RExpr& a, const RExpr& b, bool text) {
    // Both sides are rendered as text first, so a number or a date is compared by its text form.
    const std::string x = asText(a), y = asText(b);
    // Text mode uses the case-blind collation and binary mode forces COLLATE BINARY. Each side's
    // SQL appears three times in the CASE, so a placeholder is referenced several times but bound
    // once.
    const std::string coll = text ? kCaseBlind : " COLLATE BINARY";
    return "(CASE WHEN " + x + " IS NULL OR " + y + " IS NULL THEN NULL WHEN " + x + coll + " = " +
           y + " THEN 0 WHEN " + x + coll + " < " + y + " THEN -1 ELSE 1 END)";
}

// "StrComp([F], 'v', 0) = 0" on a text field: the exact test of a find, written as the
// field's own comparison (byte for byte), so an index in that collation answers it and
// records that differ from the value only in case are never visited.
const sql::Expr* exactTestCall(const sql::Expr& e) {
    // Only an = comparison with exactly two sides qualifies. The 0 may stand on either side, as in
    // 0 = StrComp([F], 'v').
    if (e.kind != sql::Expr::Kind::Compare || e.op != "=" || e.args.size() != 2) return nullptr;
    const bool callFirst = isBinaryStrComp(*e.args[0]) && isLiteralNumber(*e.args[1], 0);
    const bool callSecond = isBinaryStrComp(*e.args[1]) && isLiteralNumber(*e.args[0], 0);
    if (!callFirst && !callSecond) return nullptr;
    const sql::Expr& call = *e.args[callFirst ? 0 : 1];
    // The call must compare a field with a literal, in that order; StrComp('v', [F]) = 0 takes the
    // general path.
    if (call.args[0]->kind != sql::Expr::Kind::Column ||
        call.args[1]->kind != sql::Expr::Kind::Literal)
        return nullptr;
    return &call;
}

// Returns nullopt when the pattern does not match, which makes compare() render the comparison the
// general way.
std::optional<RExpr> Renderer::exactTest(const sql::Expr& e) {
    const sql::Expr* call = exactTestCall(e);
    if (!call) return std::nullopt;
    RExpr field = expr(*call->args[0]);
    RExpr value = expr(*call->args[1]);
    RExpr r;
    r.type = SType::Boolean;
    // When the field is not text or not a real field, or the value is Null, the test stays a
    // byte-for-byte StrComp equal to 0.
    if (field.type != SType::Text || !field.column || value.type == SType::Null) {
        r.sql = "(" + strComp(field, value, false) + " = 0)";
        return r;
    }
    // The literal takes the text field's type, so a number literal is compared as its plain text.
    coerce(value, field);
    // Asks for an Exact index, but only for a non-binary field of the current scope.
    if (field.scopeTable >= 0 && !scopes_.empty() && field.column->code != fieldtype::Binary) {
        const auto& st = scopes_.back()[static_cast<std::size_t>(field.scopeTable)];
        searched.push_back({st.info, field.columnName, IndexKind::Exact});
    }
    // Written as an And, so SQLite never gathers it with case-blind equalities of the
    // same column into one IN list answered in one collation; the exact index holds both.
    r.sql = "(" + field.sql + " COLLATE BINARY = " + value.sql + " AND " + field.sql + kCaseBlind +
            " = " + value.sql + ")";
    return r;
}

// A literal compared with a field takes the field's type: a date text against a date
// field is a date, a number against a text field is its plain text. A literal that
// cannot take the type is the criteria mismatch of the original engine.
namespace {

// The number of a text literal that takes a number field's type; one too large for a
// number (1E999) cannot take it, like any other text that is no number.
double criteriaNumber(const Value& v) {
    // EngineError is rethrown unchanged. Any other RuntimeError from numberOf, such as text too
    // large for a number, becomes the criteria mismatch.
    try {
        return numberOf(v);
    } catch (const EngineError&) {
        throw;
    } catch (const RuntimeError&) {
        mismatch();
    }
}

} // namespace

// Converts a bound literal in place. A Null or Empty value, and an Unknown or Null target, leave
// it untouched. Against a date, text is parsed first as date text and then as number text taken as
// a serial, so "45000" becomes Value::date(45000); any other text, or a yes/no value, is a
// mismatch.
void takeType(Value& v, SType target) {
    if (v.isNull() || v.isEmpty() || target == SType::Unknown || target == SType::Null) return;
    switch (target) {
    case SType::Date:
        if (v.isText()) {
            if (auto serial = parseDateText(v.asText())) {
                v = Value::date(*serial);
            } else if (isNumberText(v.asText())) {
                v = Value::date(criteriaNumber(v));
            } else {
                mismatch();
            }
        } else if (v.kind() == Value::Kind::Boolean) {
            mismatch();
        }
        break;
    // Against a number or a yes/no value, text must be number text: '12' becomes 12 and 'abc' is a
    // mismatch. A date becomes its serial number.
    case SType::Number:
    case SType::Boolean:
        if (v.isText()) {
            if (!isNumberText(v.asText())) mismatch();
            v = Value::number(criteriaNumber(v));
        } else if (v.isDate()) {
            v = Value::number(v.asDateSerial());
        }
        // Against a yes/no value a number stays a number: the comparison counts True as
        // -1, so 1 or 5 meets nothing.
        break;
    // Against text, any value that is not already text is replaced by its textOf form.
    case SType::Text:
        if (!v.isText()) v = Value::text(textOf(v));
        break;
    default:
        break;
    }
}

// Acts only when a bound literal meets a side that is not a bound literal, so two literals keep
// their own types. The bound value is rewritten in place. When a text literal ends up as another
// kind, its placeholder and the type it took are recorded in takenTexts; for example, [Qty] = '5'
// on a number field binds the number 5.
void Renderer::coerce(RExpr& literal, const RExpr& other) {
    if (literal.bind == 0 || other.bind != 0) return;
    Value& v = binds[static_cast<std::size_t>(literal.bind - 1)];
    const bool text = v.isText();
    takeType(v, other.type);
    if (text && !v.isText()) takenTexts.emplace_back(literal.bind, other.type);
    literal.type = stypeOfValue(v);
}

// Order of steps: the exact test is tried first; then both sides are rendered, each literal is
// coerced to the other side's type and only then are the searched columns noted. Coerce acts only
// on a bound side facing an unbound one, so at most one side changes.
RExpr Renderer::compare(const sql::Expr& e) {
    if (auto exact = exactTest(e)) return *exact;
    RExpr a = expr(*e.args[0]);
    RExpr b = expr(*e.args[1]);
    coerce(a, b);
    coerce(b, a);
    noteSearched(a);
    noteSearched(b);
    const bool text = a.type == SType::Text || b.type == SType::Text;
    RExpr r;
    r.type = SType::Boolean;
    r.aggregate = a.aggregate || b.aggregate;
    // Both sides are negated and the operator is mirrored. For example, [Flag] = -1 renders as
    // ([Flag] = (-?1)) with ?1 holding -1, so a stored 1 (True) matches. Likewise [Flag] < 0
    // becomes [Flag] > (-?1), which also matches True.
    if (meetsAsNumbers(a.type, b.type) || meetsAsNumbers(b.type, a.type)) {
        r.sql = "(" + negatedSql(a) + " " + mirrored(e.op) + " " + negatedSql(b) + ")";
        return r;
    }
    std::string left = a.sql;
    std::string right = b.sql;
    // Applies only when the two types are known, not Null and different, and one of them is text;
    // for example, a text field against Year([D]) compares the two as texts.
    if (text && a.type != b.type && a.type != SType::Null && b.type != SType::Null &&
        a.type != SType::Unknown && b.type != SType::Unknown) {
        // Text against a computed number or date: compare the texts.
        left = asText(a);
        right = asText(b);
    }
    if (text) {
        // The collation goes with each text column compared, where SQLite keeps it when it
        // turns the term around or gathers an Or of equalities into one IN list.
        const bool leftColumn = a.column && a.type == SType::Text;
        const bool rightColumn = b.column && b.type == SType::Text;
        // Each text column carries kCaseBlind. When neither side is a text column, the collation
        // goes on the left, so the comparison is still case-blind.
        if (leftColumn || !rightColumn) left += kCaseBlind;
        if (rightColumn) right += kCaseBlind;
    }
    r.sql = "(" + left + " " + e.op + " " + right + ")";
    return r;
}

// Aggregates, IsNull, Nz, StrComp and IIf are handled here first, then the kFunctions table; any
// other name is an undefined-function error. Each case checks the argument count before rendering
// any argument, so a wrong count throws before anything is bound.
RExpr Renderer::call(const sql::Expr& e) {
    const auto name = upperName(e.name);
    RExpr r;
    // Each call of arg renders the argument again and may bind new values, so every case renders
    // each argument only once.
    auto arg = [&](std::size_t i) { return expr(*e.args[i]); };
    auto arity = [&](std::size_t lo, std::size_t hi) {
        if (e.args.size() < lo || e.args.size() > hi)
            throw EngineError(err::ExpressionSyntax,
                              "Wrong number of arguments used with function '" + e.name +
                                  "' in query expression.");
    };
    if (isAggregate(name)) {
        arity(1, 1);
        r.aggregate = true;
        // Only Count(*) is accepted; Sum(*) and the like are syntax errors.
        if (e.args[0]->kind == sql::Expr::Kind::Star) {
            if (name != "COUNT")
                throw EngineError(err::ExpressionSyntax,
                                  "Syntax error in query expression '" + e.name + "(*)'.");
            r.sql = "count(*)";
            r.type = SType::Number;
            return r;
        }
        RExpr a = arg(0);
        // e.op holds "distinct" for Count(Distinct x). Sum and Avg pass the argument through
        // numberSql, so a yes/no True counts as -1. Min and Max keep the argument's type and field
        // type; the other aggregates give a number.
        r.sql = std::string(name == "COUNT" ? "count"
                            : name == "SUM" ? "sum"
                            : name == "AVG" ? "avg"
                            : name == "MIN" ? "min"
                                            : "max") +
                "(" + (e.op == "distinct" ? "DISTINCT " : "") +
                (name == "SUM" || name == "AVG" ? numberSql(a) : a.sql) + ")";
        r.type = (name == "MIN" || name == "MAX") ? a.type : SType::Number;
        if ((name == "MIN" || name == "MAX") && a.column) r.column = a.column;
        return r;
    }
    // IsNull(x) renders the same test as x Is Null and notes x as searched.
    if (name == "ISNULL") {
        arity(1, 1);
        RExpr a = arg(0);
        noteSearched(a);
        r.sql = "(" + a.sql + " IS NULL)";
        r.type = SType::Boolean;
        return r;
    }
    // Without a second argument, the fallback is a bound empty text. The result takes the first
    // argument's type even when the fallback's type differs.
    if (name == "NZ") {
        arity(1, 2);
        RExpr a = arg(0);
        std::string fallback =
            e.args.size() > 1 ? arg(1).sql : "?" + std::to_string(bind(Value::text("")));
        r.sql = "coalesce(" + a.sql + ", " + fallback + ")";
        r.type = a.type;
        return r;
    }
    // The mode must be a literal 0 or 1, and only 1 compares without regard to case.
    if (name == "STRCOMP") {
        arity(2, 3);
        bool text = false;
        if (e.args.size() == 3) {
            const sql::Expr& mode = *e.args[2];
            if (!isLiteralNumber(mode, 0) && !isLiteralNumber(mode, 1))
                throw EngineError(err::InvalidArgument, "Invalid argument.");
            text = isLiteralNumber(mode, 1);
        }
        r.sql = strComp(arg(0), arg(1), text);
        r.type = SType::Number;
        return r;
    }
    if (name == "IIF") {
        arity(3, 3);
        RExpr c = arg(0), a = arg(1), b = arg(2);
        r.sql = "(CASE WHEN " + c.sql + " THEN " + a.sql + " ELSE " + b.sql + " END)";
        // The result is typed only when both branches share a type; otherwise it is Unknown.
        r.type = a.type == b.type ? a.type : SType::Unknown;
        return r;
    }
    // Names are matched in upper case against each entry in turn. DATEVALUE and CDATE both call
    // vk_cdate.
    for (const auto& f : kFunctions) {
        if (name != f.name) continue;
        arity(static_cast<std::size_t>(f.minArgs), static_cast<std::size_t>(f.maxArgs));
        std::string sqlText = std::string(f.sqlName) + "(";
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            RExpr a = arg(i);
            r.aggregate = r.aggregate || a.aggregate;
            if (i > 0) sqlText += ", ";
            // A first argument read as text, and both arguments of INSTR, go through asText. The
            // other arguments of a number- or date-valued function go through numberSql, so a
            // yes/no argument counts as -1; all remaining arguments pass unchanged. For example,
            // Left([N], 2) on a number field renders as vk_left(vk_cstr(N), ?k).
            if ((i == 0 && f.textArg) || name == "INSTR")
                sqlText += asText(a);
            else if (f.result == SType::Number || f.result == SType::Date)
                sqlText += numberSql(a);
            else
                sqlText += a.sql;
        }
        r.sql = sqlText + ")";
        r.type = f.result;
        return r;
    }
    throw EngineError(err::ExpressionSyntax, "Undefined function '" + e.name + "' in expression.");
}

RExpr Renderer::expr(const sql::Expr& e) {
    using K = sql::Expr::Kind;
    RExpr r;
    switch (e.kind) {
    case K::Literal:
        // A Null literal is written inline as NULL rather than bound.
        if (e.value.isNull()) {
            r.sql = "NULL";
            r.type = SType::Null;
            return r;
        }
        r.bind = bind(e.value);
        // literalBinds pairs each literal node with the placeholder it was given.
        literalBinds.emplace_back(&e, r.bind);
        r.sql = "?" + std::to_string(r.bind);
        r.type = stypeOfValue(e.value);
        return r;
    case K::Column:
        return column(e);
    case K::Star:
        throw EngineError(err::ExpressionSyntax, "Syntax error in query expression '*'.");
    case K::Negate: {
        RExpr a = expr(*e.args[0]);
        r.sql = "(-" + numberSql(a) + ")";
        // The negation of a date stays a date; any other negation is a number.
        r.type = a.type == SType::Date ? SType::Date : SType::Number;
        r.aggregate = a.aggregate;
        return r;
    }
    case K::Not: {
        RExpr a = expr(*e.args[0]);
        r.sql = "(NOT " + a.sql + ")";
        r.type = SType::Boolean;
        r.aggregate = a.aggregate;
        return r;
    }
    case K::Binary: {
        RExpr a = expr(*e.args[0]);
        RExpr b = expr(*e.args[1]);
        r.aggregate = a.aggregate || b.aggregate;
        const auto& op = e.op;
        // And and Or pass through SQLite's own truth values, which are 1 or 0.
        if (op == "and" || op == "or") {
            r.sql = "(" + a.sql + (op == "and" ? " AND " : " OR ") + b.sql + ")";
            r.type = SType::Boolean;
        } else if (op == "xor") {
            // Xor compares the two sides' nonzero tests, so any two truthy values give false.
            r.sql = "((" + a.sql + " <> 0) <> (" + b.sql + " <> 0))";
            r.type = SType::Boolean;
        } else if (op == "&") {
            // & always joins texts through vk_concat. + joins texts only when one side is text and
            // neither side is a number, and it uses SQLite's ||.
            r.sql = "vk_concat(" + asText(a) + ", " + asText(b) + ")";
            r.type = SType::Text;
        } else if (op == "+" && (a.type == SType::Text || b.type == SType::Text) &&
                   a.type != SType::Number && b.type != SType::Number) {
            // + joins two texts, and like them gives Null when either side is Null.
            r.sql = "(" + asText(a) + " || " + asText(b) + ")";
            r.type = SType::Text;
        } else if (op == "\\") {
            // Integer division, Mod, ^ and / go to their own functions, with yes/no sides negated
            // by numberSql.
            r.sql = "vk_intdiv(" + numberSql(a) + ", " + numberSql(b) + ")";
            r.type = SType::Number;
        } else if (op == "mod") {
            r.sql = "vk_mod(" + numberSql(a) + ", " + numberSql(b) + ")";
            r.type = SType::Number;
        } else if (op == "^") {
            r.sql = "vk_pow(" + numberSql(a) + ", " + numberSql(b) + ")";
            r.type = SType::Number;
        } else if (op == "/") {
            r.sql = "vk_div(" + numberSql(a) + ", " + numberSql(b) + ")";
            r.type = SType::Number;
        } else {
            // Any remaining arithmetic operator is written as it stands. A bound text literal is
            // first converted to a number, and text that is not number text is a mismatch. Date
            // plus anything is a date and a date minus a non-date is a date, so [D] - 7 is a date,
            // while [D2] - [D1] is a number.
            RExpr number;
            number.type = SType::Number;
            if (a.bind && a.type == SType::Text) coerce(a, number);
            if (b.bind && b.type == SType::Text) coerce(b, number);
            r.sql = "(" + numberSql(a) + " " + op + " " + numberSql(b) + ")";
            if (op == "+" && (a.type == SType::Date || b.type == SType::Date))
                r.type = SType::Date;
            else if (op == "-" && a.type == SType::Date && b.type != SType::Date)
                r.type = SType::Date;
            else
                r.type = SType::Number;
        }
        return r;
    }
    case K::Compare:
        return compare(e);
    case K::Like: {
        RExpr a = expr(*e.args[0]);
        RExpr b = expr(*e.args[1]);
        // Both sides are compared as text through vk_like; Not Like wraps the call in NOT.
        r.sql = std::string(e.negated ? "(NOT " : "(") + "vk_like(" + asText(a) + ", " + asText(b) +
                "))";
        r.type = SType::Boolean;
        return r;
    }
    case K::Between: {
        RExpr a = expr(*e.args[0]);
        RExpr lo = expr(*e.args[1]);
        RExpr hi = expr(*e.args[2]);
        // Both bounds take the tested value's type before the value is noted as searched.
        coerce(lo, a);
        coerce(hi, a);
        noteSearched(a);
        const std::string collate = a.type == SType::Text ? kCaseBlind : "";
        const std::string between = e.negated ? " NOT BETWEEN " : " BETWEEN ";
        const auto bound = [&](const RExpr& x) {
            // A Null bound also counts, so a Between on a yes/no value with a Null bound still
            // uses the negated form.
            return meetsAsNumbers(a.type, x.type) || x.type == SType::Null;
        };
        // For example, [Flag] Between -1 And 0 renders as [Flag] BETWEEN (-?hi) AND (-?lo), that
        // is, between 0 and 1, which matches both stored values.
        if (a.type == SType::Boolean && bound(lo) && bound(hi)) {
            // -a between lo and hi: a between -hi and -lo.
            r.sql = "(" + a.sql + between + negatedSql(hi) + " AND " + negatedSql(lo) + ")";
        } else if (numberLike(a.type)) {
            // On a number or date, the bounds go through numberSql, so yes/no bounds count as -1.
            // On text, the collation goes on the tested value only.
            r.sql = "(" + a.sql + between + numberSql(lo) + " AND " + numberSql(hi) + ")";
        } else {
            r.sql = "(" + a.sql + collate + between + lo.sql + " AND " + hi.sql + ")";
        }
        r.type = SType::Boolean;
        return r;
    }
    case K::In: {
        RExpr a = expr(*e.args[0]);
        noteSearched(a);
        const std::string collate = a.type == SType::Text ? kCaseBlind : "";
        std::string list;
        std::string tested = a.sql + collate;
        // A subquery list keeps its own SQL. When a yes/no value is tested against a number or
        // date first column, the tested side is negated instead of the list.
        if (e.select) {
            auto sub = select(*e.select);
            list = sub.sql;
            if (a.type == SType::Boolean && !sub.columns.empty() &&
                numberLike(sub.columns.front().stype))
                tested = numberSql(a);
        } else {
            for (std::size_t i = 1; i < e.args.size(); ++i) {
                RExpr item = expr(*e.args[i]);
                // Each listed item is first coerced to the tested value's type.
                coerce(item, a);
                if (i > 1) list += ", ";
                // Each item negated against a yes/no field, which stays bare for its index.
                if (meetsAsNumbers(a.type, item.type))
                    list += negatedSql(item);
                else if (numberLike(a.type))
                    list += numberSql(item);
                else
                    list += item.sql;
            }
        }
        r.sql = "(" + tested + (e.negated ? " NOT IN (" : " IN (") + list + "))";
        r.type = SType::Boolean;
        return r;
    }
    case K::IsNull: {
        RExpr a = expr(*e.args[0]);
        noteSearched(a);
        r.sql = "(" + a.sql + (e.negated ? " IS NOT NULL)" : " IS NULL)");
        r.type = SType::Boolean;
        return r;
    }
    case K::Call:
        return call(e);
    case K::Subquery: {
        // A scalar subquery takes the type of its first column; with no columns, the type stays
        // unset.
        auto sub = select(*e.select);
        r.sql = "(" + sub.sql + ")";
        if (!sub.columns.empty()) r.type = sub.columns.front().stype;
        return r;
    }
    }
    return r;
}

// Renders each ORDER BY item and joins them with commas, adding DESC where the item asks for it.
std::string Renderer::orderBy(const std::vector<sql::OrderItem>& items) {
    std::string out;
    for (const auto& item : items) {
        RExpr r = expr(*item.expr);
        if (!out.empty()) out += ", ";
        out += r.sql;
        // Text sorts without regard to case, as it compares.
        if (r.type == SType::Text) out += kCaseBlind;
        if (item.descending) out += " DESC";
    }
    return out;
}

// Flattens joins left to right into scope, so the scope order matches the order in which fromSql
// consumes entries by position.
void Renderer::fromItem(const sql::FromItem& item, std::vector<ScopeTable>& scope) {
    if (item.kind == sql::FromItem::Kind::Join) {
        fromItem(*item.left, scope);
        fromItem(*item.right, scope);
        return;
    }
    const TableInfo& info = resolveTable(item.table.name);
    ScopeTable st;
    st.info = info;
    // Without an alias, the table's own name both matches qualifiers and serves as the SQL
    // reference.
    st.matchName = item.table.alias.empty() ? info.name : item.table.alias;
    st.sqlRef = quoteName(item.table.alias.empty() ? info.name : item.table.alias);
    scope.push_back(std::move(st));
}

// next must start at 0, and the FROM items must be passed in the same order as for fromItem,
// because scope entries are taken by position. A join condition is rendered after both of its
// sides, while the statement's scope is already pushed; any join type other than left or right
// becomes an inner join.
std::string Renderer::fromSql(const sql::FromItem& item, const std::vector<ScopeTable>& scope,
                              std::size_t& next) {
    if (item.kind == sql::FromItem::Kind::Table) {
        const auto& st = scope[next++];
        return st.info.sqlName() + " AS " + st.sqlRef;
    }
    std::string left = fromSql(*item.left, scope, next);
    std::string right = fromSql(*item.right, scope, next);
    const std::string type = item.joinType == "left"    ? " LEFT JOIN "
                             : item.joinType == "right" ? " RIGHT JOIN "
                                                        : " INNER JOIN ";
    return "(" + left + type + right + " ON " + condition(*item.on) + ")";
}

Renderer::SelectOut Renderer::select(const sql::SelectStmt& s,
                                     const std::vector<ColumnInfo>* targets) {
    SelectOut out;
    std::vector<ScopeTable> scope;
    for (const auto& f : s.from)
        fromItem(*f, scope);
    // The scope is pushed before any expression is rendered. The outer aliases are saved and
    // cleared so an inner SELECT resolves only its own aliases, and they are restored at the end.
    pushScope(scope);
    const auto savedAliases = selectAliases_;
    selectAliases_.clear();
    for (const auto& item : s.items)
        if (!item.alias.empty()) selectAliases_.push_back(item.alias);

    std::string from;
    std::size_t next = 0;
    for (const auto& f : s.from) {
        if (!from.empty()) from += ", ";
        from += fromSql(*f, scope, next);
    }

    // GROUP BY or HAVING makes the query an aggregate, and so does any aggregate item found below.
    bool aggregate = !s.groupBy.empty() || s.having != nullptr;
    bool plainColumns = true;
    // Expand * into the columns, so every result column has a name and a type.
    std::vector<std::string> names;
    for (const auto& item : s.items) {
        if (item.expr->kind == sql::Expr::Kind::Star) {
            bool any = false;
            for (std::size_t t = 0; t < scope.size(); ++t) {
                const auto& st = scope[t];
                if (!item.expr->qualifier.empty() && !sameName(st.matchName, item.expr->qualifier))
                    continue;
                any = true;
                for (std::size_t c = 0; c < st.info.columns.size(); ++c) {
                    const auto& col = st.info.columns[c];
                    ResultColumn rc;
                    rc.name = col.name;
                    // Two tables with a field of the same name: qualify both, as the
                    // original engine named them.
                    if (scope.size() > 1) {
                        int holders = 0;
                        for (const auto& other : scope)
                            if (other.info.columnIndex(col.name) >= 0) ++holders;
                        // For example, when tables A and B both have ID, the columns are named
                        // "A.ID" and "B.ID".
                        if (holders > 1) rc.name = st.matchName + "." + col.name;
                    }
                    rc.type = col.type;
                    rc.stype = stypeOf(col.type);
                    rc.direct = true;
                    rc.baseColumn = static_cast<int>(c);
                    rc.sql = st.sqlRef + "." + quoteName(col.name);
                    out.columns.push_back(std::move(rc));
                }
            }
            // A qualifier that matches no table, as in X.*, is an unknown name.
            if (!any) unknownName(item.expr->qualifier + ".*");
            continue;
        }
        RExpr r = expr(*item.expr);
        if (r.aggregate || containsAggregate(*item.expr)) aggregate = true;
        ResultColumn rc;
        rc.sql = r.sql;
        rc.stype = r.type;
        // A bare field keeps its field type. It is direct, with baseColumn indexing its table,
        // only when it belongs to the current scope.
        if (r.column && item.expr->kind == sql::Expr::Kind::Column) {
            rc.type = *r.column;
            rc.direct = r.scopeTable >= 0;
            rc.baseColumn =
                r.scopeTable >= 0
                    ? scope[static_cast<std::size_t>(r.scopeTable)].info.columnIndex(r.columnName)
                    : -1;
            rc.name = item.alias.empty() ? r.columnName : item.alias;
        } else {
            // Any computed item clears plainColumns. An unnamed item is named by its position from
            // Expr1000, so the third column (index 2) is Expr1002; a Count item is typed Long of
            // size 4.
            plainColumns = false;
            rc.type = r.column ? *r.column : columnTypeOf(r.type);
            if (item.expr->kind == sql::Expr::Kind::Call && upperName(item.expr->name) == "COUNT")
                rc.type = {fieldtype::Long, 4};
            rc.name = item.alias.empty() ? "Expr" + std::to_string(1000 + out.columns.size())
                                         : item.alias;
        }
        out.columns.push_back(std::move(rc));
    }
    if (targets && targets->size() != out.columns.size())
        throw EngineError(err::ValueCountMismatch,
                          "Number of query values and destination fields are not the same.");

    std::string items;
    for (std::size_t i = 0; i < out.columns.size(); ++i) {
        auto& rc = out.columns[i];
        if (!items.empty()) items += ", ";
        // With targets, each item is wrapped in vk_store with its own type code, the target's type
        // code and size, and the target's name bound as text.
        if (targets) {
            const auto& t = (*targets)[i];
            items += "vk_store(" + rc.sql + ", " + std::to_string(stypeCode(rc.stype)) + ", " +
                     std::to_string(t.type.code) + ", " + std::to_string(t.type.size) + ", ?" +
                     std::to_string(bind(Value::text(t.name))) + ")";
        } else {
            items += rc.sql + " AS " + quoteName(rc.name);
        }
    }

    std::string sqlText =
        std::string("SELECT ") + (s.distinct ? "DISTINCT " : "") + items + " FROM " + from;
    if (s.where) {
        // The WHERE and ORDER BY texts are also kept on their own in out.
        out.whereSql = condition(*s.where);
        sqlText += " WHERE " + out.whereSql;
    }
    if (!s.groupBy.empty()) {
        std::string g;
        for (const auto& e : s.groupBy) {
            RExpr r = expr(*e);
            if (!g.empty()) g += ", ";
            g += r.sql;
            if (r.type == SType::Text) g += kCaseBlind;
        }
        sqlText += " GROUP BY " + g;
    }
    if (s.having) sqlText += " HAVING " + condition(*s.having);
    if (!s.orderBy.empty()) {
        out.orderSql = orderBy(s.orderBy);
        sqlText += " ORDER BY " + out.orderSql;
    }
    // TOP n becomes LIMIT n; TOP n PERCENT is rejected.
    if (s.top) {
        if (s.topPercent)
            throw EngineError(err::StatementSyntax, "TOP n PERCENT is not supported.");
        sqlText += " LIMIT " + std::to_string(*s.top);
        out.top = s.top;
    }
    out.sql = sqlText;
    // Simple means one plain table, no aggregate, no DISTINCT, and only bare fields or *. Only
    // then are baseTable (looked up again through the connection) and the alias filled in.
    out.simple = s.from.size() == 1 && s.from.front()->kind == sql::FromItem::Kind::Table &&
                 !aggregate && !s.distinct && plainColumns;
    if (out.simple) {
        out.baseTable = conn_.table(scope.front().info.name);
        out.alias = scope.front().sqlRef;
    }
    selectAliases_ = savedAliases;
    popScope();
    return out;
}

// A literal is converted now by storeValue for the target. A Null result is written inline; any
// other result is bound and recorded in both literalBinds and storedLiterals. Any other expression
// is converted when the statement runs, through vk_store with the same arguments as a targeted
// SELECT item.
std::string Renderer::storeExpr(const sql::Expr& e, const ColumnInfo& target) {
    if (e.kind == sql::Expr::Kind::Literal) {
        Value v = storeValue(e.value, target.type, target.name);
        if (v.isNull()) return "NULL";
        const int place = bind(std::move(v));
        literalBinds.emplace_back(&e, place);
        storedLiterals.emplace_back(place, target);
        return "?" + std::to_string(place);
    }
    RExpr r = expr(e);
    return "vk_store(" + r.sql + ", " + std::to_string(stypeCode(r.type)) + ", " +
           std::to_string(target.type.code) + ", " + std::to_string(target.type.size) + ", ?" +
           std::to_string(bind(Value::text(target.name))) + ")";
}

} // namespace varnoke::detail
