// The binding over table files written by the project's own writer.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "platform/paradox/table.h"

namespace {

class RealTableTest : public ::testing::Test {
protected:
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

TEST_F(RealTableTest, TrendQueryMatchesTheDecodedRowsInOrder) {
    const std::string path = (folder + "b7.db").toStdString();
    paradox::writeSampleMeasurementTable(path, 3, 5, 7, 99);
    auto table = paradox::readTable(path);
    localsql::Connection conn("dbMeas");
    conn.point(folder);
    for (int s = 0; s < 3; ++s) {
        for (int f = 0; f < 5; f += 2) {
            std::vector<std::vector<std::int64_t>> expected, got;
            for (std::size_t r = 0; r < table->rowCount(); ++r) {
                if (table->column(0).integer(r) != s || table->column(1).integer(r) != f) continue;
                std::vector<std::int64_t> row;
                for (std::size_t c = 0; c < table->columnCount(); ++c) row.push_back(table->column(c).integer(r));
                expected.push_back(row);
            }
            localsql::Query q(conn, "select * from 'B7' where MK=" + std::to_string(s) + " and feldNr=" + std::to_string(f));
            while (q.next()) {
                std::vector<std::int64_t> row;
                for (std::size_t c = 0; c < q.columnCount(); ++c) row.push_back(q.value(c).integer);
                got.push_back(row);
            }
            ASSERT_EQ(got.size(), 7u);
            EXPECT_EQ(got, expected) << s << "/" << f;
        }
    }
}

TEST_F(RealTableTest, EncryptedTableNeedsTheRegisteredPassword) {
    paradox::WriteOptions options;
    options.password = "tamblex";
    paradox::TableWriter writer((folder + "job.db").toStdString(),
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
    conn.point(folder);
    std::string error;
    try {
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
