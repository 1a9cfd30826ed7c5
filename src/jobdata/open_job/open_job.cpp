/*
 * Builds the state of an open job from a row of the job table and from the job's measurement
 * table. jobLayoutFromRow turns the row's strip columns and memos into the JobLayout arrays.
 * MeasurementTable wraps a kept, decoded table, shared through a shared_ptr, and reads measurement
 * rows from it in three ways: by position, by a strip and field key, or as many groups in one
 * pass. buildOpenJob makes the job when it is opened, and swallows any failure of the table.
 * openJobForView reads the job row again before a view and rebuilds the MeasurementTable only when
 * the kept table it gets differs. readOpenJob builds a job from a table path that is given to it.
 */
#include "jobdata/open_job/open_job.h"

#include <QLatin1String>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

#include "jobdata/open_job/query_values.h"
#include "jobdata/open_job/strip_memos.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/files/native_name.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"

namespace {

// Keeps the low byte only: 300 gives 44, and -1 gives 255.
std::uint8_t low8(std::int32_t value) {
    return std::uint8_t(std::uint32_t(value) & 0xFFu);
}

// The column of a strip: base and the strip's number 1..4, made once for every job.
const QString& column(const char* base, int s) {
    struct StripColumns {
        const char* base;
        std::array<QString, 4> names;
    };
    // Built on the first call only, once the static is initialised; every later call returns
    // references into this array.
    static const std::array<StripColumns, 5> kColumns = [] {
        std::array<StripColumns, 5> columns{};
        const char* bases[] = {"stripecolor", "Fieldcount", "EqualStripe", "Stripenr", "SysField"};
        for (std::size_t b = 0; b < columns.size(); ++b) {
            columns[b].base = bases[b];
            for (int n = 1; n <= 4; ++n) {
                columns[b].names[std::size_t(n - 1)] = QLatin1String(bases[b]) + QString::number(n);
            }
        }
        return columns;
    }();
    for (const StripColumns& c : kColumns) {
        if (std::strcmp(c.base, base) == 0 && s >= 1 && s <= 4) {
            return c.names[std::size_t(s - 1)];
        }
    }
    // Reached for a base that is not one of the five, or for a strip outside 1..4; each caller in
    // this file passes a literal base and a strip from a 1..4 loop.
    throw std::logic_error(std::string("no strip column ") + base);
}

// Saturates instead of wrapping: 5000000000 gives 2147483647.
std::int32_t clamped(std::int64_t n) {
    if (n < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return n > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                        : std::int32_t(n);
}

// Rounds in the current rounding mode; in the default mode, halves go to even, so 2.5 gives 2 and
// 3.5 gives 4. NaN and infinities give 0, and values out of range saturate.
std::int32_t roundedReal(double d) {
    if (!std::isfinite(d)) {
        return 0;
    }
    const double r = std::nearbyint(d);
    return r <= -2147483648.0  ? std::numeric_limits<std::int32_t>::min()
           : r >= 2147483647.0 ? std::numeric_limits<std::int32_t>::max()
                               : std::int32_t(r);
}

// Indexed by MeasurementColumn, both here and in m_columns, so the order must follow that enum.
constexpr const char* kColumnNames[] = {"BogenNr", "rif", "meas",  "prealarm",
                                        "alarm",   "MK",  "FeldNr"};

// Adds '/' only when no separator ends the text: "C:\jobs" becomes "C:\jobs/", while "C:\jobs\"
// and "" stay as they are.
QString withSeparator(const QString& folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\'))) {
        return folder + QLatin1Char('/');
    }
    return folder;
}

// The kept measurement table of code in measFolder (decoded once while the file is unchanged).
std::shared_ptr<const localsql::KeptTable> keptMeasurements(const QString& measFolder,
                                                            const QString& code) {
    // The file name is matched without regard to case, so "abc.db" on disk is found for the code
    // "ABC".
    const QString path = files::resolveNoCase(measFolder, code + QStringLiteral(".DB"));
    return localsql::keptTable(files::systemNameString(path),
                               {localsql::registeredPasswords(), true});
}

}  // namespace

// The four stripecolor memos, strip 1 first, for the views that read them line by line.
StripMemos stripMemos(const JobRow& row) {
    StripMemos memos;
    for (int s = 1; s <= 4; ++s) {
        memos.bytes[std::size_t(s - 1)] = rowMemo(row, column("stripecolor", s));
    }
    // The memo bytes may point into the row's decoded table; sharing its owners keeps them valid
    // after the row is gone.
    memos.owners = row.owners;
    return memos;
}

JobLayout jobLayoutFromRow(const JobRow& row) {
    JobLayout l;
    for (int s = 1; s <= JobLayout::kStrips; ++s) {
        // Only the low byte of each count is kept, so a stored 257 becomes 1.
        l.FieldCountArr[size_t(s - 1)] = low8(rowInteger(row, column("Fieldcount", s)));
        l.EqualStripeArr[size_t(s - 1)] = low8(rowInteger(row, column("EqualStripe", s)));
    }

    // "-1" in Log: all four strips carry their own number. Anything else is strip 1's number
    // and the others move up by one column.
    if (rowText(row, QStringLiteral("Log")) == QLatin1String("-1")) {
        for (int s = 1; s <= JobLayout::kStrips; ++s) {
            l.StripeNrArr[size_t(s - 1)] = low8(rowInteger(row, column("Stripenr", s)));
        }
    } else {
        // Example: Log "5", Stripenr1 7, Stripenr2 8 and Stripenr3 9 give the strip numbers {5, 7,
        // 8, 9}; Stripenr4 is not read.
        l.StripeNrArr[0] = low8(rowInteger(row, QStringLiteral("Log")));
        for (int s = 2; s <= JobLayout::kStrips; ++s) {
            l.StripeNrArr[size_t(s - 1)] = low8(rowInteger(row, column("Stripenr", s - 1)));
        }
    }

    // Lines past a strip's 64 entries have nowhere to go and are dropped.
    // Only the lines that have a place are read: a memo may run to hundreds of megabytes.
    for (int s = 1; s <= JobLayout::kStrips; ++s) {
        const QByteArray memo = rowMemo(row, column("SysField", s));
        MemoIntegers lines(memo);
        std::int32_t value = 0;
        // The loop stops at kUnits or at the memo's last line, whichever comes first; entries past
        // a short memo keep the value JobLayout gives them.
        for (int k = 0; k < JobLayout::kUnits && lines.next(value); ++k) {
            l.SysFieldArr[size_t((s - 1) * JobLayout::kUnits + k)] = low8(value);
        }
    }

    // -1 is the colour of a field that has no line in the memo, or that lies past the memo's -1
    // end marker.
    l.StripeColorArr.fill(-1);
    for (int s = 1; s <= JobLayout::kStrips; ++s) {
        const QByteArray memo = rowMemo(row, column("stripecolor", s));
        MemoIntegers lines(memo);
        std::int32_t colour = 0;
        for (int k = 0; k < JobLayout::kFields && lines.next(colour); ++k) {
            if (colour == -1) {
                break;  // the lines after it hold the strip view's statistics table
            }
            l.StripeColorArr[size_t((s - 1) * JobLayout::kFields + k)] = colour;
        }
    }

    // A memo shorter than 256 lines leaves the fields it does not reach at -1. Its lines run
    // strip by strip, field by field.
    l.FullFieldArr.fill(-1);
    const QByteArray solids = rowMemo(row, QStringLiteral("FullField"));
    MemoIntegers lines(solids);
    std::int32_t solid = 0;
    // The memo runs strip-major, but the array is field-major.
    for (int k = 0; k < JobLayout::kFields * JobLayout::kStrips && lines.next(solid); ++k) {
        const int s = k / JobLayout::kFields + 1;
        const int f = k % JobLayout::kFields + 1;
        // Example: line k = 65 is strip 2, field 2, and goes to (2-1)*4 + (2-1) = index 5.
        l.FullFieldArr[size_t((f - 1) * JobLayout::kStrips + (s - 1))] = solid;
    }
    return l;
}

MeasurementTable::MeasurementTable(std::shared_ptr<const localsql::KeptTable> kept,
                                   std::string name)
    : m_kept(std::move(kept)), m_name(std::move(name)) {
    // Column positions, their kinds and the sheet range are worked out once here, so each later
    // read indexes arrays only.
    const paradox::DecodedTable& table = m_kept->table();
    m_rowCount = table.rowCount();
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        // A negative index marks a column the table lacks; value() and read() give 0 for it.
        m_columns[c] = table.info().fieldIndex(kColumnNames[c]);
        m_real[c] = m_columns[c] >= 0 &&
                    paradox::valueKindOf(table.info().fields[std::size_t(m_columns[c])].type) ==
                        paradox::ValueKind::Real;
    }
    // Records whether a null appears in either key column, so that the group walk knows a null
    // key, which reads as 0, must be told apart from a real 0.
    for (const MeasurementColumn c : {MeasurementColumn::Mk, MeasurementColumn::FeldNr}) {
        const int index = m_columns[std::size_t(c)];
        m_keyHasNull =
            m_keyHasNull || (index >= 0 && table.column(std::size_t(index)).anyNull(m_rowCount));
    }
    const int sheet = m_columns[std::size_t(MeasurementColumn::Sheet)];
    if (sheet >= 0) {
        const std::size_t c = std::size_t(sheet);
        // A whole-number sheet column takes its Min and Max from the kept table's range; no range
        // (for example, an empty column) leaves both at their initial values.
        if (localsql::isIntegerLike(table.info().fields[c].type)) {
            if (const auto range = m_kept->range(c)) {
                m_lowestSheet = double(range->min);
                m_highestSheet = double(range->max);
            }
        } else {
            // A fractional sheet column is scanned, skipping nulls; the first non-null value seeds
            // both bounds.
            const paradox::Column& column = table.column(c);
            bool any = false;
            for (std::size_t r = 0; r < m_rowCount; ++r) {
                if (column.isNull(r)) {
                    continue;
                }
                const double v = column.real(r);
                m_lowestSheet = any ? std::min(m_lowestSheet, v) : v;
                m_highestSheet = any ? std::max(m_highestSheet, v) : v;
                any = true;
            }
        }
    }
}

void MeasurementTable::requireColumn(MeasurementColumn c) const {
    if (!hasColumn(c)) {
        // Raised as the table engine raises a missing column, naming both the field and the table.
        throw ostrel::Error("Field '" + std::string(kColumnNames[std::size_t(c)]) +
                            "' not found in table \"" + m_name + "\"");
    }
}

// A single cell as an integer: 0 for a missing column or a null real, a real rounded by
// roundedReal, and an integer clamped to 32 bits.
std::int32_t MeasurementTable::value(MeasurementColumn c, std::size_t position) const {
    const int index = m_columns[std::size_t(c)];
    if (index < 0) {
        return 0;
    }
    const paradox::Column& column = m_kept->table().column(std::size_t(index));
    if (m_real[std::size_t(c)]) {
        return column.isNull(position) ? 0 : roundedReal(column.real(position));
    }
    return clamped(column.integer(position));
}

namespace {

// Each column of a row and the member it fills.
constexpr std::pair<MeasurementColumn, std::int32_t MeasurementRow::*> kRowMembers[] = {
    {MeasurementColumn::Sheet, &MeasurementRow::sheet},
    {MeasurementColumn::Rif, &MeasurementRow::rif},
    {MeasurementColumn::Meas, &MeasurementRow::meas},
    {MeasurementColumn::Prealarm, &MeasurementRow::prealarm},
    {MeasurementColumn::Alarm, &MeasurementRow::alarm},
    {MeasurementColumn::Mk, &MeasurementRow::mk},
    {MeasurementColumn::FeldNr, &MeasurementRow::feldNr},
};

}  // namespace

// A single row, each member from its column through value().
MeasurementRow MeasurementTable::row(std::size_t position) const {
    MeasurementRow r;
    for (const auto& [column, member] : kRowMembers) {
        r.*member = value(column, position);
    }
    return r;
}

void MeasurementTable::read(std::size_t first, std::size_t count, MeasurementRow* out) const {
    // A column at a time through the columns' own fast road, straight into the rows.
    static_assert(sizeof(MeasurementRow) % sizeof(std::int32_t) == 0);
    // Every member of MeasurementRow is an int32, so one member of consecutive rows lies kStride
    // ints apart; this lets copyInt32 write a whole column straight into a single member.
    constexpr std::size_t kStride = sizeof(MeasurementRow) / sizeof(std::int32_t);
    auto fill = [&](MeasurementColumn c, std::int32_t MeasurementRow::*member) {
        const int index = m_columns[std::size_t(c)];
        if (index < 0) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i].*member = 0;
            }
            return;
        }
        // Real columns have no bulk copy here and go cell by cell, with rounding.
        if (m_real[std::size_t(c)]) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i].*member = value(c, first + i);
            }
            return;
        }
        // With count 0, out may not point at a row, so no address is taken.
        if (count != 0) {
            m_kept->table()
                .column(std::size_t(index))
                .copyInt32(first, count, &(out[0].*member), kStride);
        }
    };
    for (const auto& [column, member] : kRowMembers) {
        fill(column, member);
    }
}

// Like read(), but for scattered positions in the order given; out must have room for
// positions.size() rows.
void MeasurementTable::gather(const std::vector<std::uint32_t>& positions,
                              MeasurementRow* out) const {
    // gatherIntegers yields 64-bit values, which are then clamped per row.
    std::vector<std::int64_t> values(positions.size());
    auto fill = [&](MeasurementColumn c, std::int32_t MeasurementRow::*member) {
        const int index = m_columns[std::size_t(c)];
        if (index < 0 || m_real[std::size_t(c)]) {
            for (std::size_t i = 0; i < positions.size(); ++i) {
                out[i].*member = value(c, positions[i]);
            }
            return;
        }
        m_kept->table()
            .column(std::size_t(index))
            .gatherIntegers(positions.data(), positions.size(), values.data());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            out[i].*member = clamped(values[i]);
        }
    };
    for (const auto& [column, member] : kRowMembers) {
        fill(column, member);
    }
}

// Positions of the rows whose strip and field equal mk and feldNr; a missing key column raises the
// engine's error.
std::vector<std::uint32_t> MeasurementTable::rowsOf(std::int32_t mk, std::int32_t feldNr) const {
    const int mkColumn = m_columns[std::size_t(MeasurementColumn::Mk)];
    const int fieldColumn = m_columns[std::size_t(MeasurementColumn::FeldNr)];
    if (mkColumn < 0) {
        requireColumn(MeasurementColumn::Mk);
    }
    if (fieldColumn < 0) {
        requireColumn(MeasurementColumn::FeldNr);
    }
    const paradox::TableInfo& info = m_kept->table().info();
    const std::size_t a = std::size_t(mkColumn);
    const std::size_t b = std::size_t(fieldColumn);
    // Both keys are of a type the kept index holds, so the rows come from that index.
    if (localsql::isIndexableType(info.fields[a].type) &&
        localsql::isIndexableType(info.fields[b].type)) {
        const auto rows = m_kept->rowsWhere({a, b}, {mk, feldNr});
        return {rows.begin(), rows.end()};
    }
    // Columns the index cannot hold (fractions): equality on the values as stored.
    std::vector<std::uint32_t> rows;
    const paradox::Column& ca = m_kept->table().column(a);
    const paradox::Column& cb = m_kept->table().column(b);
    // The scan compares exactly, so a stored 1.5 never matches, and rows with a null key are
    // skipped; positions come out in ascending order.
    for (std::size_t r = 0; r < m_rowCount; ++r) {
        if (!ca.isNull(r) && !cb.isNull(r) && ca.real(r) == double(mk) &&
            cb.real(r) == double(feldNr)) {
            rows.push_back(std::uint32_t(r));
        }
    }
    return rows;
}

// True only when both key columns exist and the index holds them, which also means read() gives
// their stored values unrounded.
bool MeasurementTable::groupsByValue() const {
    const int mk = m_columns[std::size_t(MeasurementColumn::Mk)];
    const int field = m_columns[std::size_t(MeasurementColumn::FeldNr)];
    if (mk < 0 || field < 0) {
        return false;
    }
    const paradox::TableInfo& info = m_kept->table().info();
    return localsql::isIndexableType(info.fields[std::size_t(mk)].type) &&
           localsql::isIndexableType(info.fields[std::size_t(field)].type);
}

// Expects both key columns present; it indexes m_columns without checking.
bool MeasurementTable::keyNullAt(std::size_t position) const {
    const paradox::DecodedTable& table = m_kept->table();
    return table.column(std::size_t(m_columns[std::size_t(MeasurementColumn::Mk)]))
               .isNull(position) ||
           table.column(std::size_t(m_columns[std::size_t(MeasurementColumn::FeldNr)]))
               .isNull(position);
}

// Appends one chunk's rows to their groups; groupOf holds a group + 1, or 0 for a row of no group.
void MeasurementGroups::add(std::size_t first, const MeasurementRow* rows,
                            const std::uint16_t* groupOf, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (groupOf[i] != 0) {
            ++m_counts[groupOf[i] - 1u];
        }
    }
    // Grows each vector at most once per chunk. On the first chunk the table's share is estimated:
    // 64 of 4096 rows in a 1,000,000-row table gives a share of 15625, and room for 15625 + 976 =
    // 16601 is reserved. Later chunks double the capacity.
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        std::vector<MeasurementRow>& v = m_groups[g];
        const std::size_t needed = v.size() + m_counts[g];
        if (m_counts[g] != 0 && needed > v.capacity()) {
            const std::size_t share = m_counts[g] * m_tableRows / count;
            v.reserve(first == 0 ? std::max(needed, share + share / 16)
                                 : std::max(needed, 2 * v.capacity()));
        }
        // Counts are reset so that the next chunk starts from zero.
        m_counts[g] = 0;
    }
    // Rows keep their order within the chunk, so each group stays in stored order.
    for (std::size_t i = 0; i < count; ++i) {
        if (groupOf[i] != 0) {
            m_groups[groupOf[i] - 1u].push_back(rows[i]);
        }
    }
}

// Rows for each requested (strip - 1, field - 1) key, in the same order as groups.
std::vector<std::vector<MeasurementRow>> MeasurementTable::rowsOfGroups(
    const std::vector<GroupKey>& groups) const {
    std::vector<std::vector<MeasurementRow>> out(groups.size());
    // Checked before the columns, so an empty request never raises an error, even for a table
    // without keys.
    if (groups.empty()) {
        return out;
    }
    requireColumn(MeasurementColumn::Mk);
    requireColumn(MeasurementColumn::FeldNr);
    // The first request of each group; a group asked for twice gets those rows again.
    std::map<GroupKey, std::size_t> first;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        first.emplace(groups[g], g);
    }
    // Many groups of strips 1-4 and fields 1-64 on whole-number columns: each row's group
    // looked up by its strip and field in one pass, without an index.
    constexpr std::int32_t kStrips = JobLayout::kStrips;
    constexpr std::int32_t kFields = JobLayout::kFields;
    // Direct lookup needs at least 16 distinct keys, key columns the index holds, and every key
    // within 0..3 and 0..63; otherwise the index path is taken.
    bool direct = first.size() >= 16 && groupsByValue();
    for (const auto& [key, g] : first) {
        direct = direct && key.first >= 0 && key.first < kStrips && key.second >= 0 &&
                 key.second < kFields;
    }
    std::vector<std::uint16_t> slot;
    // Zero-initialised, so a key outside the requested ones maps to no group.
    std::array<std::uint16_t, std::size_t(kStrips * kFields)> slotOfKey{};
    if (direct) {
        for (const auto& [key, g] : first) {
            slotOfKey[std::size_t(key.first * kFields + key.second)] = std::uint16_t(g + 1);
        }
    } else {
        // Else by the index: each row's slot marked from its group's positions, or, where
        // the groups hold little of the table, each group gathered on its own.
        std::vector<std::vector<std::uint32_t>> positions(groups.size());
        std::size_t wanted = 0;
        for (const auto& [key, g] : first) {
            positions[g] = rowsOf(key.first, key.second);
            wanted += positions[g].size();
        }
        // Example: 1,000,000 rows and 100,000 wanted gives 800,000 < 1,000,000, so each group is
        // gathered on its own. From 65535 groups on, group + 1 no longer fits a uint16 slot.
        if (wanted * 8 < m_rowCount || groups.size() >= 0xFFFF) {
            for (const auto& [key, g] : first) {
                out[g].resize(positions[g].size());
                gather(positions[g], out[g].data());
            }
        } else {
            // One slot per table row; since each row has a single key, no row is marked twice.
            slot.assign(m_rowCount, 0);
            for (const auto& [key, g] : first) {
                out[g].reserve(positions[g].size());
                for (const std::uint32_t p : positions[g]) {
                    slot[p] = std::uint16_t(g + 1);
                }
            }
        }
    }
    // Both the direct path and the slot path end in a single chunked pass over the whole table.
    if (direct || !slot.empty()) {
        constexpr std::size_t kChunk = 4096;
        // An empty table gives an empty chunk, and the loop below never runs.
        std::vector<MeasurementRow> chunk(std::min(kChunk, m_rowCount));
        std::vector<std::uint16_t> slotOfRow(chunk.size());
        MeasurementGroups gathered(groups.size(), m_rowCount);
        // Groups whose rows the index counted already have their room.
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // On the slot path these vectors already hold the room reserved above; on the direct
            // path they are empty.
            gathered.groups()[g] = std::move(out[g]);
        }
        for (std::size_t at = 0; at < m_rowCount; at += kChunk) {
            const std::size_t count = std::min(kChunk, m_rowCount - at);
            read(at, count, chunk.data());
            for (std::size_t i = 0; i < count; ++i) {
                const MeasurementRow& row = chunk[i];
                std::uint16_t& s = slotOfRow[i];
                s = 0;
                // On the slot path, membership comes from the index; on the direct path, from the
                // row's own key values.
                if (!direct) {
                    s = slot[at + i];
                } else if (row.mk >= 0 && row.mk < kStrips && row.feldNr >= 0 &&
                           row.feldNr < kFields) {
                    s = slotOfKey[std::size_t(row.mk * kFields + row.feldNr)];
                    // A null strip or field reads 0 but belongs to no group.
                    if (s != 0 && groupKeyIsNull(at + i)) {
                        s = 0;
                    }
                }
            }
            gathered.add(at, chunk.data(), slotOfRow.data(), count);
        }
        // The rows move back, so no group is copied.
        out = std::move(gathered.groups());
    }
    // A repeated key gets a copy of the rows of its first request.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::size_t f = first.at(groups[g]);
        if (f != g) {
            out[g] = out[f];
        }
    }
    return out;
}

// The kept table's size; the column arrays of this object are not counted.
std::size_t MeasurementTable::memoryBytes() const {
    return m_kept->memoryBytes();
}

namespace {

// Everything of the open job that comes from the row: folders, number, code, name, layout.
OpenJob openJobFrame(const InstallationFolders& folders, const JobRow& row,
                     std::uint8_t unitLength) {
    OpenJob job;
    job.folder = folders.folder;
    job.dataFolder = folders.dataFolder;
    job.measFolder = folders.measFolder;
    job.row = row;
    // A missing or non-numeric Nr reads 0, as rowInteger reads any integer.
    job.number = rowInteger(row, QStringLiteral("Nr"));
    job.code = rowText(row, QStringLiteral("Code"));
    job.name = rowText(row, QStringLiteral("Job"));
    job.layout = jobLayoutFromRow(row);
    job.paperLength = rowInteger(row, QStringLiteral("PaperLength"));
    job.unitLength = unitLength;
    return job;
}

}  // namespace

// Data and Meas are matched without regard to case, and each gets a trailing '/'.
InstallationFolders installationFolders(const QString& folder) {
    InstallationFolders folders;
    folders.folder = withSeparator(folder);
    folders.dataFolder =
        files::resolveNoCase(folders.folder, QStringLiteral("Data")) + QLatin1Char('/');
    folders.measFolder =
        files::resolveNoCase(folders.folder, QStringLiteral("Meas")) + QLatin1Char('/');
    return folders;
}

OpenJob buildOpenJob(const QString& folder, const JobRow& row, std::uint8_t unitLength) {
    OpenJob job = openJobFrame(installationFolders(folder), row, unitLength);
    // With no code there is no table name to look for, so measurements stays null.
    if (!job.code.isEmpty()) {
        try {
            // On failure, measurements stays null, and the view that needs the table finds it
            // missing.
            job.measurements = std::make_shared<MeasurementTable>(
                keptMeasurements(job.measFolder, job.code), job.code.toStdString());
        } catch (const std::exception&) {
            // A missing or damaged table fails in the view that opens it, not here.
        }
    }
    return job;
}

// The result is always stored in job.check as well as returned.
JobCheck openJobForView(OpenJob& job, localsql::Connection& dbJob, localsql::Connection& dbMeas,
                        bool measurements) {
    if (!job.isOpen()) {
        return job.check = JobCheck::NoJob;
    }
    std::string code;
    {
        // The row is read again by number, so that a changed Code is seen before the table is
        // opened.
        localsql::Query query(dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(job.number));
        if (!query.next()) {
            return job.check = JobCheck::JobRowMissing;
        }
        // The stored row and code are replaced by what the table holds now.
        job.row = currentRow(query);
        job.code = rowText(job.row, QStringLiteral("Code"));
        code = job.code.toStdString();
    }
    // A view that does not read measurements stops here, without opening the Meas table.
    if (!measurements) {
        return job.check = JobCheck::Ready;
    }
    {
        // The measurement table as a query text: the code stays one quoted name whatever it
        // holds; a missing table or a damaged header fails here as it does in any query.
        localsql::Query all(dbMeas, "select * from '" + localsql::quotedName(code) + "'");
        // A table without rif is one of the old layout, and no MeasurementTable is built for it.
        if (all.columnIndex("rif") < 0) {
            return job.check = JobCheck::OldVersion;
        }
    }
    // The Meas folder of the connection is used here, not job.measFolder.
    auto kept = keptMeasurements(dbMeas.folder(), QString::fromStdString(code));
    // The table is rebuilt only when the kept table is another object or the code changed;
    // otherwise the existing column positions and sheet range are reused.
    if (!job.measurements || job.measurements->kept() != kept.get() ||
        job.measurements->name() != code) {
        job.measurements = std::make_shared<MeasurementTable>(std::move(kept), code);
    }
    return job.check = JobCheck::Ready;
}

// Unlike openJobForView, nothing is queried: the row is taken as it is, and the table is read
// straight from tablePath. Errors while reading the table are not caught.
OpenJob readOpenJob(const InstallationFolders& folders, const JobRow& row, const QString& tablePath,
                    const std::vector<std::string>& passwords, std::uint8_t unitLength) {
    OpenJob job = openJobFrame(folders, row, unitLength);
    // Only the columns a measurement row holds: the table is not kept for anything else.
    static const std::vector<std::string> kRowColumns(std::begin(kColumnNames),
                                                      std::end(kColumnNames));
    // With LeftOut, a column that the file lacks is left out of the result, and MeasurementTable
    // then finds it missing.
    auto decoded = paradox::readTableColumns(files::systemNameString(tablePath), kRowColumns,
                                             {passwords, true}, paradox::MissingField::LeftOut);
    job.measurements = std::make_shared<MeasurementTable>(
        std::make_shared<localsql::KeptTable>(std::move(decoded)), job.code.toStdString());
    // Only rif decides the result; a table that lacks other columns still counts as Ready.
    job.check = job.measurements->hasColumn(MeasurementColumn::Rif) ? JobCheck::Ready
                                                                    : JobCheck::OldVersion;
    return job;
}
