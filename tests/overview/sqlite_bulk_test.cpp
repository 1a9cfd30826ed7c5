// Rows and index entries written straight into a database's pages read back through SQLite
// as inserted rows: the integrity check passes (tree shape, page use, every index entry
// matching its row) and every value and the index order come back, for trees of one page
// and of several levels, values that overflow their page, and the smallest and largest
// page sizes.

#include "overview/sqlite_bulk.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "overview/sqlite_file.h"

namespace {

using overview::bulk::Value;

struct Row {
    std::int64_t a = 0;  // NULL when aNull
    bool aNull = false;
    std::string b;
    double c = 0;
    std::string d;
};

// Rows with small and large integers, NULLs, texts of every length up to several pages,
// reals and blobs.
std::vector<Row> makeRows(std::size_t n, std::size_t longEvery) {
    std::vector<Row> rows(n);
    for (std::size_t i = 0; i < n; ++i) {
        Row& r = rows[i];
        const std::int64_t spread[] = {0,
                                       1,
                                       -1,
                                       127,
                                       -129,
                                       40000,
                                       -9000000,
                                       3000000000LL,
                                       -200000000000000LL,
                                       std::numeric_limits<std::int64_t>::min()};
        r.a = spread[i % 10] + std::int64_t(i / 10 % 3);
        r.aNull = i % 17 == 5;
        r.b = "text " + std::to_string(i % 23);
        if (longEvery != 0 && i % longEvery == 1) {
            r.b += std::string(300 + i * 97 % 70000, char('a' + i % 26));
        }
        r.c = double(i) / 7.0 - 3.5;
        r.d = std::string(i % 5, char(i % 256));
    }
    return rows;
}

std::vector<std::uint8_t> recordOf(const Row& r) {
    std::vector<std::uint8_t> out;
    const Value values[] = {r.aNull ? Value::null() : Value::ofInteger(r.a), Value::ofText(r.b),
                            Value::ofReal(r.c), Value::ofBlob(r.d)};
    overview::bulk::appendRecord(values, out);
    return out;
}

std::int64_t rootOf(overview::SqliteFile& db, const std::string& name) {
    return db.integer("SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'").value();
}

// Writes rows into table t and their (a, b) entries into index t_ab of a new database, then
// checks it through SQLite.
void checkRoundTrip(int pageSize, std::size_t n, std::size_t longEvery) {
    SCOPED_TRACE("page size " + std::to_string(pageSize) + ", " + std::to_string(n) + " rows");
    QTemporaryDir dir;
    const QString path = dir.filePath("bulk.sqlite");
    std::int64_t tableRoot = 0;
    std::int64_t indexRoot = 0;
    {
        overview::SqliteFile db(path, true);
        db.exec("PRAGMA page_size = " + std::to_string(pageSize) +
                "; CREATE TABLE t(a INTEGER, b TEXT, c REAL, d BLOB); "
                "CREATE INDEX t_ab ON t(a, b); CREATE TABLE other(x); "
                "INSERT INTO other VALUES (42);");
        tableRoot = rootOf(db, "t");
        indexRoot = rootOf(db, "t_ab");
    }
    const std::vector<Row> rows = makeRows(n, longEvery);
    {
        overview::bulk::PageFile file(path.toStdString());
        overview::bulk::TableTreeBuilder table(file, std::uint32_t(tableRoot));
        for (std::size_t i = 0; i < n; ++i) {
            table.add(std::int64_t(i) + 1, recordOf(rows[i]));
        }
        table.finish();
        // Index order: NULL first, then by a, then b, then rowid.
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            const Row& p = rows[x];
            const Row& q = rows[y];
            return std::make_tuple(!p.aNull, p.aNull ? 0 : p.a, p.b) <
                   std::make_tuple(!q.aNull, q.aNull ? 0 : q.a, q.b);
        });
        overview::bulk::IndexTreeBuilder index(file, std::uint32_t(indexRoot), n);
        std::vector<std::uint8_t> key;
        for (const std::size_t i : order) {
            const Row& r = rows[i];
            const Value values[] = {r.aNull ? Value::null() : Value::ofInteger(r.a),
                                    Value::ofText(r.b), Value::ofInteger(std::int64_t(i) + 1)};
            key.clear();
            overview::bulk::appendRecord(values, key);
            index.add(key);
        }
        index.finish();
        file.finish();
    }

    overview::SqliteFile db(path, false);
    {
        overview::Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), "ok");
    }
    // Every row as written, in rowid order.
    overview::Statement all(db,
                            "SELECT rowid, a, b, c, length(d), typeof(d) FROM t ORDER BY rowid");
    std::size_t seen = 0;
    while (all.step()) {
        ASSERT_LT(seen, n);
        const Row& r = rows[seen];
        EXPECT_EQ(all.integer(0), std::int64_t(seen) + 1);
        EXPECT_EQ(all.isNull(1), r.aNull);
        if (!r.aNull) {
            EXPECT_EQ(all.integer(1), r.a);
        }
        EXPECT_EQ(all.text(2).toStdString(), r.b);
        EXPECT_DOUBLE_EQ(all.real(3), r.c);
        EXPECT_EQ(all.integer(4), std::int64_t(r.d.size()));
        EXPECT_EQ(all.text(5), "blob");
        ++seen;
    }
    EXPECT_EQ(seen, n);
    // A lookup through the index finds each row of one value of a.
    const std::int64_t wanted = rows.empty() ? 0 : rows[n / 2].a;
    const auto expected = std::count_if(rows.begin(), rows.end(),
                                        [&](const Row& r) { return !r.aNull && r.a == wanted; });
    EXPECT_EQ(
        db.integer("SELECT count(*) FROM t INDEXED BY t_ab WHERE a = " + std::to_string(wanted))
            .value(),
        expected);
    // The rest of the database is untouched, and SQLite can go on writing to it.
    EXPECT_EQ(db.integer("SELECT x FROM other").value(), 42);
    db.exec("INSERT INTO t(a, b) VALUES (7, 'after'); CREATE INDEX t_c ON t(c);");
    overview::Statement again(db, "PRAGMA integrity_check");
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.text(0), "ok");
}

TEST(SqliteBulk, TreesOfEveryHeightReadBackAsInserted) {
    const struct {
        int pageSize;
        std::size_t rows;
        std::size_t longEvery;  // every so many rows a text that overflows its page
    } cases[] = {
        {4096, 0, 0},       // no rows: the roots stay as SQLite made them
        {4096, 1, 0},       // one row
        {4096, 40, 0},      // one leaf each
        {512, 3000, 0},     // several levels of small pages
        {512, 1500, 7},     // texts over several overflow pages, in rows and in index keys
        {65536, 20000, 0},  // the largest page, whose empty content area is written as 0
        {16384, 9000, 97},
    };
    for (const auto& c : cases) {
        checkRoundTrip(c.pageSize, c.rows, c.longEvery);
    }
    // Every count of rows up to a few leaves of the smallest page: the last index entry
    // comes at every place of its leaf, also where it no longer fits.
    for (std::size_t rows = 2; rows <= 90; ++rows) {
        checkRoundTrip(512, rows, 0);
    }
}

TEST(SqliteBulk, IndexBuilderRefusesAnotherCountThanAnnounced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("count.sqlite");
    std::int64_t root = 0;
    {
        overview::SqliteFile db(path, true);
        db.exec("CREATE TABLE t(a); CREATE INDEX t_a ON t(a);");
        root = rootOf(db, "t_a");
    }
    overview::bulk::PageFile file(path.toStdString());
    std::vector<std::uint8_t> key;
    const Value values[] = {Value::ofInteger(1), Value::ofInteger(1)};
    overview::bulk::appendRecord(values, key);
    overview::bulk::IndexTreeBuilder index(file, std::uint32_t(root), 2);
    index.add(key);
    EXPECT_ANY_THROW(index.finish());
}

}  // namespace
