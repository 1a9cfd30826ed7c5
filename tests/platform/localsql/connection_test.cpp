/*
 * Runs SQL through localsql::Connection and Query against tables that MemTables serves from memory
 * in place of decoded files. SqlTest makes a Meas folder holding job.db, the measurement table
 * A12.DB and the empty A13.DB, registers a password and points the connection at the folder.
 * Because tables is declared before conn, the loader is installed before the connection exists and
 * removed only after the connection is destroyed. The tests cover column metadata, lookups in any
 * letter case, filters that keep stored order, aggregates, error messages naming table, file or
 * connection, re-pointing, and reloading a table only when its file changes. A last test checks
 * the kept table's equality index against a brute-force scan.
 */
#include "platform/localsql/connection.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "jobdata/job_dialog.h"
#include "mem_table.h"
#include "platform/core/error.h"

using paradox::FieldInfo;
using paradox::FieldType;
using paradox::Value;
using paradox::ValueKind;
using testing_tables::MemTables;
using testing_tables::TableDef;

namespace {

// The job table has 30 fields, each declared with size 4; the row lambda below must push values in
// exactly this field order.
TableDef jobTable() {
    TableDef t;
    auto add = [&](const char* name, FieldType type) {
        t.fields.push_back(FieldInfo{name, type, 4, 0});
    };
    add("Nr", FieldType::Long);
    add("Job", FieldType::Alpha);
    add("StartDate", FieldType::Date);
    add("StartTime", FieldType::Time);
    add("EndDate", FieldType::Date);
    add("Code", FieldType::Alpha);
    add("PaperLength", FieldType::Long);
    for (const char* n : {"FieldCount1", "FieldCount2", "FieldCount3", "FieldCount4"})
        add(n, FieldType::Short);
    for (const char* n : {"stripecolor1", "stripecolor2", "stripecolor3", "stripecolor4",
                          "FullField", "SysField1", "SysField2", "SysField3", "SysField4"}) {
        add(n, FieldType::Memo);
    }
    for (const char* n : {"EqualStripe1", "EqualStripe2", "EqualStripe3", "EqualStripe4"})
        add(n, FieldType::Short);
    add("Log", FieldType::Alpha);
    for (const char* n : {"Stripenr1", "Stripenr2", "Stripenr3", "Stripenr4"})
        add(n, FieldType::Short);
    add("CMYK", FieldType::Alpha);
    // Each row holds the seven leading values with EndDate one past StartDate, FieldCount 12, 12,
    // 0, 0, nine memos, four zero EqualStripes, Log, Stripenr 1 to 4 and a null CMYK: 30 values in
    // all.
    auto row = [](int nr, const char* job, int date, int time, const char* code) {
        std::vector<Value> r{Value::ofInteger(nr),  Value::ofText(job),      Value::ofDate(date),
                             Value::ofTime(time),   Value::ofDate(date + 1), Value::ofText(code),
                             Value::ofInteger(7000)};
        for (int s = 0; s < 4; ++s)
            r.push_back(Value::ofInteger(s < 2 ? 12 : 0));
        for (int m = 0; m < 9; ++m)
            r.push_back(Value::ofText("1\n2\n-1"));
        for (int s = 0; s < 4; ++s)
            r.push_back(Value::ofInteger(0));
        r.push_back(Value::ofText("-1"));
        for (int s = 0; s < 4; ++s)
            r.push_back(Value::ofInteger(s + 1));
        r.push_back(Value::null());
        return r;
    };
    // Jobs 18 and 19 share a StartDate and differ only by StartTime (1000 against 2000), while 17
    // has the earlier date, so newest first gives 19, 18, 17.
    t.rows = {row(17, "Cover", 738000, 36000000, "A12"), row(18, "Inlay", 738001, 1000, "B7"),
              row(19, "Back", 738001, 2000, "C3")};
    return t;
}

// One measurement row, in measTable's field order MK, FeldNr, BogenNr, meas, rif.
struct Meas {
    int mk, feld, bogen, meas, rif;
};

std::vector<Meas> measRows() {
    std::vector<Meas> rows;
    // Sheets interleave strips and fields as the press writes them; a few rows without target.
    for (int bogen = 1; bogen <= 3; ++bogen) {
        for (int mk = 0; mk < 2; ++mk) {
            for (int feld = 0; feld < 5; ++feld) {
                // 3 bogen × 2 mk × 5 feld give 30 rows; meas is 100 + bogen×10 + feld, so 111 up
                // to 134, and rif is 0 only at feld 3, which leaves 24 rows with rif>0.
                rows.push_back({mk, feld, bogen, 100 + bogen * 10 + feld, feld == 3 ? 0 : 150});
            }
        }
    }
    return rows;
}

// All five fields are Short of size 2, and rows keep the vector's order, which is the stored order
// the tests compare against.
TableDef measTable(const std::vector<Meas>& rows) {
    TableDef t;
    for (const char* n : {"MK", "FeldNr", "BogenNr", "meas", "rif"})
        t.fields.push_back(FieldInfo{n, FieldType::Short, 2, 0});
    for (const Meas& m : rows) {
        t.rows.push_back({Value::ofInteger(m.mk), Value::ofInteger(m.feld),
                          Value::ofInteger(m.bogen), Value::ofInteger(m.meas),
                          Value::ofInteger(m.rif)});
    }
    return t;
}

class SqlTest : public ::testing::Test {
protected:
    // Placeholder files are written by tables.add before point(); passwords are cleared first so a
    // password from an earlier test cannot reach the loader.
    void SetUp() override {
        folder = tmp.path() + "/Meas/";
        QDir().mkpath(folder);
        tables.add(folder, "job.db", jobTable());
        tables.add(folder, "A12.DB", measTable(measRows()));
        tables.add(folder, "A13.DB", measTable({}));
        localsql::clearPasswords();
        localsql::registerPassword("tamblex");
        conn.point(folder);
    }
    // Kept tables are dropped after each test so the next test's load count starts from a fresh
    // cache.
    void TearDown() override { localsql::clearKeptTables(); }

    // Reads every column of every row through integer(), so text or null values come back as
    // whatever integer() gives for them.
    std::vector<std::vector<std::int64_t>> intRows(const std::string& sql) {
        localsql::Query q(conn, sql);
        std::vector<std::vector<std::int64_t>> out;
        while (q.next()) {
            std::vector<std::int64_t> r;
            for (std::size_t c = 0; c < q.columnCount(); ++c)
                r.push_back(q.integer(c));
            out.push_back(r);
        }
        return out;
    }

    // Rows are drained because an error may surface only while stepping; "<no error>" keeps a
    // query that succeeds apart from one whose message is empty.
    std::string errorOf(const std::string& sql) {
        try {
            localsql::Query q(conn, sql);
            while (q.next()) {
            }
        } catch (const ostrel::Error& e) {
            return e.what();
        }
        return "<no error>";
    }

    QTemporaryDir tmp;
    QString folder;
    MemTables tables;
    // The name dbMeas is what the error messages below quote as the connection.
    localsql::Connection conn{"dbMeas"};
};

TEST_F(SqlTest, JobListQueryRunsAsWrittenNewestFirst) {
    localsql::Query q(conn, kJobListQuery);
    // columns() is available before the first next(); index 2 carries the stored Date type.
    ASSERT_EQ(q.columnCount(), 29u);
    EXPECT_EQ(q.columns()[7].name, "FieldCount1");  // the stored spelling
    EXPECT_EQ(q.columns()[2].fieldType, FieldType::Date);
    std::vector<std::int64_t> nrs;
    while (q.next()) {
        nrs.push_back(q.integer(0));
        EXPECT_EQ(q.value(2).kind, ValueKind::Date);
        EXPECT_EQ(q.value(11).kind, ValueKind::Text);
        // The memo text arrives byte for byte, newlines included.
        EXPECT_EQ(q.value(11).bytes, "1\n2\n-1");
    }
    EXPECT_EQ(nrs, (std::vector<std::int64_t>{19, 18, 17}));
    // The loader was handed exactly the password registered in SetUp.
    EXPECT_EQ(tables.lastPasswords, std::vector<std::string>{"tamblex"});
}

TEST_F(SqlTest, JobRowByNrWithColumnsInAnyCase) {
    localsql::Query q(conn, "SELECT * FROM Job WHERE Nr=17");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(q.columnIndex("Job")), "Cover");
    // columnIndex ignores letter case, so both spellings name the same column; CMYK is null in
    // every job row.
    EXPECT_EQ(q.integer(q.columnIndex("Fieldcount1")), 12);
    EXPECT_EQ(q.integer(q.columnIndex("FieldCount1")), 12);
    EXPECT_TRUE(q.isNull(q.columnIndex("cmyk")));
    EXPECT_EQ(q.value(q.columnIndex("StartTime")).kind, ValueKind::Time);
    EXPECT_FALSE(q.next());

    // Keywords, the table name JOB and the column names match in any letter case.
    EXPECT_EQ(intRows("select fieldcount1, FIELDCOUNT2 from JOB where nr=18"),
              (std::vector<std::vector<std::int64_t>>{{12, 12}}));
    EXPECT_TRUE(intRows("SELECT Nr FROM Job WHERE Nr=99").empty());
}

TEST_F(SqlTest, MeasurementQueriesKeepStoredOrder) {
    // Among the cases, 'a12' finds A12.DB; MK=1, feldNr=3, rif>0 is empty because feld 3 always
    // has rif 0; MK='1' and feldNr=1.0 match like 1; MK=0.5 matches nothing, and MK=NULL matches
    // nothing since a comparison with NULL is never true.
    struct Case {
        const char* sql;
        std::function<bool(const Meas&)> keep;
    } cases[] = {
        {"select * from 'A12' where MK=0 and feldNr=4",
         [](const Meas& m) { return m.mk == 0 && m.feld == 4; }},
        {"select * from 'a12' where feldnr=2 and mk=1",
         [](const Meas& m) { return m.mk == 1 && m.feld == 2; }},
        {"select * from 'A12' where rif>0", [](const Meas& m) { return m.rif > 0; }},
        {"select * from 'A12' where MK=1 and feldNr=3 and rif>0",
         [](const Meas&) { return false; }},
        {"select * from 'A12' where MK='1' and feldNr=1.0",
         [](const Meas& m) { return m.mk == 1 && m.feld == 1; }},
        {"select * from 'A12' where MK=0.5", [](const Meas&) { return false; }},
        {"select * from 'A12' where MK=NULL", [](const Meas&) { return false; }},
        {"select * from 'A12'", [](const Meas&) { return true; }},
    };
    // keep is the same filter written in C++; expected rows are taken from measRows in order, so
    // results must come out in stored order rather than sorted by key.
    for (const Case& c : cases) {
        std::vector<std::vector<std::int64_t>> expected;
        for (const Meas& m : measRows()) {
            if (c.keep(m))
                expected.push_back({m.mk, m.feld, m.bogen, m.meas, m.rif});
        }
        EXPECT_EQ(intRows(c.sql), expected) << c.sql;
    }
}

TEST_F(SqlTest, MinMaxAndTheEmptyTable) {
    // Over all 30 rows BogenNr runs from 1 to 3.
    EXPECT_EQ(intRows("select Min(BogenNr),Max(BogenNr) from 'A12'"),
              (std::vector<std::vector<std::int64_t>>{{1, 3}}));
    {
        localsql::Query q(conn, "select Min(BogenNr),Max(BogenNr) from 'A12'");
        // A computed column takes its written text as its name and has no field type.
        EXPECT_EQ(q.columns()[0].name, "Min(BogenNr)");
        EXPECT_FALSE(q.columns()[0].hasFieldType);
    }
    // max(meas) is 134 at bogen 3, feld 4, and min(rif) is 0 from the feld 3 rows; the extra
    // spaces and the trailing semicolon are accepted.
    EXPECT_EQ(intRows("SELECT max(meas), MIN( rif ) , max(MK) FROM a12;"),
              (std::vector<std::vector<std::int64_t>>{{134, 0, 1}}));
    // Each bogen has rows with rif 150, so the filtered minimum is still 1, and plus 1 gives 2.
    EXPECT_EQ(intRows("select Min(BogenNr)+1,Max(BogenNr) from 'A12' where rif>0"),
              (std::vector<std::vector<std::int64_t>>{{2, 3}}));
    {
        localsql::Query q(conn, "select Min(Job), max(StartDate) from Job");
        ASSERT_TRUE(q.next());
        // Min over text compares the job names, and "Back" sorts before "Cover" and "Inlay".
        EXPECT_EQ(q.text(0), "Back");
        EXPECT_EQ(q.integer(1), 738001);
        EXPECT_FALSE(q.next());
    }
    // A13 has fields but no rows, so plain and filtered selects both return nothing.
    EXPECT_TRUE(intRows("select * from 'A13'").empty());
    EXPECT_TRUE(intRows("select * from 'A13' where MK=0 and feldNr=4").empty());
    // Aggregates over no rows still give one row, its values null, as SQL requires.
    localsql::Query q(conn, "select Min(BogenNr),Max(BogenNr) from 'A13'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).kind, ValueKind::Null);
    EXPECT_TRUE(q.isNull(1));
}

TEST_F(SqlTest, ErrorsNameTheTableAndFile) {
    // f ends in '/', since folder was built with one, so file names in the messages follow it
    // directly.
    const std::string f = folder.toStdString();
    // The messages name table and file where the table is known and the connection otherwise;
    // names holding '/' or '..' are refused before any file is sought, and only single reading
    // statements run.
    struct Case {
        std::string sql;
        std::string error;
    } cases[] = {
        {"select * from 'A99'",
         "Table \"A99\" not found: there is no file A99.DB in " + f + " (connection dbMeas)"},
        {"select Farbe from 'A12'", "no such column: Farbe (table \"A12\", file " + f + "A12.DB)"},
        {"select * from 'A12' where MK=0 and Farbe=4",
         "no such column: Farbe (table \"A12\", file " + f + "A12.DB)"},
        {"selec * from Job", "near \"selec\": syntax error (connection dbMeas)"},
        {"select * from '../Meas/A12'",
         "\"../Meas/A12\" cannot name a table: it holds a path separator, \"..\" or a control "
         "character (connection dbMeas)"},
        {"select * from 'x/y'",
         "\"x/y\" cannot name a table: it holds a path separator, \"..\" or a control character "
         "(connection dbMeas)"},
        {"delete from Job", "table Job may not be modified (table \"Job\", file " + f + "job.db)"},
        {"create table t(a)",
         "Only queries that read can be run (connection dbMeas): create table t(a)"},
        {"attach 'x.db' as x",
         "Only queries that read can be run (connection dbMeas): attach 'x.db' as x"},
        {"select * from Job; select * from Job",
         "Only one statement can be run at a time (connection dbMeas)"},
        {"", "The query is empty (connection dbMeas)"},
        {"select * from ostrel_table('/etc/passwd')",
         "tables of connection dbMeas are declared by the connection itself (connection dbMeas)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.sql), c.error) << c.sql;

    // BAD.DB exists on disk but has no definition, so the loader throws, and its message reaches
    // the caller unchanged, with no connection suffix.
    tables.add(folder, "BAD.DB", {});
    tables.defs.erase("BAD.DB");
    EXPECT_EQ(errorOf("select * from 'BAD'"), "Table file " + f + "BAD.DB is not a table");
}

TEST_F(SqlTest, ApostropheInCodeStaysATableName) {
    // The code holds an apostrophe and SQL words; quoted by quotedName inside the literal, all of
    // it stays one table name, as the not-found message shows.
    const std::string code = "A' union select * from 'A12";
    EXPECT_EQ(errorOf("select * from '" + localsql::quotedName(code) + "'"),
              "Table \"" + code + "\" not found: there is no file " + code + ".DB in " +
                  folder.toStdString() + " (connection dbMeas)");
    // A real table whose name holds an apostrophe is found and filtered the same way.
    tables.add(folder, "O'Neil.DB", measTable({{0, 4, 9, 120, 150}}));
    EXPECT_EQ(
        intRows("select * from '" + localsql::quotedName("O'Neil") + "' where MK=0 and feldNr=4"),
        (std::vector<std::vector<std::int64_t>>{{0, 4, 9, 120, 150}}));
}

TEST_F(SqlTest, FolderNameWithQuotesCommasAndParenthesesReachesTheTable) {
    // Each folder name holds characters that mean something in SQL or in a list; re-pointing to it
    // must still reach Z1.DB, and the whole path must appear in the error.
    for (const char* name : {"it's (a), test \u00fc", "a')b", "'', \"x\" ; --", "(,"}) {
        const QString other = tmp.path() + "/" + QString::fromUtf8(name) + "/";
        ASSERT_TRUE(QDir().mkpath(other)) << name;
        tables.add(other, "Z1.DB", measTable({{3, 3, 3, 3, 3}}));
        conn.point(other);
        // 'z1' here and the bare z1 below both find the file Z1.DB.
        EXPECT_EQ(intRows("select MK from 'z1' where feldNr=3"),
                  (std::vector<std::vector<std::int64_t>>{{3}}))
            << name;
        EXPECT_EQ(errorOf("select Farbe from z1"),
                  "no such column: Farbe (table \"z1\", file " + other.toStdString() + "Z1.DB)")
            << name;
    }
}

TEST_F(SqlTest, RePointingClosesOpenQueries) {
    localsql::Query a(conn, "select * from 'A12'");
    localsql::Query b(conn, "SELECT * FROM Job WHERE Nr=17");
    ASSERT_TRUE(a.next());
    // Both queries count as open, whether or not next() has been called on them.
    EXPECT_EQ(conn.openQueries(), 2u);

    const QString other = tmp.path() + "/Other/";
    QDir().mkpath(other);
    tables.add(other, "Z1.DB", measTable({{3, 3, 3, 3, 3}}));
    // point() closes each open query of the connection; after it, reading from either one throws.
    conn.point(other);
    EXPECT_EQ(conn.openQueries(), 0u);
    EXPECT_FALSE(a.isOpen());
    EXPECT_THROW(a.next(), ostrel::Error);
    EXPECT_THROW(b.value(0), ostrel::Error);

    // The new folder's table is found and the old folder's A12 no longer is.
    EXPECT_EQ(intRows("select MK from 'z1'"), (std::vector<std::vector<std::int64_t>>{{3}}));
    EXPECT_NE(errorOf("select * from 'A12'").find("Table \"A12\" not found"), std::string::npos);

    // A query may outlive its connection object.
    auto gone = std::make_unique<localsql::Connection>("dbJob");
    gone->point(folder);
    localsql::Query orphan(*gone, "SELECT Nr FROM Job");
    // Destroying the connection leaves the query closed, and next() on it throws.
    gone.reset();
    EXPECT_FALSE(orphan.isOpen());
    EXPECT_THROW(orphan.next(), ostrel::Error);
}

TEST_F(SqlTest, TableFileIsReadOnceWhileUnchanged) {
    // Ten equality queries and one aggregate on A12 load the file once in all.
    const int before = tables.loads;
    for (int s = 0; s < 2; ++s) {
        for (int f = 0; f < 5; ++f) {
            intRows("select * from 'A12' where MK=" + std::to_string(s) +
                    " and feldNr=" + std::to_string(f));
        }
    }
    intRows("select Min(BogenNr),Max(BogenNr) from 'A12'");
    EXPECT_EQ(tables.loads, before + 1);

    // The definition changes while the file gets only a new modification time; the next query must
    // see the new row at the cost of exactly one more load.
    tables.defs["A12.DB"] = measTable({{0, 4, 1, 1, 1}});
    QFile file(folder + "A12.DB");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::fromSecsSinceEpoch(1'600'000'000),
                     QFileDevice::FileModificationTime);
    file.close();
    EXPECT_EQ(intRows("select * from 'A12' where MK=0 and feldNr=4"),
              (std::vector<std::vector<std::int64_t>>{{0, 4, 1, 1, 1}}));
    EXPECT_EQ(tables.loads, before + 2);
}

}  // namespace

// The equality index gives each key's rows in stored order whether the keys lie in a small
// box (strip and field numbers) or far apart, and leaves out rows with a null in a column.
TEST(KeptTableIndex, RowsOfEachKeyInStoredOrder) {
    using paradox::FieldType;
    using paradox::Value;
    // Rows hold nulls in each column and Nr values far apart; with columns {0,1} and key {0,5}
    // only rows 0 and 5 match, since row 2 has a null FeldNr and row 9 has MK 3.
    const Value n = Value::null();
    auto v = [](std::int64_t i) { return Value::ofInteger(i); };
    const std::vector<std::vector<Value>> rows = {
        {v(0), v(5), v(-3)}, {v(1), v(5), v(7)},      {v(0), n, v(1000000)}, {n, v(6), v(-3)},
        {v(1), v(6), v(7)},  {v(0), v(5), v(-3)},     {v(3), v(5), n},       {v(1), v(6), v(7)},
        {v(0), v(6), v(-3)}, {v(3), v(5), v(1000000)}};
    const auto table = std::make_shared<testing_tables::MemTable>(
        "t.db",
        std::vector<paradox::FieldInfo>{{"MK", FieldType::Short, 2},
                                        {"FeldNr", FieldType::Short, 2},
                                        {"Nr", FieldType::Long, 4}},
        rows);
    const localsql::KeptTable kept(table);
    // A row matches when each indexed column is non-null and equals its key part; row numbers come
    // out ascending, which is stored order.
    auto brute = [&](const std::vector<std::size_t>& columns,
                     const std::vector<std::int64_t>& key) {
        std::vector<std::uint32_t> out;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            bool match = true;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const Value& value = rows[r][columns[k]];
                match = match && value.kind != paradox::ValueKind::Null && value.integer == key[k];
            }
            if (match)
                out.push_back(std::uint32_t(r));
        }
        return out;
    };
    // Indexes over one and two columns, including the wide Nr column alone and paired with MK.
    const std::vector<std::vector<std::size_t>> indexes = {{0, 1}, {2}, {0, 2}, {1}};
    for (const auto& columns : indexes) {
        for (std::int64_t a : {-3, 0, 1, 2, 3, 5, 6, 7, 1000000}) {
            for (std::int64_t b : {-3, 0, 5, 6, 7, 1000000}) {
                std::vector<std::int64_t> key = {a, b};
                // The key is cut to the number of indexed columns, so a single-column index uses
                // only a.
                key.resize(columns.size());
                const auto got = kept.rowsWhere(columns, key);
                // got is copied into a vector so its order, not just its contents, is compared
                // with the brute force.
                EXPECT_EQ(std::vector<std::uint32_t>(got.begin(), got.end()), brute(columns, key))
                    << "columns " << columns.front() << " key " << a << " " << b;
            }
        }
    }
}
