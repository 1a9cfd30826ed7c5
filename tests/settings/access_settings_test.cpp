/*
 * Tests AccessSettings, which moves viewer settings between the shared viewerState and
 * OstrelViewer.ini by operation code. kReadSettings fills the state from the file, and the write
 * codes store the machine list, language, window arrangement, unit or selection. Every test resets
 * the state and points the program folder override at a temporary folder, so the file lands there.
 * Cases cover defaults, machine key pairing, what each write changes, a read-only installation and
 * refused writes.
 */
#include "settings/access_settings.h"

#include "platform/core/error.h"
#include "settings/viewer_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "support/file_bytes.h"

namespace {

class AccessSettingsTest : public ::testing::Test {
protected:
    // viewerState is shared by all tests, so it is reset before and after each one.
    void SetUp() override { restart(); }
    void TearDown() override { resetViewerState(); }
    // A fresh state that keeps the settings file in the test's folder.
    void restart() {
        resetViewerState();
        viewerState().ProgramFolderOverride = m_dir.path();
    }
    void writeFile(const QByteArray& bytes) const {
        ASSERT_TRUE(writeFileBytes(settingsFilePath(), bytes));
    }
    QByteArray fileBytes() const { return readFileBytes(settingsFilePath()); }
    QTemporaryDir m_dir;
};

TEST_F(AccessSettingsTest, SettingsFileSitsInTheDataFolder) {
    // With the override set the file sits directly in it; without it the folder comes from
    // ExeName's directory and ends in a slash.
    EXPECT_EQ(settingsFilePath(), m_dir.path() + "/OstrelViewer.ini");
    viewerState().ProgramFolderOverride.clear();
    viewerState().ExeName = m_dir.filePath("ostrel-viewer");
    EXPECT_EQ(programDataFolder(), m_dir.path() + "/");
}

TEST_F(AccessSettingsTest, NoFileGivesDefaultsAndCreatesNothing) {
    // A read with no file clears lists left in memory and sets the defaults checked below.
    viewerState().MachineNames = {"stale"};
    AccessSettings(kReadSettings);
    const ViewerState& s = viewerState();
    EXPECT_EQ(s.LanguageNr, 1);
    EXPECT_EQ(s.WindowsSetting, 1);
    EXPECT_EQ(s.UnitLength, 0);
    EXPECT_EQ(s.SelectedMachine, -1);
    EXPECT_EQ(s.SelectedJobNr, -1);
    EXPECT_TRUE(s.MachineNames.isEmpty());
    EXPECT_TRUE(s.MachinePaths.isEmpty());
    EXPECT_FALSE(QFile::exists(settingsFilePath()));
}

TEST_F(AccessSettingsTest, ReadsEveryValue) {
    writeFile(
        "[Machine]\r\nNAME1=Press "
        "1\r\nPATH1=D:\\Press1\\\r\n[Selected]\r\nMachine=0\r\nNrJob=17\r\n"
        "[Language]\r\nSET=2\r\n[Settings]\r\nWindows=3\r\nUnit=1\r\n");
    AccessSettings(kReadSettings);
    const ViewerState& s = viewerState();
    EXPECT_EQ(s.MachineNames, QStringList{"Press 1"});
    EXPECT_EQ(s.MachinePaths, QStringList{"D:\\Press1\\"});
    EXPECT_EQ(s.LanguageNr, 2);
    EXPECT_EQ(s.WindowsSetting, 3);
    EXPECT_EQ(s.UnitLength, 1);
    EXPECT_EQ(s.SelectedMachine, 0);
    EXPECT_EQ(s.SelectedJobNr, 17);
}

TEST_F(AccessSettingsTest, MachineKeysGoByPrefixAndPosition) {
    struct Row {
        const char* name;
        QByteArray section;
        QStringList names;
        QStringList paths;
    };
    // Names and paths pair by order of appearance, not by the digit, so PATH2 before PATH1 yields
    // p2 first; any key starting with NAME or PATH in any case counts, while ID1 and NAM do not.
    const Row rows[] = {
        {"pairs by position", "NAME1=a\nNAME2=b\nPATH2=p2\nPATH1=p1\n", {"a", "b"}, {"p2", "p1"}},
        {"lower case and longer prefixes",
         "name1=a\npath1=p\nNAMES=n\nPATHWAY=w\nID1=x\nNAM=y\n",
         {"a", "n"},
         {"p", "w"}},
        {"only the first equals sign separates", "NAME1=A=B\nPATH1==x\n", {"A=B"}, {"=x"}},
        {"empty value counts", "NAME1=\nPATH1=\n", {""}, {""}},
    };
    for (const Row& r : rows) {
        writeFile("[Machine]\n" + r.section);
        AccessSettings(kReadSettings);
        EXPECT_EQ(viewerState().MachineNames, r.names) << r.name;
        EXPECT_EQ(viewerState().MachinePaths, r.paths) << r.name;
    }
}

TEST_F(AccessSettingsTest, ValueThatIsNoDecimalIntegerFallsBackToDefault) {
    // two, 0x2, an empty value and 1.5 are no decimal integers and keep their defaults, while -8
    // is one, sign included.
    writeFile(
        "[Language]\nSET=two\n[Settings]\nWindows=0x2\nUnit=\n[Selected]\nMachine=1.5\nNrJob=-8\n");
    AccessSettings(kReadSettings);
    const ViewerState& s = viewerState();
    EXPECT_EQ(s.LanguageNr, 1);
    EXPECT_EQ(s.WindowsSetting, 1);
    EXPECT_EQ(s.UnitLength, 0);
    EXPECT_EQ(s.SelectedMachine, -1);
    EXPECT_EQ(s.SelectedJobNr, -8);
}

TEST_F(AccessSettingsTest, OperationsAboveFiveRead) {
    writeFile("[Language]\nSET=4\n");
    // Code 9, above five, reads the file as kReadSettings does.
    AccessSettings(9);
    EXPECT_EQ(viewerState().LanguageNr, 4);
}

TEST_F(AccessSettingsTest, WritingMachinesReplacesTheWholeSection) {
    writeFile("[Machine]\nNAME1=old\nID1=x\nPATH1=oldpath\n[Language]\nSET=2\n");
    viewerState().MachineNames = {"A", "B"};
    viewerState().MachinePaths = {"/a/", "/b/"};
    AccessSettings(kWriteMachines);
    // The old section goes with its ID1 key, and the new one, NAME and PATH numbered in pairs from
    // 1, is written at the end.
    EXPECT_EQ(fileBytes(),
              "[Language]\nSET=2\n[Machine]\nNAME1=A\nPATH1=/a/\nNAME2=B\nPATH2=/b/\n");

    viewerState().MachineNames.clear();
    viewerState().MachinePaths.clear();
    AccessSettings(kWriteMachines);
    EXPECT_EQ(fileBytes(), "[Language]\nSET=2\n");
}

TEST_F(AccessSettingsTest, WritingMachinesKeepsLineEndsAndOneLinePerEntry) {
    writeFile("[Machine]\r\nNAME1=old\r\n[Language]\r\nSET=2\r\n");
    viewerState().MachineNames = {" Press\r\n[Language] ", "Zweite Maschine \xc3\xa4"};
    viewerState().MachinePaths = {"/a/"};
    AccessSettings(kWriteMachines);
    // The name is trimmed and its line break turned into spaces, so no Language section is added;
    // NAME2 gets no PATH2 as only one path exists, and the non-ASCII name is stored in its
    // one-byte form.
    EXPECT_EQ(fileBytes(),
              "[Language]\r\nSET=2\r\n[Machine]\r\nNAME1=Press  [Language]\r\nPATH1=/a/\r\n"
              "NAME2=Zweite Maschine \xe4\r\n");
    restart();
    AccessSettings(kReadSettings);
    EXPECT_EQ(viewerState().LanguageNr, 2);
    EXPECT_EQ(viewerState().MachineNames.size(), 2);
}

// A read-only installation ships its settings beside the executable; the user's own file in
// the per-user folder starts as a copy of it, and the shipped file stays as it is.
TEST_F(AccessSettingsTest, ShippedSettingsOfAReadOnlyInstallationAreTheStart) {
    const QString program = m_dir.filePath("program"), user = m_dir.filePath("user");
    ASSERT_TRUE(QDir().mkpath(program));
    const QByteArray shipped = "[Machine]\nNAME1=Press\nPATH1=/p/\n[Language]\nSET=3\n";
    ASSERT_TRUE(writeFileBytes(program + "/OstrelViewer.ini", shipped));
    constexpr auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(program, readOnly));
    viewerState().ProgramFolderOverride.clear();
    viewerState().UserFolderOverride = user;
    viewerState().ExeName = program + "/ostrel-viewer";

    // The program folder cannot be written, so the data folder becomes the user folder.
    EXPECT_EQ(programDataFolder(), user + "/");
    // No user file exists yet, so the shipped file is read.
    AccessSettings(kReadSettings);
    EXPECT_EQ(viewerState().MachineNames, QStringList{"Press"});
    EXPECT_EQ(viewerState().LanguageNr, 3);
    viewerState().LanguageNr = 2;
    AccessSettings(kWriteLanguage);
    // The first write starts the user file as a copy of the shipped one with SET changed, and the
    // shipped file keeps every byte.
    EXPECT_EQ(readFileBytes(user + "/OstrelViewer.ini"),
              "[Machine]\nNAME1=Press\nPATH1=/p/\n[Language]\nSET=2\n");
    EXPECT_EQ(readFileBytes(program + "/OstrelViewer.ini"), shipped);
    // Write permission is given back so the temporary folder can be removed.
    QFile::setPermissions(program, readOnly | QFileDevice::WriteOwner);
}

TEST_F(AccessSettingsTest, SingleValueWritesTouchOnlyTheirKey) {
    const QByteArray before = "[Machine]\nNAME1=P\nPATH1=/p/\n[Selected]\nMachine=0\nNrJob=3\n";
    writeFile(before);
    viewerState().LanguageNr = 5;
    viewerState().UnitLength = 1;
    AccessSettings(kWriteLanguage);
    // kWriteArrangement takes its value, 2, from the second argument.
    AccessSettings(kWriteArrangement, 2);
    AccessSettings(kWriteUnit);
    // Each write adds only its own key, and missing sections are appended in the order written.
    EXPECT_EQ(fileBytes(), before + "[Language]\nSET=5\n[Settings]\nWindows=2\nUnit=1\n");
    restart();
    AccessSettings(kReadSettings);
    EXPECT_EQ(viewerState().WindowsSetting, 2);
    EXPECT_EQ(viewerState().MachineNames, QStringList{"P"});
}

TEST_F(AccessSettingsTest, WritingTheSelectionStoresAndCopiesIt) {
    viewerState().PendingMachine = 2;
    viewerState().PendingJobNr = 41;
    // The pending machine and job are copied into the selected fields and stored.
    AccessSettings(kWriteSelected);
    EXPECT_EQ(viewerState().SelectedMachine, 2);
    EXPECT_EQ(viewerState().SelectedJobNr, 41);
    EXPECT_EQ(fileBytes(), "[Selected]\nMachine=2\nNrJob=41\n");
}

TEST_F(AccessSettingsTest, RefusedWriteRaisesAndKeepsMemoryAndFile) {
    writeFile("[Selected]\nMachine=0\nNrJob=1\n");
    QFile::setPermissions(settingsFilePath(), QFileDevice::ReadOwner);
    viewerState().SelectedMachine = 0;
    viewerState().SelectedJobNr = 1;
    viewerState().PendingMachine = 3;
    viewerState().PendingJobNr = 99;
    try {
        AccessSettings(kWriteSelected);
        FAIL() << "write to a read-only settings file succeeded";
    } catch (const ostrel::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + settingsFilePath().toStdString());
    }
    // After the refused write the selected fields keep 0 and 1, not the pending 3 and 99.
    EXPECT_EQ(viewerState().SelectedMachine, 0);
    EXPECT_EQ(viewerState().SelectedJobNr, 1);
    QFile::setPermissions(settingsFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(fileBytes(), "[Selected]\nMachine=0\nNrJob=1\n");
}

TEST(SplitKeyValue, SplitsAtFirstEqualsWithoutTrimming) {
    QString key = "k0";
    QString value = "v0";
    EXPECT_FALSE(SplitKeyValue("no separator", key, value));
    EXPECT_EQ(key, "k0");
    EXPECT_EQ(value, "v0");
    // The split is at the first equals sign with nothing trimmed; without one it returns false and
    // leaves both outputs as they were.
    EXPECT_TRUE(SplitKeyValue(" a = b=c ", key, value));
    EXPECT_EQ(key, " a ");
    EXPECT_EQ(value, " b=c ");
    EXPECT_TRUE(SplitKeyValue("x=", key, value));
    EXPECT_EQ(value, "");
}

}  // namespace
