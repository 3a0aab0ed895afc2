#include "process/field_reference.h"

#include "dialog/choice_texts.h"
#include "engine/recordset.h"
#include "process/run_context.h"
#include "value/runtime_error.h"

namespace varnoke {

namespace {

// What a file says of a field: none when it has no such field.
struct Found {
    std::optional<int> type; // as the open file gives it
};

// The engine's own lookup, so a name that counts as a field is one the run can read.
std::optional<Found> fieldIn(const Recordset& rs, std::string_view name) {
    try {
        return Found{rs.fieldType(name)};
    } catch (const RuntimeError&) {
        return std::nullopt; // no such field, or the file is not open
    }
}

std::optional<Found> fieldInTable(const Database& db, std::string_view table,
                                  std::string_view name) {
    try {
        db.tableDefs().item(table).field(name);
        return Found{};
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

// fieldIn(file, name) says whether a file has a field of that name.
template <typename FieldIn>
std::optional<FieldReference> referenceTo(std::string_view text, const FieldIn& fieldIn) {
    FileSide file = FileSide::A;
    if (text.starts_with(choice::FileBPrefix))
        file = FileSide::B;
    else if (!text.starts_with(choice::FileAPrefix))
        return std::nullopt;
    const std::string_view name = text.substr(choice::FieldPrefixLength);
    if (name.empty()) return std::nullopt;
    const std::optional<Found> found = fieldIn(file, name);
    if (!found) return std::nullopt;
    return FieldReference{file, name, found->type};
}

} // namespace

std::optional<FieldReference> fieldReference(std::string_view text, const Recordset& fileA,
                                             const Recordset& fileB) {
    return referenceTo(text, [&](FileSide file, std::string_view name) {
        return fieldIn(file == FileSide::A ? fileA : fileB, name);
    });
}

std::optional<FieldReference> fieldReference(const RunContext& ctx, std::string_view text) {
    // The open files answer during a run; before the run opens them (the Process
    // button's own checks) the working tables' definitions do.
    return referenceTo(text, [&](FileSide file, std::string_view name) {
        const Recordset& rs = recordsetOf(ctx, file);
        if (rs.isOpen()) return fieldIn(rs, name);
        return fieldInTable(ctx.shared.workDb, file == FileSide::A ? "Table1" : "Table2", name);
    });
}

Recordset& recordsetOf(const RunContext& ctx, FileSide file) {
    return file == FileSide::A ? ctx.shared.rsFileA : ctx.shared.rsFileB;
}

int fieldTypeOf(const RunContext& ctx, const FieldReference& field) {
    if (field.type) return *field.type;
    return recordsetOf(ctx, field.file).fieldType(field.name);
}

} // namespace varnoke
