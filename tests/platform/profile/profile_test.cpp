/*
 * Tests the INI-style profile reader and writer on files in a temporary folder. The free functions
 * open the file by path for each call. ProfileFile gathers deleteSection, writeString and
 * replaceSection edits and writes them at save. The cases fix case-insensitive lookup, trimming,
 * keeping the file's own line ends, where new keys and sections go, keeping Windows-1252 bytes,
 * turning line breaks in values into spaces, and the error raised when the file cannot be written.
 */
#include "platform/profile/profile.h"

#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include "support/file_bytes.h"

namespace {

// Each test gets its own temporary folder, removed with the fixture, and test.ini inside it does
// not exist until a test writes it.
class ProfileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("test.ini"); }
    void writeBytes(const QByteArray& bytes) const { ASSERT_TRUE(writeFileBytes(path(), bytes)); }
    QByteArray bytes() const { return readFileBytes(path()); }
    QTemporaryDir m_dir;
};

// Section and key names match in any case, blanks around key, value and bracketed name are
// dropped, and a missing key or missing section both give the caller's default.
TEST_F(ProfileTest, ReadsIgnoringCaseAndBlanks) {
    writeBytes("[Machine]\r\n  name1  =  Press 1  \r\n[ Language ]\r\nSET=2\r\n");
    struct Row {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Row rows[] = {
        {"Machine", "NAME1", "Press 1"}, {"MACHINE", "Name1", "Press 1"},
        {"language", "set", "2"},        {"Language", "Missing", "default"},
        {"Missing", "SET", "default"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(profile::readString(path(), r.section, r.key, "default"), QString(r.expected))
            << r.section << "/" << r.key;
    }
}

TEST_F(ProfileTest, AcceptsLfLineEndsAndIgnoresComments) {
    writeBytes("[A]\n;x=comment\nx=1\ny=2\n");
    EXPECT_EQ(profile::readString(path(), "A", "x"), "1");
    // readSection returns key=value strings in file order and skips the line starting with a
    // semicolon.
    EXPECT_EQ(profile::readSection(path(), "a"), QStringList({"x=1", "y=2"}));
}

TEST_F(ProfileTest, ValueIsReadUpTo2047Characters) {
    writeBytes("[A]\nlong=" + QByteArray(3000, 'v') + "\n");
    // The 3000-character value comes back cut to kMaxValueLength.
    EXPECT_EQ(profile::readString(path(), "A", "long").size(), profile::kMaxValueLength);
}

TEST_F(ProfileTest, SectionListsEntriesInFileOrderUntilNextSection) {
    writeBytes("[Machine]\nNAME1=a\nNAME2 = b=c\n\nPATH2=x\nPATH1=y\n[Other]\nNAME3=z\n");
    // A blank line does not end the section; blanks around the first equals sign go, while the
    // second sign stays in the value.
    EXPECT_EQ(profile::readSection(path(), "machine"),
              QStringList({"NAME1=a", "NAME2=b=c", "PATH2=x", "PATH1=y"}));
    EXPECT_TRUE(profile::readSection(path(), "Missing").isEmpty());
}

TEST_F(ProfileTest, ReadingNeverCreatesTheFile) {
    EXPECT_EQ(profile::readString(path(), "A", "b", "d"), "d");
    EXPECT_TRUE(profile::readSection(path(), "A").isEmpty());
    profile::deleteSection(path(), "A");
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ProfileTest, FirstWriteCreatesTheFile) {
    // A file created from nothing uses LF line ends.
    profile::writeString(path(), "Language", "SET", "3");
    EXPECT_EQ(bytes(), "[Language]\nSET=3\n");
}

TEST_F(ProfileTest, WritesInPlaceOrAppendsToTheSection) {
    writeBytes("[A]\r\nKey=1\r\nOther=2\r\n\r\n[B]\r\nb=1\r\n");
    profile::writeString(path(), "a", "KEY", "9");  // existing key: replaced where it stands
    profile::writeString(path(), "A", "New", "x");  // new key: end of its section
    profile::writeString(path(), "C", "c", "-1");   // new section: end of file
    // KEY replaces Key in place and takes the new spelling, New goes after Other and before the
    // blank line, C follows B, and every added line takes the file's CRLF ends.
    EXPECT_EQ(bytes(), "[A]\r\nKEY=9\r\nOther=2\r\nNew=x\r\n\r\n[B]\r\nb=1\r\n[C]\r\nc=-1\r\n");
}

TEST_F(ProfileTest, LineBreakInAValueCannotAddEntries) {
    profile::writeString(path(), "Machine", "NAME1", "Press\r\n[Selected]\nMachine=5");
    // Each line-break character becomes a space, so CR LF leaves two spaces and the rest stays
    // inside NAME1's value.
    EXPECT_EQ(profile::readString(path(), "Machine", "NAME1"), "Press  [Selected] Machine=5");
    EXPECT_EQ(profile::readString(path(), "Selected", "Machine", "none"), "none");
}

TEST_F(ProfileTest, DeletedSectionWrittenAnewStandsAtTheEnd) {
    writeBytes("[Machine]\nNAME1=a\nID1=q\n[Selected]\nMachine=0\n[Machine]\nNAME9=dup\n");
    profile::ProfileFile file(path());
    // Both Machine sections go, the later duplicate too, so the write that follows starts a fresh
    // section at the end.
    file.deleteSection("MACHINE");
    file.writeString("Machine", "NAME1", "b");
    file.save();
    EXPECT_EQ(bytes(), "[Selected]\nMachine=0\n[Machine]\nNAME1=b\n");
}

TEST_F(ProfileTest, ReplacedSectionIsWrittenWholeAtTheEnd) {
    writeBytes("[Machine]\r\nNAME1=a\r\n[Selected]\r\nMachine=0\r\n[machine]\r\nNAME9=dup\r\n");
    profile::ProfileFile file(path());
    // Values are trimmed and an inner line break becomes a space, so " b\nc " is stored as b c.
    file.replaceSection("Machine", {{"NAME1", " b\nc "}, {"PATH1", "/p"}});
    file.save();
    // Every old copy goes; a line break cannot add an entry; the file's line ends stay.
    EXPECT_EQ(bytes(), "[Selected]\r\nMachine=0\r\n[Machine]\r\nNAME1=b c\r\nPATH1=/p\r\n");
    // An empty list removes the section and writes no empty one.
    file.replaceSection("Machine", {});
    file.save();
    EXPECT_EQ(bytes(), "[Selected]\r\nMachine=0\r\n");
}

TEST_F(ProfileTest, KeepsWindows1252Bytes) {
    writeBytes(
        "[A]\r\nName=M\xfc"
        "nchen \x80\r\nRaw=\x81\r\n");
    EXPECT_EQ(profile::readString(path(), "A", "Name"), QString::fromUtf8("München €"));
    // The existing bytes are read as Windows-1252, and this write stores its value in the same
    // one-byte form while the Raw line keeps its byte.
    profile::writeString(path(), "A", "New", QString::fromUtf8("Gen\xc3\xa8ve"));
    EXPECT_EQ(bytes(),
              "[A]\r\nName=M\xfc"
              "nchen \x80\r\nRaw=\x81\r\nNew=Gen\xe8ve\r\n");
}

TEST_F(ProfileTest, EveryValueReadsBackExactly) {
    // Windows-1252 where it holds the line, UTF-8 where it does not; never question marks.
    struct Row {
        const char* name;
        QString value;
        QByteArray line;  // as it stands in the file
    };
    const Row rows[] = {
        {"ascii", "/srv/press 1/", "/srv/press 1/"},
        {"windows-1252", QString::fromUtf8("/srv/M\xc3\xbcnchen/\xe2\x82\xac"),
         "/srv/M\xfcnchen/\x80"},
        {"cyrillic", QString::fromUtf8("/srv/\xd0\x9f\xd0\xb5\xd1\x87\xd0\xb0\xd1\x82\xd1\x8c/"),
         "/srv/\xd0\x9f\xd0\xb5\xd1\x87\xd0\xb0\xd1\x82\xd1\x8c/"},
        {"mixed", QString::fromUtf8("\xc3\xa9 \xe4\xb8\xad"), "\xc3\xa9 \xe4\xb8\xad"},
        // Fits Windows-1252, but those bytes would read as UTF-8 ("\xc3\xa9" is "é").
        {"1252 that passes for utf-8", QString::fromUtf8("\xc3\x83\xc2\xa9"), "\xc3\x83\xc2\xa9"},
    };
    for (const Row& r : rows) {
        // Each pass rewrites the same file, and replaceSection drops the previous pass's Machine
        // section.
        profile::ProfileFile file(path());
        file.replaceSection("Machine", {{"NAME1", "Press"}, {"PATH1", r.value}});
        file.save();
        EXPECT_TRUE(bytes().contains("PATH1=" + r.line + "\n")) << r.name << ": " << bytes().data();
        EXPECT_EQ(profile::readString(path(), "Machine", "PATH1"), r.value) << r.name;
        // A line untouched by a later write keeps its bytes, and still reads back.
        profile::writeString(path(), "Selected", "Machine", "0");
        EXPECT_EQ(profile::readSection(path(), "Machine"),
                  QStringList({"NAME1=Press", "PATH1=" + r.value}))
            << r.name;
    }
}

TEST_F(ProfileTest, RefusedWriteRaisesErrorWithFullPathAndKeepsTheFile) {
    writeBytes("[Machine]\nNAME1=keep\n");
    // Only the owner may read, so the write must fail; the write bit is given back before the
    // contents are checked.
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    try {
        profile::writeString(path(), "Machine", "NAME1", "lost");
        FAIL() << "write to a read-only file succeeded";
    } catch (const ostrel::Error& e) {
        // The message holds the absolute path, built here from the temporary folder.
        EXPECT_EQ(
            std::string(e.what()),
            "Unable to write to " + QDir(m_dir.path()).absoluteFilePath("test.ini").toStdString());
    }
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(bytes(), "[Machine]\nNAME1=keep\n");
}

TEST_F(ProfileTest, WriteIntoMissingFolderRaisesError) {
    const QString missing = m_dir.filePath("no/such/folder/test.ini");
    EXPECT_THROW(profile::writeString(missing, "A", "b", "c"), ostrel::Error);
}

}  // namespace
