// The binding over table files written by the project's own writer.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "demo/demo_installation.h"
#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "platform/paradox/table.h"

namespace {

class RealTableTest : public ::testing::Test {
protected:
    // Kept tables and passwords are cleared on both sides of each test so none carries over; the
    // password check is turned on for every test here.
    void SetUp() override {
        folder = tmp.path() + "/Meas/";
        QDir().mkpath(folder);
        localsql::clearKeptTables();
        localsql::clearPasswords();
        localsql::setPasswordCheck(true);
    }
    void TearDown() override {
        localsql::clearKeptTables();
        localsql::clearPasswords();
    }
    QTemporaryDir tmp;
    QString folder;
};

// Expected rows come from reading the same file with paradox::readTable and filtering columns 0
// and 1 by hand, so the query must return the decoded rows, each column read as an integer, in
// file order.
TEST_F(RealTableTest, TrendQueryMatchesTheDecodedRowsInOrder) {
    const std::string path = (folder + "b7.db").toStdString();
    demo::writeSampleMeasurementTable(path, 3, 5, 7, 99);
    auto table = paradox::readTable(path);
    localsql::Connection conn("dbMeas");
    conn.point(folder);
    for (int s = 0; s < 3; ++s) {
        // f takes 0, 2 and 4.
        for (int f = 0; f < 5; f += 2) {
            std::vector<std::vector<std::int64_t>> expected, got;
            for (std::size_t r = 0; r < table->rowCount(); ++r) {
                if (table->column(0).integer(r) != s || table->column(1).integer(r) != f)
                    continue;
                std::vector<std::int64_t> row;
                for (std::size_t c = 0; c < table->columnCount(); ++c)
                    row.push_back(table->column(c).integer(r));
                expected.push_back(row);
            }
            // 'B7' finds the lower-case file b7.db.
            localsql::Query q(conn, "select * from 'B7' where MK=" + std::to_string(s) +
                                        " and feldNr=" + std::to_string(f));
            while (q.next()) {
                std::vector<std::int64_t> row;
                for (std::size_t c = 0; c < q.columnCount(); ++c)
                    row.push_back(q.value(c).integer);
                got.push_back(row);
            }
            // Each pair of s and f yields seven rows from this file.
            ASSERT_EQ(got.size(), 7u);
            EXPECT_EQ(got, expected) << s << "/" << f;
        }
    }
}

TEST_F(RealTableTest, EncryptedTableNeedsTheRegisteredPassword) {
    paradox::WriteOptions options;
    options.password = "tamblex";
    // The table is written with a password; the Alpha field has size 20.
    paradox::TableWriter writer(
        (folder + "job.db").toStdString(),
        {{"Nr", paradox::FieldType::Long, 0}, {"Job", paradox::FieldType::Alpha, 20}}, options);
    writer.addRow({paradox::Value::ofInteger(17), paradox::Value::ofText("Cover")});
    writer.finish();

    localsql::Connection conn("dbJob");
    conn.point(folder);
    localsql::registerPassword("tamblex");
    {
        localsql::Query q(conn, "SELECT * FROM Job WHERE Nr=17");
        ASSERT_TRUE(q.next());
    }
    localsql::clearPasswords();
    localsql::registerPassword("wrong");
    // After each change of registered passwords the connection is pointed again before the next
    // query.
    conn.point(folder);
    std::string error;
    try {
        // With the wrong password the query's constructor itself throws, and the message names the
        // file job.db.
        localsql::Query q(conn, "SELECT * FROM Job WHERE Nr=17");
    } catch (const ostrel::Error& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("job.db"), std::string::npos) << error;

    localsql::clearPasswords();
    localsql::registerPassword("tamblex");
    conn.point(folder);
    localsql::Query q(conn, "SELECT * FROM Job WHERE Nr=17");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(1), "Cover");
}

}  // namespace

namespace {

// A table whose sort columns hold nulls, ties and negative numbers.
void writeSortTable(const std::string& path) {
    using paradox::FieldType;
    using paradox::Value;
    paradox::TableWriter writer(path, {{"Nr", FieldType::Long, 0},
                                       {"Day", FieldType::Date, 0},
                                       {"At", FieldType::Time, 0},
                                       {"Ratio", FieldType::Number, 0},
                                       {"Note", FieldType::Memo, 10}});
    // day 0 and at -1 stand for null, and ratioNull makes Ratio null whatever ratio holds.
    const struct {
        int nr;
        int day;  // 0 = null
        int at;   // -1 = null
        double ratio;
        bool ratioNull;
    } rows[] = {{1, 738001, 2000, 0.5, false}, {2, 0, 100, -3.0, false},
                {3, 738001, 1000, 2.0, true},  {4, 738000, -1, 7.25, false},
                {5, 738002, 500, -3.0, false}, {6, 738001, 2000, 0.0, false},
                {7, 0, -1, 1e9, false},        {8, 738000, 3000, -0.5, true}};
    for (const auto& r : rows) {
        // Each note is a memo over 200 bytes long, so the sort queries carry memo text along with
        // Nr.
        writer.addRow(
            {Value::ofInteger(r.nr), r.day ? Value::ofDate(r.day) : Value::null(),
             r.at >= 0 ? Value::ofTime(r.at) : Value::null(),
             r.ratioNull ? Value::null() : Value::ofReal(r.ratio),
             Value::ofText("note of row " + std::to_string(r.nr) + std::string(200, 'x'))});
    }
    writer.finish();
}

// Collects column 0 of every row as an integer.
std::vector<std::int64_t> numbers(localsql::Connection& conn, const std::string& sql) {
    localsql::Query q(conn, sql);
    std::vector<std::int64_t> out;
    while (q.next())
        out.push_back(q.integer(0));
    return out;
}

}  // namespace

TEST_F(RealTableTest, SortOnNumberColumnsMatchesSqlitesOwnSort) {
    writeSortTable((folder + "sorted.db").toStdString());
    localsql::Connection conn("dbJob");
    conn.point(folder);
    // The scan sorts plain column terms itself; "+column" is an expression, which SQLite
    // sorts on its own, so each pair must agree (Nr last makes every order total).
    const char* const orders[][2] = {
        {"Day DESC, At DESC, Nr", "+Day DESC, +At DESC, +Nr"},
        {"Day, At, Nr", "+Day, +At, +Nr"},
        {"Ratio, Nr", "+Ratio, +Nr"},
        {"Ratio DESC, Nr DESC", "+Ratio DESC, +Nr DESC"},
        {"At DESC, Day, Nr", "+At DESC, +Day, +Nr"},
    };
    for (const auto& o : orders) {
        const auto ours =
            numbers(conn, std::string("select Nr, Note from Sorted order by ") + o[0]);
        const auto sqlite =
            numbers(conn, std::string("select Nr, Note from Sorted order by ") + o[1]);
        // Both orders must return all 8 rows and agree element for element.
        ASSERT_EQ(ours.size(), 8u) << o[0];
        EXPECT_EQ(ours, sqlite) << o[0];
    }
    // Rows equal in every term keep their stored order; a sort after an equality keeps to
    // the matching rows.
    EXPECT_EQ(numbers(conn, "select Nr from Sorted order by Ratio"),
              (std::vector<std::int64_t>{3, 8, 2, 5, 6, 1, 4, 7}));
    // In the Ratio order above, the null ratios of rows 3 and 8 come first in stored order, rows 2
    // and 5 tie at -3.0, then come 6, 1, 4, 7; here rows 1, 3 and 6 have Day 738001, and 1 and 6
    // tie at At 2000, keeping stored order before 3 at 1000.
    EXPECT_EQ(numbers(conn, "select Nr from Sorted where Day=738001 order by At desc"),
              (std::vector<std::int64_t>{1, 6, 3}));
    // The equality keeps only row 4, so the sort has nothing to reorder.
    EXPECT_EQ(numbers(conn, "select Nr from Sorted where Nr=4 order by Day desc"),
              (std::vector<std::int64_t>{4}));
}

TEST_F(RealTableTest, MemoTextIsSharedWithTheDecodedTableAndOutlivesTheConnection) {
    writeSortTable((folder + "sorted.db").toStdString());
    // kept outlives the block: once set, its owner holds the bytes its view points at.
    localsql::Query::SharedBytes kept;
    {
        localsql::Connection conn("dbJob");
        conn.point(folder);
        localsql::Query q(conn, "select Note, Note || '!', Nr from Sorted where Nr=5");
        ASSERT_TRUE(q.next());
        // Column 0 is a stored memo, so its bytes come with an owner shared with the decoded
        // table.
        kept = q.sharedBytes(0);
        ASSERT_TRUE(kept.owner);
        EXPECT_EQ(std::string(kept.bytes), q.text(0));
        // A computed text and a number are SQLite's own values: nothing to share.
        EXPECT_FALSE(q.sharedBytes(1).owner);
        EXPECT_EQ(q.text(1), q.text(0) + "!");
        EXPECT_FALSE(q.sharedBytes(2).owner);
    }
    localsql::clearKeptTables();
    // The connection, its query and the cache are gone; the owner still holds the text.
    EXPECT_EQ(std::string(kept.bytes), "note of row 5" + std::string(200, 'x'));
}

// Text reaches SQLite whole: handed over as a C string where it holds no zero byte, by its
// length where it does.
TEST_F(RealTableTest, TextValuesReachSqliteWholeWithOrWithoutZeroBytes) {
    using paradox::FieldType;
    using paradox::Value;
    // 3 << 20 is 3145728 bytes, the length(Note) expected for row 1.
    const std::string memo(3 << 20, 'm');
    paradox::TableWriter writer(
        (folder + "notes.db").toStdString(),
        {{"Nr", FieldType::Long, 0}, {"Job", FieldType::Alpha, 10}, {"Note", FieldType::Memo, 10}});
    writer.addRow({Value::ofInteger(1), Value::ofText("Poster"), Value::ofText(memo)});
    // Row 2 has a null Job and a three-byte note with a zero byte in the middle.
    writer.addRow({Value::ofInteger(2), Value::null(), Value::ofText(std::string("a\0b", 3))});
    writer.addRow({Value::ofInteger(3), Value::ofText("x"), Value::null()});
    writer.finish();
    localsql::Connection conn("dbJob");
    conn.point(folder);
    localsql::Query q(conn,
                      "select Nr, Job, length(Job), length(Note), hex(Note), Note like 'm%m' "
                      "from Notes");
    std::vector<std::string> rows;
    // Only the first 8 hex digits, four bytes, of each hex(Note) are kept.
    while (q.next()) {
        rows.push_back(q.text(0) + "|" + q.text(1) + "|" + q.text(2) + "|" + q.text(3) + "|" +
                       q.text(4).substr(0, 8) + "|" + q.text(5));
    }
    // In row 2 length(Note) is 1 because SQLite's length stops at the first zero byte, while hex
    // shows all three bytes arrived; nulls read as empty text, and row 3's null note makes length,
    // hex and like all null.
    EXPECT_EQ(rows, (std::vector<std::string>{"1|Poster|6|3145728|6D6D6D6D|1", "2|||1|610062|0",
                                              "3|x|1|||"}));
}

// The range of a column over its non-null values, read a block at a time where the column
// holds no null: the lowest and highest value wherever they lie, past block edges too.
TEST_F(RealTableTest, RangeOfAColumnWithAndWithoutNulls) {
    using paradox::FieldType;
    using paradox::Value;
    struct Case {
        int rows;
        int nullEvery;  // 0: none
    };
    // With 3000 rows the range is -7 at row 1025 to 2000000000 at the last row; with 1024 rows row
    // 1025 never comes, so it is 0 to 2000000000; with a null every 7 rows, row 0 is null but rows
    // 1025 and 2999 are not; with 5 rows all null there is no range.
    for (const Case c : {Case{3000, 0}, Case{1024, 0}, Case{3000, 7}, Case{5, 1}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, null every " + std::to_string(c.nullEvery));
        const std::string path = (folder + "range.db").toStdString();
        // expected stays empty until a non-null value is written, then widens to cover each one.
        std::optional<localsql::KeptTable::Range> expected;
        {
            paradox::TableWriter writer(
                path, {{"Sheet", FieldType::Long, 0}, {"Short", FieldType::Short, 0}});
            for (int r = 0; r < c.rows; ++r) {
                // Highest near the end, lowest just past the first block.
                const std::int64_t v = r == c.rows - 1 ? 2000000000 : r == 1025 ? -7 : r * 3;
                if (c.nullEvery != 0 && r % c.nullEvery == 0) {
                    writer.addRow({Value::null(), Value::ofInteger(r % 100)});
                    continue;
                }
                writer.addRow({Value::ofInteger(v), Value::ofInteger(r % 100)});
                expected = expected ? localsql::KeptTable::Range{std::min(expected->min, v),
                                                                 std::max(expected->max, v)}
                                    : localsql::KeptTable::Range{v, v};
            }
            writer.finish();
        }
        // The table is read straight from the file into a KeptTable, not through a connection or
        // the cache.
        const localsql::KeptTable kept(paradox::readTable(path));
        // anyNull over all rows must be true exactly when some rows were written null.
        EXPECT_EQ(kept.table().column(0).anyNull(kept.table().rowCount()), c.nullEvery != 0);
        const auto range = kept.range(0);
        // An all-null column gives no range at all.
        ASSERT_EQ(range.has_value(), expected.has_value());
        if (range) {
            EXPECT_EQ(range->min, expected->min);
            EXPECT_EQ(range->max, expected->max);
        }
    }
}
