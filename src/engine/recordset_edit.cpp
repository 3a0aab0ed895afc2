// Edits through a recordset: Edit, AddNew, Update, CancelUpdate and Delete, with the
// pending values they hold until Update.
//
// Invariants: a row added joins the end of this row set only; a row deleted leaves every
// open row set of its table; every write goes through writeOwn (the connection's funnel),
// which tells every row set of the table, this one too.
#include "engine/column_value.h"
#include "engine/engine_error.h"
#include "engine/recordset_state.h"

#include <algorithm>

namespace varnoke::detail {

void RecordsetState::setValue(int column, const Value& v) {
    checkOpen();
    if (editMode == 0)
        throw EngineError(err::UpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
    const auto& col = columns[static_cast<std::size_t>(column)];
    // A new row may be given its COUNTER; a row's own never changes.
    if (editMode == 1) requireChangeable(base_.columns[static_cast<std::size_t>(col.baseColumn)]);
    // A run mostly writes a value the field holds as it is: no conversion, one copy.
    auto& pending = pending_[static_cast<std::size_t>(column)];
    if (!storesAsIs(v, col.type))
        pending = storeValue(v, col.type, col.name);
    else if (v.isEmpty())
        pending = Value::null();
    else
        pending.emplace(v);
}

void RecordsetState::fillNameSlots() const {
    // Four places a column keep the names apart at their first place mostly.
    int bits = 4;
    while ((std::size_t{1} << bits) < columns.size() * 4)
        ++bits;
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    nameShift_ = 64 - bits;
    nameSlots_.assign(mask + 1, 0);
    // In column order: the first column of a name comes first along its probe sequence.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::size_t at = nameHash(columns[i].name) >> nameShift_;
        while (nameSlots_[at] != 0)
            at = (at + 1) & mask;
        nameSlots_[at] = static_cast<int>(i) + 1;
    }
}

// The columns of one name sit, in column order, from their hash's place on up to the
// first free place.
int RecordsetState::columnIndexProbing(std::string_view name) const {
    if (nameSlots_.empty()) fillNameSlots();
    const std::size_t mask = nameSlots_.size() - 1;
    // The first column spelled exactly so, else the first that differs only in case.
    int caseBlind = -1;
    for (std::size_t at = nameHash(name) >> nameShift_; nameSlots_[at] != 0; at = (at + 1) & mask) {
        const int i = nameSlots_[at] - 1;
        const std::string& candidate = columns[static_cast<std::size_t>(i)].name;
        if (candidate == name) return i;
        if (caseBlind < 0 && sameName(candidate, name)) caseBlind = i;
    }
    if (caseBlind >= 0) return caseBlind;
    throw EngineError(err::NotInCollection, "Item not found in this collection.");
}

void RecordsetState::addNew() {
    checkOpen();
    if (!updatable) readOnlyRecordset();
    leaveEdit();
    editMode = 2;
}

void RecordsetState::edit() {
    checkOpen();
    if (!updatable) readOnlyRecordset();
    requireCurrent();
    leaveEdit();
    editMode = 1;
}

void RecordsetState::cancelUpdate() {
    checkOpen();
    leaveEdit();
}

void RecordsetState::update() {
    checkOpen();
    if (editMode == 0)
        throw EngineError(err::UpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
    db->checkWritable();
    Connection& c = conn();
    // Most updates write the same fields as the one before: keep its statement text.
    std::size_t written = 0;
    bool sameFields = writeMode_ == editMode && writeMask_.size() == columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool set = pending_[i].has_value();
        if (set) ++written;
        if (sameFields && writeMask_[i] != set) sameFields = false;
    }
    // The pending values, in the order of the statement's parameters; they stay until
    // the statement is done with them.
    auto bindPending = [&](Stmt& st) {
        int n = 0;
        for (const auto& v : pending_)
            if (v) st.bindKept(++n, *v);
    };
    if (!sameFields) {
        std::vector<bool> mask(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            mask[i] = pending_[i].has_value();
        std::string names, values, sets;
        int n = 0;
        writeColumns_.clear();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (!mask[i]) continue;
            writeColumns_.push_back(baseName(static_cast<int>(i)));
            const auto col = quoteName(writeColumns_.back());
            const auto param = "?" + std::to_string(++n);
            names += (names.empty() ? "" : ", ") + col;
            values += (values.empty() ? "" : ", ") + param;
            sets += (sets.empty() ? "" : ", ") + col + " = " + param;
        }
        if (editMode == 2)
            writeSql_ = n == 0 ? "INSERT INTO " + base_.sqlName() + " DEFAULT VALUES"
                               : "INSERT INTO " + base_.sqlName() + " (" + names + ") VALUES (" +
                                     values + ")";
        else
            writeSql_ = "UPDATE " + base_.sqlName() + " SET " + sets + " WHERE rowid = ?" +
                        std::to_string(n + 1);
        writeMask_ = std::move(mask);
        writeMode_ = editMode;
    }
    if (editMode == 2) {
        std::int64_t rowid = 0;
        writeOwn(rows_.size(), [&](TableChange&) { // a row added: no key index holds
            auto st = writeStmt_.lend(c, writeSql_);
            bindPending(st);
            st.run();
            rowid = sqlite3_last_insert_rowid(c.handle());
        });
        // The new row joins the end of the row set; the current record stays.
        if (natural_ && !rows_.empty() && rowid <= rows_.back()) {
            natural_ = false;
            clearFinds(); // finds now go by the row set's own order
        }
        rows_.push_back(rowid);
        alive_.push_back(1);
        live_.push();
        if (const auto batch = c.batch(); batch != addedBatch_) {
            addedBatch_ = batch;
            addedSlots_.clear();
        }
        addedSlots_.push_back(rows_.size() - 1);
        if (slotMapComplete_) slotMap_[rowid] = rows_.size() - 1;
        // A clone shares the row order its finds join until one of them adds a row; then
        // the one adding makes its own at its next find.
        if (keysetTable_ && keysetTable_.use_count() > 1) {
            keysetTable_.reset();
            clearFinds(); // their queries join the shared order
        }
        if (keysetTable_) {
            auto ins = c.prepare("INSERT INTO temp." + quoteName(keysetTable_->name) +
                                 " (pos, rid) VALUES (?1, ?2)");
            sqlite3_bind_int64(ins.get(), 1, static_cast<sqlite3_int64>(rows_.size() - 1));
            sqlite3_bind_int64(ins.get(), 2, rowid);
            ins.run();
        }
        lastModified = bookmarkOf(rows_.size() - 1);
    } else if (written > 0) {
        requireCurrent();
        writeOwn(slot_, [&](TableChange& change) {
            change.onlySets = true;
            change.setColumns = writeColumns_;
            auto st = writeStmt_.lend(c, writeSql_);
            bindPending(st);
            sqlite3_bind_int64(st.get(), static_cast<int>(written + 1), rows_[slot_]);
            st.run();
        });
        if (sqlite3_changes(c.handle()) == 0) recordDeleted();
        lastModified = bookmarkOf(slot_);
    }
    leaveEdit();
}

void RecordsetState::deleteRecord() {
    checkOpen();
    if (!updatable) readOnlyRecordset();
    requireCurrent();
    db->checkWritable();
    leaveEdit();
    Connection& c = conn();
    const std::int64_t rowid = rows_[slot_];
    writeOwn(slot_, [&](TableChange& change) {
        auto st = deleteStmt_.lend(c, deleteSql_);
        sqlite3_bind_int64(st.get(), 1, rowid);
        st.run();
        change.onlySets = true; // a deleted row is passed over as not alive
        change.deleted = {&rowid, 1};
    });
}

} // namespace varnoke::detail
