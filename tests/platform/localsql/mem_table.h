/*
 * Builds in-memory tables for the SQL tests and serves them through localsql::setTableLoader in
 * place of decoded files. MemTables registers a TableDef per file name and, on each load, builds a
 * fresh MemTable from it, counting loads and keeping the passwords the loader was handed. MemTable
 * stores its values column by column in MemColumns. The loader captures this, so a MemTables must
 * outlive every query that loads a table; its destructor clears the loader.
 */
#pragma once
// In-memory tables for the SQL tests, served to the binding in place of decoded files.

#include <QFile>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/localsql/table_cache.h"
#include "platform/paradox/table.h"

namespace testing_tables {

class MemColumn : public paradox::Column {
public:
    MemColumn(paradox::FieldType type, std::vector<paradox::Value> values)
        : m_type(type), m_values(std::move(values)) {}
    paradox::FieldType type() const override { return m_type; }
    bool isNull(std::size_t row) const override {
        return m_values[row].kind == paradox::ValueKind::Null;
    }
    // Row indexes are not checked; integer() returns the stored integer whatever the value's kind,
    // and real() converts it unless the value is a real.
    std::int64_t integer(std::size_t row) const override { return m_values[row].integer; }
    double real(std::size_t row) const override {
        const auto& v = m_values[row];
        return v.kind == paradox::ValueKind::Real ? v.real : static_cast<double>(v.integer);
    }
    // The view points into the stored value and lasts as long as the column.
    std::string_view text(std::size_t row) const override { return m_values[row].bytes; }

private:
    paradox::FieldType m_type;
    std::vector<paradox::Value> m_values;
};

class MemTable : public paradox::DecodedTable {
public:
    // rows: values in field order.
    MemTable(std::string path, std::vector<paradox::FieldInfo> fields,
             const std::vector<std::vector<paradox::Value>>& rows) {
        m_info.path = std::move(path);
        m_info.fields = std::move(fields);
        m_rows = rows.size();
        m_info.recordCount = static_cast<std::uint32_t>(rows.size());
        for (std::size_t c = 0; c < m_info.fields.size(); ++c) {
            std::vector<paradox::Value> values;
            for (const auto& r : rows)
                values.push_back(r.at(c));
            m_columns.push_back(
                std::make_unique<MemColumn>(m_info.fields[c].type, std::move(values)));
        }
    }
    const paradox::TableInfo& info() const override { return m_info; }
    std::size_t rowCount() const override { return m_rows; }
    const paradox::Column& column(std::size_t index) const override { return *m_columns.at(index); }
    // The estimate counts one Value per cell and no text bytes.
    std::size_t memoryBytes() const override {
        return m_rows * m_columns.size() * sizeof(paradox::Value);
    }

private:
    paradox::TableInfo m_info;
    std::size_t m_rows = 0;
    std::vector<std::unique_ptr<MemColumn>> m_columns;
};

struct TableDef {
    std::vector<paradox::FieldInfo> fields;
    std::vector<std::vector<paradox::Value>> rows;
};

// Serves the tables by the file name (without folder) of the requested path and counts loads.
class MemTables {
public:
    MemTables() {
        localsql::setTableLoader([this](const std::string& path, const paradox::OpenOptions& o) {
            ++loads;
            lastPasswords = o.passwords;
            // The name is everything after the last '/', or the whole path when there is none,
            // since npos + 1 is 0.
            const std::string name = path.substr(path.find_last_of('/') + 1);
            auto it = defs.find(name);
            // An unknown name throws "is not a table", which the tests match word for word.
            if (it == defs.end())
                throw ostrel::Error("Table file " + path + " is not a table");
            // The definition is copied on each load, so a changed entry in defs shows only in
            // later loads.
            return std::make_shared<MemTable>(path, it->second.fields, it->second.rows);
        });
    }
    ~MemTables() { localsql::setTableLoader({}); }

    // Registers def under fileName and creates a placeholder file of that name in folder.
    void add(const QString& folder, const std::string& fileName, TableDef def) {
        // The connection needs a file of this name in the folder, so a one-byte placeholder is
        // written; a failed open is ignored, and the definition is still registered, replacing any
        // earlier one of that name.
        QFile f(folder + QString::fromStdString(fileName));
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        defs[fileName] = std::move(def);
    }

    std::map<std::string, TableDef> defs;
    int loads = 0;
    std::vector<std::string> lastPasswords;
};

}  // namespace testing_tables
