/*
 * Tests the language table: each test writes a small tab-separated file into a temporary folder,
 * loads it with LoadLanguageFile and checks what the loader and ApplyLanguage make of it. It
 * covers how the header picks the language columns, how lines become caption, hint and message
 * entries, and fallbacks for unknown language numbers. It also covers a missing file, Windows-1252
 * bytes and bare CR line ends, and captions and hints reaching widgets, menus and actions by their
 * Tag. The table is global, so the fixture frees it before and after each test and removes any
 * error handler.
 */
#include "settings/language.h"

#include "platform/core/codepage.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Five language names in fields 4 to 8, counted from 1, so English is column 4; the header row
// expects exactly these columns.
const QByteArray kHeader = "Id\tTag\tKind\tEnglish\tGerman\tSpanish\tFrench\tItalian\r\n";

class LanguageTest : public ::testing::Test {
protected:
    // Frees the global table first, so a test does not see entries loaded by an earlier test.
    void SetUp() override { FreeLanguageTable(false); }
    void TearDown() override {
        FreeLanguageTable(false);
        // The handler set in one test captures that test's local list, so it is removed before the
        // list goes away.
        setLanguageErrorHandler(nullptr);
    }
    // Always writes the same file name, so each call replaces the previous contents;
    // HeaderNamesTheColumns relies on this to reload per row.
    QString writeFile(const QByteArray& bytes) {
        const QString path = m_dir.filePath("OstrelViewer.lng");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// Fields are counted from 1 and keep their blanks. A number past the last field, or 0, gives an
// empty text, as does an empty field: field 2 of "a\t\tc" lies between two adjacent tabs.
TEST(ExtractField, FieldsBetweenSeparators) {
    struct Row {
        int n;
        const char* line;
        const char* expected;
    };
    const Row rows[] = {
        {1, "a\tb\tc", "a"}, {2, "a\tb\tc", "b"}, {3, "a\tb\tc", "c"}, {4, "a\tb\tc", ""},
        {2, "a\t\tc", ""},   {1, "", ""},         {0, "a\tb", ""},     {2, " a \t b ", " b "},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ExtractField(r.n, r.line, '\t'), QString(r.expected)) << r.n << " of " << r.line;
    }
    EXPECT_EQ(ExtractField(2, "x|y|z", '|'), "y");
}

TEST_F(LanguageTest, HeaderNamesTheColumns) {
    struct Row {
        const char* name;
        QByteArray header;
        std::array<int, kLanguageCount> columns;
    };
    // "later field wins": field 1 is English, and field 3, ENGLISH, also matches regardless of
    // case, so English ends at column 3. The Italian name in the fifth row is field 21 and is
    // never looked at. " English" does not match, so only German is found, at column 2.
    const Row rows[] = {
        {"designed header", kHeader, {4, 5, 6, 7, 8}},
        {"lower case",
         "id\ttag\tkind\tenglish\tgerman\tspanish\tfrench\titalian\n",
         {4, 5, 6, 7, 8}},
        {"later field wins, missing language", "English\tx\tENGLISH\tGerman\n", {3, 4, 0, 0, 0}},
        {"fields beyond 20 ignored", QByteArray("a\t").repeated(20) + "Italian\n", {0, 0, 0, 0, 0}},
        {"blank around a name does not match", " English\tGerman\n", {0, 2, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        // Each load replaces the table, so the columns checked are those of this row's header
        // alone.
        ASSERT_TRUE(LoadLanguageFile(writeFile(r.header), 1)) << r.name;
        EXPECT_EQ(LanguageColumn(), r.columns) << r.name;
    }
}

TEST_F(LanguageTest, EntriesOfTheChosenLanguage) {
    // Blank lines are skipped, and the MSG line becomes message 14. The other lines give six
    // caption entries, kinds C, H, C, X, C, C as checked below; the line with an empty kind is
    // dropped. "abc" gives number 0, and the last line ends before any language column.
    const QString path =
        writeFile(kHeader +
                  "\r\nx\t23\tC\tT1\tT2\r\n\r\nm\t14\tMSG\tNo report\tKein Bericht\r\n"
                  "h\t1010\thint\tTrend h\r\nc\t24\tCaption\tP\r\n"
                  "x\t25\tX\tnever\r\nx\t26\t\tignored\r\nx\tabc\tC\tzero\r\n"
                  "s\t27\tC\r\n");
    struct Row {
        int languageNr;
        const char* caption23;
        const char* message14;
    };
    // Languages 7 and 0 fall back to the English column. Language 3 is Spanish, which no line
    // fills, so its entries exist but their texts are empty.
    const Row rows[] = {{1, "T1", "No report"},
                        {2, "T2", "Kein Bericht"},
                        {7, "T1", "No report"},
                        {0, "T1", "No report"},
                        {3, "", ""}};
    for (const Row& r : rows) {
        ASSERT_TRUE(LoadLanguageFile(path, r.languageNr));
        const auto& captions = CaptionEntries();
        ASSERT_EQ(captions.size(), 6u) << "language " << r.languageNr;
        EXPECT_EQ(captions[0].number, 23);
        EXPECT_EQ(captions[0].kind, QChar('C'));
        EXPECT_EQ(captions[0].text, QString(r.caption23));
        EXPECT_EQ(captions[1].kind, QChar('H'));
        EXPECT_EQ(captions[2].kind, QChar('C'));
        EXPECT_EQ(captions[3].kind, QChar('X'));
        EXPECT_EQ(captions[4].number, 0);  // number field not a number
        EXPECT_EQ(captions[5].text, "");   // line stops before the column
        EXPECT_EQ(LanguageText(14), QString(r.message14));
    }
    // With no message 15, the overload that takes the text by reference leaves it untouched.
    QString text = "unchanged";
    LanguageText(15, text);
    EXPECT_EQ(text, "unchanged");
}

// A failed load returns false and leaves the earlier table in use. FreeLanguageTable(true) then
// empties it but keeps it created, so messages come back empty.
TEST_F(LanguageTest, MissingFileKeepsTheTable) {
    ASSERT_TRUE(LoadLanguageFile(writeFile(kHeader + "m\t5\tMSG\tNo job data\n"), 1));
    EXPECT_FALSE(LoadLanguageFile(m_dir.filePath("missing.lng"), 2));
    EXPECT_EQ(LanguageText(5), "No job data");
    FreeLanguageTable(true);
    EXPECT_TRUE(LanguageTableCreated());
    EXPECT_EQ(LanguageText(5), "");
}

// Without any table, ApplyLanguage leaves the window's own title and messages are empty.
TEST_F(LanguageTest, NoTableLeavesCaptionsAndGivesEmptyMessages) {
    EXPECT_FALSE(LoadLanguageFile(m_dir.filePath("missing.lng"), 1));
    EXPECT_FALSE(LanguageTableCreated());
    QWidget window;
    window.setWindowTitle("Job");
    setTag(&window, 2000);
    ApplyLanguage(&window);
    EXPECT_EQ(window.windowTitle(), "Job");
    EXPECT_EQ(LanguageText(5), "");
}

TEST_F(LanguageTest, Windows1252TextAndLineEnds) {
    // Encoded to Windows-1252 bytes so the test checks the loader's decoding to Unicode, not UTF-8
    // reading.
    const std::string german = ostrel::encodeCodePage("Schließen – Größe", 1252);
    ASSERT_TRUE(
        LoadLanguageFile(writeFile(kHeader + "a\t1\tMSG\tx\t" + QByteArray::fromStdString(german) +
                                   "\rb\t2\tMSG\tx\ty\n"),
                         2));
    EXPECT_EQ(LanguageText(1), QString::fromUtf8("Schließen – Größe"));
    EXPECT_EQ(LanguageText(2), "y");
}

TEST_F(LanguageTest, ApplySetsCaptionsAndHintsByTag) {
    // Tag 50 has two C entries, applied in file order. Tag 51 has only an X entry, and Tag 1010
    // only a hint, so their texts stay. The Tag 0 entry does not reach the untagged label.
    ASSERT_TRUE(LoadLanguageFile(writeFile(kHeader + "w\t2000\tC\tJob window\n"
                                                     "b\t50\tC\tOK first\nb\t50\tC\t&OK\n"
                                                     "l\t100\tC\tMachine:\n"
                                                     "g\t7000\tC\tGroup\n"
                                                     "m\t20\tC\t&File\n"
                                                     "a\t21\tC\tE&xit\na\t21\tH\tLeave\n"
                                                     "t\t1010\tH\tShow the trend\n"
                                                     "e\t0\tC\tnever\n"
                                                     "x\t51\tX\tnever\n"),
                                 1));
    QWidget window;
    setTag(&window, 2000);
    auto* ok = new QPushButton("OK", &window);
    setTag(ok, 50);
    auto* cancel = new QPushButton("Cancel", &window);
    setTag(cancel, 51);
    auto* group = new QGroupBox("g", &window);
    setTag(group, 7000);
    auto* label = new QLabel("m", group);  // nested: reached through its parent
    setTag(label, 100);
    auto* untagged = new QLabel("keep", &window);
    auto* menu = new QMenu("File", &window);
    setTag(menu, 20);
    auto* exit = new QAction("Exit", menu);
    setTag(exit, 21);
    auto* trend = new QPushButton("Trend", &window);
    setTag(trend, 1010);

    ApplyLanguage(&window);
    EXPECT_EQ(window.windowTitle(), "Job window");
    EXPECT_EQ(ok->text(), "&OK");  // both entries applied, the later wins
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(group->title(), "Group");
    EXPECT_EQ(label->text(), "Machine:");
    EXPECT_EQ(untagged->text(), "keep");
    EXPECT_EQ(menu->title(), "&File");
    EXPECT_EQ(exit->text(), "E&xit");
    // A hint on an action fills both its tool tip and its status tip.
    EXPECT_EQ(exit->toolTip(), "Leave");
    EXPECT_EQ(exit->statusTip(), "Leave");
    EXPECT_EQ(trend->toolTip(), "Show the trend");
    EXPECT_EQ(trend->text(), "Trend");
}

TEST_F(LanguageTest, ObjectThatCannotTakeTheTextIsReported) {
    // A plain QObject can take neither a caption nor a hint. Each failure goes to the handler as
    // "Language caption" or "Language hint" followed by "<Tag>.<objectName>", and the later label
    // is still translated.
    ASSERT_TRUE(
        LoadLanguageFile(writeFile(kHeader + "c\t5\tC\tcap\nh\t5\tH\thint\nc\t6\tC\tafter\n"), 1));
    QStringList errors;
    setLanguageErrorHandler([&errors](const QString& m) { errors << m; });
    QWidget window;
    auto* timer = new QObject(&window);
    timer->setObjectName("Tim1");
    setTag(timer, 5);
    auto* label = new QLabel(&window);
    setTag(label, 6);
    ApplyLanguage(&window);
    EXPECT_EQ(errors, QStringList({"Language caption 5.Tim1", "Language hint 5.Tim1"}));
    EXPECT_EQ(label->text(), "after");
}

// languageFilePath gives the file in the current folder when it exists there. The folder is set
// back so later tests run where they started.
TEST_F(LanguageTest, FilePathPrefersTheCurrentFolder) {
    const QString saved = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    writeFile(kHeader);
    EXPECT_EQ(languageFilePath(), QDir(m_dir.path()).filePath("OstrelViewer.lng"));
    QDir::setCurrent(saved);
}

}  // namespace
