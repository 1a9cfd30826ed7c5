/*
 * Checks how the job data module sets up its connections. There is only ever one module instance,
 * its two connections point at the Data and Meas sub-folders of the job data path, and a machine
 * connection points at a machine's Data folder. Each test resets the program state before and
 * after it runs, and builds a work tree in a temporary folder with one in-memory table per
 * sub-folder. Queries against those tables show which folder a connection reaches, and whether
 * re-pointing closes queries that were already open.
 */
#include "jobdata/data_module.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "jobdata/program_state.h"
#include "platform/core/error.h"
#include "platform/localsql/mem_table.h"
#include "settings/viewer_state.h"

using paradox::FieldInfo;
using paradox::FieldType;
using paradox::Value;

namespace {

// A table with one four-byte Long column and one row holding v; reading it back shows which folder
// a connection reached.
testing_tables::TableDef oneColumn(const char* name, std::int64_t v) {
    return {{FieldInfo{name, FieldType::Long, 4, 0}}, {{Value::ofInteger(v)}}};
}

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        // The path ends in a separator, so appending "Data" or "Meas" names a sub-folder, and the
        // expected connection folders add a further "/".
        work = tmp.path() + "/Temp/1/";
        QDir().mkpath(work + "Data");
        QDir().mkpath(work + "Meas");
        tables.add(work + "Data/", "JOB.DB", oneColumn("Nr", 17));
        tables.add(work + "Meas/", "A12.DB", oneColumn("MK", 3));
    }
    void TearDown() override { resetProgramState(); }
    QTemporaryDir tmp;
    QString work;
    testing_tables::MemTables tables;
};

TEST_F(DataModuleTest, DataModuleCreateFollowsJobDataPathAndClosesViewQueries) {
    // The call hands back the global datMod, and a second call returns that same instance rather
    // than making a new one.
    TdatMod* dm = CreateDataModule();
    ASSERT_EQ(dm, datMod);
    EXPECT_EQ(CreateDataModule(), dm);

    viewerState().JobDataPath = work;
    dm->DataModuleCreate();
    EXPECT_EQ(dm->Folder, work);
    EXPECT_EQ(dm->dbMeas.folder(), work + "Meas/");
    EXPECT_EQ(dm->dbJob.folder(), work + "Data/");
    // Re-pointing leaves exactly one registered password, not one more per call.
    EXPECT_EQ(localsql::registeredPasswords(), std::vector<std::string>{"tamblex"});

    localsql::Query job(dm->dbJob, "SELECT * FROM Job WHERE Nr=17");
    localsql::Query meas(dm->dbMeas, "select * from 'A12'");
    ASSERT_TRUE(job.next());
    ASSERT_TRUE(meas.next());
    EXPECT_EQ(meas.integer(0), 3);

    // Calling again with the same path still closes every query opened through the old
    // connections, and a closed query then throws on next().
    dm->DataModuleCreate();  // another view re-points before its queries
    EXPECT_FALSE(job.isOpen());
    EXPECT_FALSE(meas.isOpen());
    EXPECT_THROW(meas.next(), ostrel::Error);
    EXPECT_EQ(localsql::registeredPasswords(), std::vector<std::string>{"tamblex"});

    viewerState().JobDataPath.clear();
    // With the job data path cleared, the connections fall back to the bare relative sub-folders.
    dm->DataModuleCreate();
    EXPECT_EQ(dm->dbMeas.folder(), "Meas/");
    EXPECT_EQ(dm->dbJob.folder(), "Data/");
}

TEST_F(DataModuleTest, ConnectMachineDataPointsDbMachAndRestoresTheCursor) {
    localsql::Connection dbMach("dbMach");
    // A password registered beforehand is replaced, so only one remains after connecting.
    localsql::registerPassword("stale");
    ConnectMachineData(dbMach, work);
    EXPECT_EQ(viewerState().MachineTempPath, work);
    EXPECT_EQ(dbMach.folder(), work + "Data/");
    EXPECT_EQ(localsql::registeredPasswords(), std::vector<std::string>{"tamblex"});
    // A null override cursor shows that the wait cursor was taken down again after connecting.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    localsql::Query list(dbMach, "SELECT Nr FROM Job ORDER BY Nr DESC");
    ASSERT_TRUE(list.next());
    EXPECT_EQ(list.integer(0), 17);

    // Connecting to a second machine folder closes the query opened on the first and records the
    // new temp path.
    ConnectMachineData(dbMach, tmp.path() + "/Temp/2/");
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(viewerState().MachineTempPath, tmp.path() + "/Temp/2/");
}

}  // namespace
