#include "overview/installation_dump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <QMap>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>

#include "jobdata/data_module.h"
#include "jobdata/open_job/job_row.h"
#include "jobdata/open_job/query_values.h"
#include "overview/overview_store.h"
#include "overview/row_source.h"
#include "overview/sqlite_bulk.h"
#include "overview/sqlite_file.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/files/native_name.h"
#include "platform/files/output_road.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "platform/paradox/table.h"

namespace overview {

namespace {

// A column name as an SQL identifier: in double quotes, a quote inside doubled.
std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

const char* declaredType(paradox::ValueKind kind) {
    switch (kind) {
        case paradox::ValueKind::Integer:
        case paradox::ValueKind::Bool:
            return "INTEGER";
        case paradox::ValueKind::Real:
            return "REAL";
        case paradox::ValueKind::Bytes:
            return "BLOB";
        default:
            return "TEXT";  // text, memos, and dates and times as ISO text
    }
}

std::shared_ptr<const localsql::KeptTable> readTable(const QString& path) {
    return localsql::keptTable(files::systemNameString(path),
                               {localsql::registeredPasswords(), true});
}

// The columns of a table of the database, named without regard to case as the table
// engine names them; the first column creates the table, a column met later is added.
class Columns {
public:
    Columns(SqliteFile* db, std::string table) : m_db(db), m_table(std::move(table)) {}
    void add(const std::string& name, paradox::ValueKind kind) {
        const QString key = QString::fromStdString(name).toLower();
        if (m_names.contains(key)) {
            return;
        }
        const std::string column = quotedIdentifier(name) + " " + declaredType(kind);
        m_pending.push_back(m_names.isEmpty() ? "CREATE TABLE " + m_table + "(" + column + ")"
                                              : "ALTER TABLE " + m_table + " ADD COLUMN " + column);
        m_names.insert(key, {name, int(m_names.size()), declaredType(kind)});
        flush();
    }
    // A column as the table has it: its spelling, where it stands (0 for the first) and its
    // declared type (INTEGER, REAL, TEXT or BLOB).
    struct Column {
        std::string name;
        int position = -1;
        const char* declared = nullptr;
    };
    // The column of that name without regard to case; null for none.
    const Column* find(const std::string& name) const {
        const auto it = m_names.constFind(QString::fromStdString(name).toLower());
        return it == m_names.constEnd() ? nullptr : &*it;
    }
    // The spelling the column was created with; empty for none.
    std::string name(const std::string& name) const {
        const Column* column = find(name);
        return column ? column->name : std::string();
    }
    // The database the columns go into; without one, they are kept for the next.
    void setDatabase(SqliteFile* db) {
        m_db = db;
        flush();
    }

private:
    void flush() {
        while (m_db && !m_pending.empty()) {
            m_db->exec(m_pending.front());
            m_pending.erase(m_pending.begin());
        }
    }

    SqliteFile* m_db;
    std::string m_table;
    QMap<QString, Column> m_names;
    std::vector<std::string> m_pending;
};

// A table column's values as the database holds them: numbers as numbers, dates and times
// as the table command prints them (YYYY-MM-DD, HH:MM:SS), text and memos as text, bytes as a
// blob, a null as NULL. Whole numbers are copied out of the column once.
class StoredColumn {
public:
    StoredColumn(const paradox::Column& column, std::size_t rows) : m_column(&column) {
        if (column.kind() == paradox::ValueKind::Integer ||
            column.kind() == paradox::ValueKind::Bool) {
            m_integers.resize(rows);
            column.copyIntegers(0, rows, m_integers.data());
        }
    }
    const paradox::Column& column() const { return *m_column; }
    // The value of row r; a text made for it is held by made.
    bulk::Value at(std::size_t r, std::string& made) const {
        if (m_column->isNull(r)) {
            return bulk::Value::null();
        }
        switch (m_column->kind()) {
            case paradox::ValueKind::Integer:
            case paradox::ValueKind::Bool:
                return bulk::Value::ofInteger(m_integers[r]);
            case paradox::ValueKind::Real:
                return bulk::Value::ofReal(m_column->real(r));
            case paradox::ValueKind::Text:
                return bulk::Value::ofText(m_column->text(r));
            case paradox::ValueKind::Bytes:
                return bulk::Value::ofBlob(m_column->text(r));
            default:
                made = paradox::formatValueTsv(*m_column, r);
                return bulk::Value::ofText(made);
        }
    }

private:
    const paradox::Column* m_column;
    std::vector<std::int64_t> m_integers;
};

// What SQLite stores for a value given to a column whose declared type is not the one of the
// value's kind (a number into a text column, a text into a number column, …), as SQLite
// works it out itself on a table in memory. Answers are kept: such a column mostly repeats a
// few values.
class AffinityOracle {
public:
    bulk::Value stored(const char* declared, const bulk::Value& value, std::string& keep) {
        std::string question(declared);
        question += char('0' + int(value.type));
        switch (value.type) {
            case bulk::Value::Type::Integer:
                question.append(reinterpret_cast<const char*>(&value.integer), 8);
                break;
            case bulk::Value::Type::Real:
                question.append(reinterpret_cast<const char*>(&value.real), 8);
                break;
            case bulk::Value::Type::Text:
            case bulk::Value::Type::Blob:
                question.append(value.bytes);
                break;
            case bulk::Value::Type::Null:
                return bulk::Value::null();
        }
        auto known = m_answers.find(question);
        if (known == m_answers.end()) {
            if (m_answers.size() >= kKeptAnswers) {
                m_answers.clear();
            }
            known = m_answers.emplace(std::move(question), ask(declared, value)).first;
        }
        const Answer& answer = known->second;
        if (answer.type == bulk::Value::Type::Text || answer.type == bulk::Value::Type::Blob) {
            keep = answer.bytes;
            return answer.type == bulk::Value::Type::Text ? bulk::Value::ofText(keep)
                                                          : bulk::Value::ofBlob(keep);
        }
        bulk::Value v;
        v.type = answer.type;
        v.integer = answer.integer;
        v.real = answer.real;
        return v;
    }

private:
    static constexpr std::size_t kKeptAnswers = 1 << 16;
    struct Answer {
        bulk::Value::Type type = bulk::Value::Type::Null;
        std::int64_t integer = 0;
        double real = 0;
        std::string bytes;
    };
    // A table in memory with one column of the declared type.
    struct Column {
        std::unique_ptr<Statement> insert;
        std::unique_ptr<Statement> read;
        std::unique_ptr<Statement> clear;
    };

    Answer ask(const char* declared, const bulk::Value& value) {
        if (!m_db) {
            m_db = std::make_unique<SqliteFile>(QStringLiteral(":memory:"), true);
        }
        Column& column = m_columns[declared];
        if (!column.insert) {
            m_db->exec(std::string("CREATE TABLE IF NOT EXISTS \"") + declared + "\"(v " +
                       declared + ")");
            column.insert = std::make_unique<Statement>(
                *m_db, std::string("INSERT INTO \"") + declared + "\" VALUES (?)");
            column.read = std::make_unique<Statement>(
                *m_db, std::string("SELECT v FROM \"") + declared + "\"");
            column.clear =
                std::make_unique<Statement>(*m_db, std::string("DELETE FROM \"") + declared + "\"");
        }
        switch (value.type) {
            case bulk::Value::Type::Integer:
                column.insert->bind(1, value.integer);
                break;
            case bulk::Value::Type::Real:
                column.insert->bind(1, value.real);
                break;
            case bulk::Value::Type::Text:
                column.insert->bind(1, value.bytes);
                break;
            case bulk::Value::Type::Blob:
                column.insert->bindBlob(1, value.bytes);
                break;
            case bulk::Value::Type::Null:
                column.insert->bindNull(1);
                break;
        }
        column.insert->run();
        Answer answer;
        if (column.read->step()) {
            const std::string type = column.read->type(0);
            if (type == "integer") {
                answer.type = bulk::Value::Type::Integer;
                answer.integer = column.read->integer(0);
            } else if (type == "real") {
                answer.type = bulk::Value::Type::Real;
                answer.real = column.read->real(0);
            } else if (type == "text" || type == "blob") {
                answer.type = type == "text" ? bulk::Value::Type::Text : bulk::Value::Type::Blob;
                answer.bytes = column.read->bytes(0);
            }
        }
        column.read->reset();
        column.clear->run();
        return answer;
    }

    std::unique_ptr<SqliteFile> m_db;
    std::map<std::string, Column> m_columns;
    std::unordered_map<std::string, Answer> m_answers;
};

// The measurement rows written straight into the database's pages (see sqlite_bulk.h), with
// the values SQLite would have stored for them, and the index's entries after them. Rows
// get the rowids SQLite gives appended rows: 1, 2, … in the order they come.
class PageRowWriter {
public:
    PageRowWriter(bulk::PageFile& file, std::uint32_t tableRoot, const Columns& columns,
                  std::string mk, std::string feldNr)
        : m_file(file),
          m_table(file, tableRoot),
          m_columns(columns),
          m_mk(std::move(mk)),
          m_feldNr(std::move(feldNr)) {}

    std::int64_t append(const paradox::DecodedTable& table, std::int64_t jobNr) {
        const paradox::TableInfo& info = table.info();
        const std::size_t rows = table.rowCount();
        // Each column of the table that the union takes (the first of a name twice), where it
        // stands and how its values are stored.
        struct Source {
            StoredColumn values;
            std::size_t position;
            const char* declared;
            bool natural;  // the value's own kind is the column's declared type
        };
        std::vector<Source> sources;
        std::vector<bool> taken;
        int mkSource = -1;
        int fieldSource = -1;
        for (std::size_t c = 0; c < info.fields.size(); ++c) {
            const Columns::Column* target = m_columns.find(info.fields[c].name);
            if (target == nullptr || target->position <= 0) {
                continue;
            }
            const auto position = std::size_t(target->position);
            if (taken.size() <= position) {
                taken.resize(position + 1, false);
            }
            if (taken[position]) {
                continue;
            }
            taken[position] = true;
            const paradox::Column& column = table.column(c);
            if (target->name == m_mk) {
                mkSource = int(sources.size());
            } else if (target->name == m_feldNr) {
                fieldSource = int(sources.size());
            }
            sources.push_back({StoredColumn(column, rows), position, target->declared,
                               std::strcmp(declaredType(column.kind()), target->declared) == 0});
        }
        const std::size_t width = taken.empty() ? 1 : taken.size();
        std::vector<bulk::Value> values(width);
        std::vector<std::string> made(width);
        std::vector<std::string> converted(width);
        Job job{jobNr, m_nextRowid, rows, m_keys.size()};
        for (std::size_t r = 0; r < rows; ++r) {
            std::fill(values.begin(), values.end(), bulk::Value::null());
            values[0] = bulk::Value::ofInteger(jobNr);
            for (const Source& s : sources) {
                bulk::Value& v = values[s.position];
                v = s.values.at(r, made[s.position]);
                if (!s.natural && v.type != bulk::Value::Type::Null) {
                    v = m_oracle.stored(s.declared, v, converted[s.position]);
                }
            }
            m_record.clear();
            bulk::appendRecord(values, m_record);
            m_table.add(m_nextRowid++, m_record);
            addKey(mkSource < 0 ? bulk::Value::null()
                                : values[sources[std::size_t(mkSource)].position],
                   fieldSource < 0 ? bulk::Value::null()
                                   : values[sources[std::size_t(fieldSource)].position]);
        }
        m_jobs.push_back(job);
        return std::int64_t(rows);
    }

    // The table's tree closed, then the index's entries (job_nr, MK, FeldNr, rowid) in index
    // order. False, and no entry written, when a strip or field is not a whole number that
    // fits 32 bits: the index is then left to SQLite.
    bool finish(std::uint32_t indexRoot) {
        m_table.finish();
        if (!m_keysWhole) {
            return false;
        }
        std::vector<std::size_t> order(m_jobs.size());
        for (std::size_t j = 0; j < order.size(); ++j) {
            order[j] = j;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return m_jobs[a].nr < m_jobs[b].nr; });
        bulk::IndexTreeBuilder index(m_file, indexRoot, std::size_t(m_nextRowid - 1));
        struct Entry {
            Key key;
            std::int64_t rowid;
        };
        std::vector<Entry> group;
        std::vector<std::uint8_t> record;
        for (std::size_t at = 0; at < order.size();) {
            // The jobs of one number: their entries sorted together.
            const std::int64_t nr = m_jobs[order[at]].nr;
            group.clear();
            for (; at < order.size() && m_jobs[order[at]].nr == nr; ++at) {
                const Job& job = m_jobs[order[at]];
                for (std::size_t r = 0; r < job.rows; ++r) {
                    group.push_back({m_keys[job.firstKey + r], job.firstRowid + std::int64_t(r)});
                }
            }
            std::sort(group.begin(), group.end(), [](const Entry& a, const Entry& b) {
                return std::tie(a.key.mkPresent, a.key.mk, a.key.fieldPresent, a.key.field,
                                a.rowid) < std::tie(b.key.mkPresent, b.key.mk, b.key.fieldPresent,
                                                    b.key.field, b.rowid);
            });
            for (const Entry& e : group) {
                const bulk::Value values[] = {
                    bulk::Value::ofInteger(nr),
                    e.key.mkPresent ? bulk::Value::ofInteger(e.key.mk) : bulk::Value::null(),
                    e.key.fieldPresent ? bulk::Value::ofInteger(e.key.field) : bulk::Value::null(),
                    bulk::Value::ofInteger(e.rowid)};
                record.clear();
                bulk::appendRecord(values, record);
                index.add(record);
            }
        }
        index.finish();
        return true;
    }

private:
    // A row's strip and field as the index holds them; a null sorts first.
    struct Key {
        bool mkPresent = false;
        std::int32_t mk = 0;
        bool fieldPresent = false;
        std::int32_t field = 0;
    };
    struct Job {
        std::int64_t nr;
        std::int64_t firstRowid;
        std::size_t rows;
        std::size_t firstKey;
    };

    void addKey(const bulk::Value& mk, const bulk::Value& field) {
        Key key;
        auto part = [this](const bulk::Value& v, bool& present, std::int32_t& out) {
            if (v.type == bulk::Value::Type::Null ||
                (v.type == bulk::Value::Type::Real && std::isnan(v.real))) {
                return;
            }
            if (v.type != bulk::Value::Type::Integer || v.integer < INT32_MIN ||
                v.integer > INT32_MAX) {
                m_keysWhole = false;
                return;
            }
            present = true;
            out = std::int32_t(v.integer);
        };
        part(mk, key.mkPresent, key.mk);
        part(field, key.fieldPresent, key.field);
        m_keys.push_back(key);
    }

    bulk::PageFile& m_file;
    bulk::TableTreeBuilder m_table;
    const Columns& m_columns;
    std::string m_mk;
    std::string m_feldNr;
    AffinityOracle m_oracle;
    std::int64_t m_nextRowid = 1;
    std::vector<std::uint8_t> m_record;
    std::vector<Key> m_keys;
    std::vector<Job> m_jobs;
    bool m_keysWhole = true;
};

// A decoded table's rows as SQLite reads them, with an optional leading value (job_nr) the
// same for every row: numbers as numbers, dates and times as the table command prints them
// (YYYY-MM-DD, HH:MM:SS), text and memos as text, bytes as a blob, a null as NULL.
class TableRows : public RowSource {
public:
    TableRows(const std::vector<const paradox::Column*>& columns,
              std::optional<std::int64_t> leading, std::size_t rows)
        : m_leading(leading), m_rows(rows) {
        for (const paradox::Column* column : columns) {
            m_columns.emplace_back(*column, rows);
        }
    }
    std::size_t rowCount() const override { return m_rows; }
    void value(std::size_t r, int c, ValueOut& out) const override {
        std::size_t k = std::size_t(c);
        if (m_leading) {
            if (c == 0) {
                out.integer(*m_leading);
                return;
            }
            --k;
        }
        std::string made;
        const bulk::Value v = m_columns[k].at(r, made);
        switch (v.type) {
            case bulk::Value::Type::Null:
                out.null();
                return;
            case bulk::Value::Type::Integer:
                out.integer(v.integer);
                return;
            case bulk::Value::Type::Real:
                out.real(v.real);
                return;
            case bulk::Value::Type::Text:
                // A text made for the value goes with SQLite; one in the table stays there.
                if (v.bytes.data() == made.data()) {
                    out.textCopy(v.bytes);
                } else {
                    out.text(v.bytes);
                }
                return;
            case bulk::Value::Type::Blob:
                out.blob(v.bytes);
                return;
        }
    }

private:
    std::vector<StoredColumn> m_columns;
    std::optional<std::int64_t> m_leading;
    std::size_t m_rows = 0;
};

// Appends the rows of tables to a table of the database, with an optional leading value
// (job_nr) the same for every row of one table. A table's rows go in with one statement
// that reads them from memory through a row source.
class RowWriter {
public:
    RowWriter(SqliteFile& db, std::string target, Columns& columns, std::string extraName)
        : m_db(db),
          m_target(std::move(target)),
          m_columns(columns),
          m_extraName(std::move(extraName)) {}

    std::int64_t append(const paradox::DecodedTable& table, std::int64_t extraValue) {
        const paradox::TableInfo& info = table.info();
        std::string names;
        if (!m_extraName.empty()) {
            names = quotedIdentifier(m_extraName);
        }
        std::vector<const paradox::Column*> order;
        for (std::size_t c = 0; c < info.fields.size(); ++c) {
            const std::string name = m_columns.name(info.fields[c].name);
            // A table naming one column twice keeps the first, as the table engine's queries
            // do.
            if (names.find(quotedIdentifier(name)) != std::string::npos) {
                continue;
            }
            names += (names.empty() ? "" : ",") + quotedIdentifier(name);
            order.push_back(&table.column(c));
        }
        const int width = int(order.size()) + (m_extraName.empty() ? 0 : 1);
        if (width == 0) {
            return 0;
        }
        std::unique_ptr<RowSourceTable>& source = m_sources[width];
        if (!source) {
            source = std::make_unique<RowSourceTable>(m_db, width);
        }
        std::unique_ptr<Statement>& insert = m_statements[names];
        if (!insert) {
            insert = std::make_unique<Statement>(m_db, "INSERT INTO " + m_target + "(" + names +
                                                           ") SELECT " + source->columnList() +
                                                           " FROM " + source->name());
        }
        const TableRows rows(
            order, m_extraName.empty() ? std::nullopt : std::optional<std::int64_t>(extraValue),
            table.rowCount());
        const std::int64_t inserted = source->run(*insert, rows);
        if (inserted != std::int64_t(table.rowCount())) {
            throw ostrel::Error(std::to_string(inserted) + " of " +
                                std::to_string(table.rowCount()) + " rows went into " + m_target);
        }
        return inserted;
    }

private:
    SqliteFile& m_db;
    std::string m_target;
    Columns& m_columns;
    std::string m_extraName;
    std::map<int, std::unique_ptr<RowSourceTable>> m_sources;  // by width
    std::map<std::string, std::unique_ptr<Statement>> m_statements;
};

}  // namespace

DumpResult dumpInstallation(const QString& installationFolder, const QString& output,
                            const DumpProgress& progress, const QString& storeFile,
                            DumpRoad measurementRoad) {
    const QString base = files::AddPathDelimiter(files::normalized(installationFolder));
    const QString dataFolder = files::resolveNoCase(base, QStringLiteral("Data"));
    const QString measFolder = files::resolveNoCase(base, QStringLiteral("Meas"));
    if (!files::isFolder(dataFolder)) {
        throw ostrel::Error("no Data folder in the installation folder " +
                            installationFolder.toStdString());
    }
    // The output's place is checked before any work: never the installation's own folders.
    files::OutputRules rules;
    rules.installations = {installationFolder};
    rules.binary = true;
    files::OutputRoad road(output, rules);

    // The overview's figures first: they come from the summary store, brought up to date.
    OverviewStore store(installationFolder, storeFile);
    store.update();

    DumpResult result;
    const QString file = road.producerFile();
    // The database is written whole into a file of its own before the road puts it in place
    // (or copies it into a pipe): no journal is needed.
    auto db = std::make_unique<SqliteFile>(file, false);
    db->exec(
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA page_size = 16384; "
        "PRAGMA auto_vacuum = NONE;");
    // An index made after the rows (a measurement table without MK or FeldNr first) is sorted
    // in memory rather than through temporary files one merge at a time.
    db->exec("PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536; PRAGMA threads = " +
             std::to_string(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) + ";");

    const QString jobTable = files::resolveNoCase(dataFolder, QStringLiteral("job.db"));
    const auto jobs = readTable(jobTable);
    const paradox::DecodedTable& jobDecoded = jobs->table();
    const int nrColumn = jobDecoded.info().fieldIndex("Nr");
    const int codeColumn = jobDecoded.info().fieldIndex("Code");
    if (nrColumn < 0 || codeColumn < 0) {
        throw ostrel::Error("the job table " + jobTable.toStdString() +
                            " has no columns Nr and Code");
    }
    {
        Transaction t(*db);
        Columns jobColumns(db.get(), "job");
        for (const paradox::FieldInfo& f : jobDecoded.info().fields) {
            jobColumns.add(f.name, paradox::valueKindOf(f.type));
        }
        RowWriter(*db, "job", jobColumns, std::string()).append(jobDecoded, 0);
        t.commit();
    }
    db->exec("ATTACH DATABASE '" +
             localsql::quotedName(files::systemName(store.file()).toStdString()) + "' AS store");
    db->exec(
        "CREATE TABLE overview_job AS SELECT nr, job, code, customer, start, paper_length, "
        "reason, sheets, rows, judged, out_of_alarm, solid_judged, solid_out_of_alarm, "
        "halftone_judged, halftone_out_of_alarm, worst_strip, worst_field, min_solid_cpk, "
        "density_verdict, dotarea_verdict FROM store.job ORDER BY nr;"
        "CREATE TABLE overview_field AS SELECT * FROM store.job_field ORDER BY job_nr, "
        "strip, field;"
        "DETACH DATABASE store;");

    const std::size_t jobCount = jobDecoded.rowCount();
    result.jobs = int(jobCount);
    auto transaction = std::make_unique<Transaction>(*db);
    Columns measColumns(db.get(), "measurement");
    measColumns.add("job_nr", paradox::ValueKind::Integer);
    std::optional<RowWriter> measWriter(std::in_place, *db, "measurement", measColumns, "job_nr");
    // Each measurement table is decoded on another core while the one before it is written,
    // and dropped once written.
    struct Decoded {
        std::int32_t nr = 0;
        QString code;
        std::shared_ptr<const paradox::DecodedTable> table;
        QString error;
    };
    const std::vector<std::string> passwords = localsql::registeredPasswords();
    // Listed once: a table whose name differs from its code in case is found without listing
    // the folder again for every job.
    const files::NoCaseFolder measNames(measFolder);
    auto decode = [&](std::size_t j) {
        Decoded d;
        d.nr = std::int32_t(jobDecoded.column(std::size_t(nrColumn)).integer(j));
        d.code = QString::fromUtf8(jobDecoded.column(std::size_t(codeColumn)).text(j));
        try {
            if (d.code.isEmpty()) {
                throw ostrel::Error("the job has no Code");
            }
            const QString path = measNames.resolve(d.code + QStringLiteral(".DB"));
            d.table = paradox::readTable(files::systemNameString(path), {passwords, true});
        } catch (const std::bad_alloc&) {
            d.error = QStringLiteral("not enough memory for the measurement table");
        } catch (const std::exception& e) {
            d.error = QString::fromUtf8(e.what());
        }
        return d;
    };
    // The index is made before the first row once its columns are there: filled job by job as
    // the rows go in, it costs less than sorting every row at the end and needs no memory for
    // the sort.
    const std::string indexName = "measurement_job_strip_field";
    bool indexed = false;
    auto makeIndex = [&] {
        std::string index = "CREATE INDEX " + indexName + " ON measurement(job_nr";
        for (const char* c : {"MK", "FeldNr"}) {
            const std::string name = measColumns.name(c);
            if (!name.empty()) {
                index += "," + quotedIdentifier(name);
            }
        }
        db->exec(index + ")");
        indexed = true;
    };
    // Tables are decoded a batch at a time on the other thread, so that a thread is not
    // started for every table.
    constexpr std::size_t kBatch = 16;
    auto decodeBatch = [&](std::size_t first) {
        std::vector<Decoded> batch;
        for (std::size_t j = first; j < std::min(jobCount, first + kBatch); ++j) {
            batch.push_back(decode(j));
        }
        return batch;
    };
    std::future<std::vector<Decoded>> next;
    if (jobCount > 0) {
        next = std::async(std::launch::async, decodeBatch, std::size_t{0});
    }
    // Once the first table shows the index's columns, the rows can go straight into the
    // database's pages, the index's entries after them; until then, and on the SQLite road,
    // through SQLite.
    std::unique_ptr<bulk::PageFile> pages;
    std::unique_ptr<PageRowWriter> pageWriter;
    std::uint32_t indexRoot = 0;
    auto takePageRoad = [&] {
        const auto rootOf = [&](const std::string& name) {
            return std::uint32_t(
                db->integer("SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'")
                    .value_or(0));
        };
        const std::uint32_t tableRoot = rootOf("measurement");
        indexRoot = rootOf(indexName);
        measWriter.reset();
        transaction->commit();
        transaction.reset();
        measColumns.setDatabase(nullptr);
        db.reset();
        pages = std::make_unique<bulk::PageFile>(files::systemNameString(file));
        pageWriter = std::make_unique<PageRowWriter>(
            *pages, tableRoot, measColumns, measColumns.name("MK"), measColumns.name("FeldNr"));
    };
    for (std::size_t first = 0; first < jobCount; first += kBatch) {
        const std::vector<Decoded> batch = next.get();
        if (first + kBatch < jobCount) {
            next = std::async(std::launch::async, decodeBatch, first + kBatch);
        }
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const Decoded& d = batch[k];
            if (!d.table) {
                result.skipped.push_back({d.nr, d.code, d.error});
            } else if (pageWriter) {
                // A failure here leaves the pages half written: the whole dump fails.
                for (const paradox::FieldInfo& f : d.table->info().fields) {
                    measColumns.add(f.name, paradox::valueKindOf(f.type));
                }
                result.rows += pageWriter->append(*d.table, d.nr);
                ++result.tables;
            } else {
                try {
                    const bool firstTable = result.tables == 0;
                    for (const paradox::FieldInfo& f : d.table->info().fields) {
                        measColumns.add(f.name, paradox::valueKindOf(f.type));
                    }
                    if (!indexed && !measColumns.name("MK").empty() &&
                        !measColumns.name("FeldNr").empty()) {
                        makeIndex();
                    }
                    if (firstTable && indexed && measurementRoad == DumpRoad::Pages) {
                        takePageRoad();
                        result.rows += pageWriter->append(*d.table, d.nr);
                    } else {
                        result.rows += measWriter->append(*d.table, d.nr);
                    }
                    ++result.tables;
                } catch (const std::exception& e) {
                    if (pageWriter) {
                        throw;
                    }
                    result.skipped.push_back({d.nr, d.code, QString::fromUtf8(e.what())});
                }
            }
            if (progress) {
                progress(int(first + k) + 1, int(jobCount));
            }
        }
    }
    localsql::clearKeptTables();
    if (pageWriter) {
        const bool indexWritten = pageWriter->finish(indexRoot);
        pageWriter.reset();
        pages->finish();
        pages.reset();
        db = std::make_unique<SqliteFile>(file, false);
        db->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
        Transaction t(*db);
        // The columns met after the first table.
        measColumns.setDatabase(db.get());
        if (!indexWritten) {
            db->exec("DROP INDEX " + indexName);
            makeIndex();
        }
        t.commit();
    } else {
        transaction->commit();
        transaction.reset();
        if (!indexed) {
            makeIndex();
        }
    }
    measWriter.reset();
    db.reset();
    road.commit();
    return result;
}

}  // namespace overview
