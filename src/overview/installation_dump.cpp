#include "overview/installation_dump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QMap>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "jobdata/data_module.h"
#include "jobdata/open_job/job_row.h"
#include "jobdata/open_job/query_values.h"
#include "overview/overview_store.h"
#include "overview/row_source.h"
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
    Columns(SqliteFile& db, std::string table) : m_db(db), m_table(std::move(table)) {}
    void add(const std::string& name, paradox::ValueKind kind) {
        const QString key = QString::fromStdString(name).toLower();
        if (m_names.contains(key)) {
            return;
        }
        const std::string column = quotedIdentifier(name) + " " + declaredType(kind);
        m_db.exec(m_names.isEmpty() ? "CREATE TABLE " + m_table + "(" + column + ")"
                                    : "ALTER TABLE " + m_table + " ADD COLUMN " + column);
        m_names.insert(key, name);
    }
    // The spelling the column was created with.
    std::string name(const std::string& name) const {
        return m_names.value(QString::fromStdString(name).toLower());
    }

private:
    SqliteFile& m_db;
    std::string m_table;
    QMap<QString, std::string> m_names;
};

// A decoded table's rows as SQLite reads them, with an optional leading value (job_nr) the
// same for every row: numbers as numbers, dates and times as the table command prints them
// (YYYY-MM-DD, HH:MM:SS), text and memos as text, bytes as a blob, a null as NULL.
class TableRows : public RowSource {
public:
    TableRows(std::vector<const paradox::Column*> columns, std::optional<std::int64_t> leading,
              std::size_t rows)
        : m_columns(std::move(columns)), m_leading(leading), m_rows(rows) {
        m_integers.resize(m_columns.size());
        for (std::size_t k = 0; k < m_columns.size(); ++k) {
            const paradox::ValueKind kind = m_columns[k]->kind();
            if (kind == paradox::ValueKind::Integer || kind == paradox::ValueKind::Bool) {
                m_integers[k].resize(m_rows);
                m_columns[k]->copyIntegers(0, m_rows, m_integers[k].data());
            }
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
        const paradox::Column& column = *m_columns[k];
        if (column.isNull(r)) {
            out.null();
            return;
        }
        switch (column.kind()) {
            case paradox::ValueKind::Integer:
            case paradox::ValueKind::Bool:
                out.integer(m_integers[k][r]);
                return;
            case paradox::ValueKind::Real:
                out.real(column.real(r));
                return;
            case paradox::ValueKind::Text:
                out.text(column.text(r));
                return;
            case paradox::ValueKind::Bytes:
                out.blob(column.text(r));
                return;
            default:
                out.textCopy(paradox::formatValueTsv(column, r));
                return;
        }
    }

private:
    std::vector<const paradox::Column*> m_columns;
    std::optional<std::int64_t> m_leading;
    std::size_t m_rows = 0;
    std::vector<std::vector<std::int64_t>> m_integers;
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
            std::move(order),
            m_extraName.empty() ? std::nullopt : std::optional<std::int64_t>(extraValue),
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
                            const DumpProgress& progress, const QString& storeFile) {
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
    {
        // The database is written whole into a file of its own before the road puts it in
        // place (or copies it into a pipe): no journal is needed.
        SqliteFile db(road.producerFile(), false);
        db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA page_size = 16384;");
        // An index made after the rows (a measurement table without MK or FeldNr first) is
        // sorted in memory rather than through temporary files one merge at a time.
        db.exec("PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536; PRAGMA threads = " +
                std::to_string(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) + ";");
        Transaction t(db);

        localsql::Connection dbJob("dumpJob");
        PointConnection(dbJob, dataFolder);
        const QString jobTable = files::resolveNoCase(dataFolder, QStringLiteral("job.db"));
        const auto jobs = readTable(jobTable);
        const paradox::DecodedTable& jobDecoded = jobs->table();
        const int nrColumn = jobDecoded.info().fieldIndex("Nr");
        const int codeColumn = jobDecoded.info().fieldIndex("Code");
        if (nrColumn < 0 || codeColumn < 0) {
            throw ostrel::Error("the job table " + jobTable.toStdString() +
                                " has no columns Nr and Code");
        }
        Columns jobColumns(db, "job");
        for (const paradox::FieldInfo& f : jobDecoded.info().fields) {
            jobColumns.add(f.name, paradox::valueKindOf(f.type));
        }
        RowWriter(db, "job", jobColumns, std::string()).append(jobDecoded, 0);

        const std::size_t jobCount = jobDecoded.rowCount();
        result.jobs = int(jobCount);
        Columns measColumns(db, "measurement");
        measColumns.add("job_nr", paradox::ValueKind::Integer);
        RowWriter measWriter(db, "measurement", measColumns, "job_nr");
        // Each measurement table is decoded on another core while the one before it is
        // written, and dropped once written.
        struct Decoded {
            std::int32_t nr = 0;
            QString code;
            std::shared_ptr<const paradox::DecodedTable> table;
            QString error;
        };
        const std::vector<std::string> passwords = localsql::registeredPasswords();
        // Listed once: a table whose name differs from its code in case is found without
        // listing the folder again for every job.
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
        // The index is made before the first row once its columns are there: filled job by
        // job as the rows go in, it costs less than sorting every row at the end and needs
        // no memory for the sort.
        bool indexed = false;
        auto makeIndex = [&] {
            std::string index = "CREATE INDEX measurement_job_strip_field ON measurement(job_nr";
            for (const char* c : {"MK", "FeldNr"}) {
                const std::string name = measColumns.name(c);
                if (!name.empty()) {
                    index += "," + quotedIdentifier(name);
                }
            }
            db.exec(index + ")");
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
        for (std::size_t first = 0; first < jobCount; first += kBatch) {
            const std::vector<Decoded> batch = next.get();
            if (first + kBatch < jobCount) {
                next = std::async(std::launch::async, decodeBatch, first + kBatch);
            }
            for (std::size_t k = 0; k < batch.size(); ++k) {
                const Decoded& d = batch[k];
                if (!d.table) {
                    result.skipped.push_back({d.nr, d.code, d.error});
                } else {
                    try {
                        for (const paradox::FieldInfo& f : d.table->info().fields) {
                            measColumns.add(f.name, paradox::valueKindOf(f.type));
                        }
                        if (!indexed && !measColumns.name("MK").empty() &&
                            !measColumns.name("FeldNr").empty()) {
                            makeIndex();
                        }
                        result.rows += measWriter.append(*d.table, d.nr);
                        ++result.tables;
                    } catch (const std::exception& e) {
                        result.skipped.push_back({d.nr, d.code, QString::fromUtf8(e.what())});
                    }
                }
                if (progress) {
                    progress(int(first + k) + 1, int(jobCount));
                }
            }
        }
        localsql::clearKeptTables();
        t.commit();

        db.exec("ATTACH DATABASE '" +
                localsql::quotedName(files::systemName(store.file()).toStdString()) + "' AS store");
        db.exec(
            "CREATE TABLE overview_job AS SELECT nr, job, code, customer, start, paper_length, "
            "reason, sheets, rows, judged, out_of_alarm, solid_judged, solid_out_of_alarm, "
            "halftone_judged, halftone_out_of_alarm, worst_strip, worst_field, min_solid_cpk, "
            "density_verdict, dotarea_verdict FROM store.job ORDER BY nr;"
            "CREATE TABLE overview_field AS SELECT * FROM store.job_field ORDER BY job_nr, "
            "strip, field;"
            "DETACH DATABASE store;");
        if (!indexed) {
            makeIndex();
        }
    }
    road.commit();
    return result;
}

}  // namespace overview
