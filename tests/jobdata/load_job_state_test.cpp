/*
 * Tests how a job row is loaded into the viewer state, and the helpers that loading rests on:
 * splitting memos into lines, reading integers from memo lines, and finding row columns by name.
 * Each load test builds a full row with jobRow, overwrites single columns with set, and calls
 * LoadJobState with a machine, a folder and the row. It then reads the results back through
 * viewerState(). The state is global, so a test sees whatever the last LoadJobState left there,
 * and NextJobStartsFromDefaults checks that each load first clears what the previous job set.
 */
#include "jobdata/load_job_state.h"

#include "platform/profile/profile.h"
#include "settings/access_settings.h"
#include "settings/viewer_state.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include "jobdata/open_job/job_row.h"
#include "settings/text_lines.h"
#include "support/program_folder.h"

namespace {

// Joins count copies of value with CRLF and adds no break after the last one: lines(3, "9") gives
// "9\r\n9\r\n9", and a count of 0 gives an empty string.
QString lines(int count, const QString& value) {
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << value;
    return l.join("\r\n");
}

// A row with every column of the job list query, as the job dialog passes it.
JobRow jobRow() {
    JobRow row;
    row.append("Nr", 17);
    row.append("Job", "Folder 4c");
    row.append("StartDate", QVariant());
    row.append("Code", "A12");
    row.append("PaperLength", 7200);
    // Each of strips 1 to 4 gets five columns; Fieldcount is 10, 20, 30, 40 and Stripenr equals
    // the strip number, so changes to strip numbers show up against 1..4.
    for (int s = 1; s <= 4; ++s) {
        row.append(QString("Fieldcount%1").arg(s), 10 * s);
        row.append(QString("stripecolor%1").arg(s), "");
        row.append(QString("SysField%1").arg(s), "");
        row.append(QString("EqualStripe%1").arg(s), 0);
        row.append(QString("Stripenr%1").arg(s), s);
    }
    row.append("FullField", "");
    row.append("Log", "-1");
    return row;
}

// Replaces the value in place, keeping the column order; the name must be one that jobRow added.
void set(JobRow& row, const QString& name, const QVariant& value) {
    row.values[row.indexOf(name)] = value;
}

// The fixture's ProgramFolder path also serves as the job folder in FillsIdentityCountsAndFolder.
class LoadJobStateTest : public ::testing::Test {
protected:
    ProgramFolder m_dir;
};

// The lines of a memo, each as the text it shows.
QStringList memoTexts(const QByteArray& memo) {
    QStringList out;
    // Walks the cursor until next reports no further line, converting each byte line with
    // memoLineText.
    TextLineCursor cursor = memoLines(memo);
    QByteArrayView line;
    while (cursor.next(line))
        out << memoLineText(line);
    return out;
}

TEST(MemoLines, BreaksAtCrLfOrBoth) {
    struct Row {
        QByteArray memo;
        QStringList lines;
    };
    // A lone CR, a lone LF or CRLF each end one line; "\n\r" counts as two breaks and so yields an
    // empty line; a final break adds no empty line, while "\n" alone is one empty line.
    const Row rows[] = {
        {"", {}},
        {"7", {"7"}},
        {"1\r\n2\r\n", {"1", "2"}},
        {"1\r2\n3", {"1", "2", "3"}},
        {"1\n\n2", {"1", "", "2"}},
        {"1\n\r2", {"1", "", "2"}},
        {"\n", {""}},
        {"\r\n\r", {"", ""}},
        {"a\xC3\xA9|\r\n", {QStringLiteral(u"a\u00E9|")}},
        // A byte order mark opening the memo is no part of it; elsewhere it is a character.
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF"
         "1\n\xEF\xBB\xBF"
         "2",
         {"1", QStringLiteral(u"\uFEFF2")}},
    };
    for (const Row& r : rows) {
        // Percent-encoding keeps control and high bytes readable in the failure message.
        EXPECT_EQ(memoTexts(r.memo), r.lines) << r.memo.toPercentEncoding().toStdString();
    }
}

// Memo lines read from the bytes must show what the whole memo decoded to text and split
// into lines showed, and give the same numbers, whatever bytes the memo holds.
TEST(MemoLines, AgreeWithTheMemoReadAsOneText) {
    // A small set of bytes made of line breaks, whitespace, a zero byte, signs, digits and bytes
    // above 0x7F, so random memos mix breaks, numbers and partial multibyte sequences.
    const char alphabet[] = {'\r',   '\n',   ' ',    '\t',   '\0',   '+',    '-',
                             '0',    '7',    '9',    '|',    'x',    '\xEF', '\xBB',
                             '\xBF', '\xC2', '\xA0', '\xE2', '\x80', '\x83', '\xF0',
                             '\x9F', '\xFF', '\xC0', '\v',   '\f',   '1',    '2'};
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run builds the same 20000 memos;
    // dropping the low 8 bits discards the bits that repeat on the shortest cycles.
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        QByteArray memo;
        // Lengths run from 0 to 15, so empty memos are included.
        const int length = int(random() % 16);
        for (int i = 0; i < length; ++i)
            memo += alphabet[random() % sizeof alphabet];
        // The reference: the whole memo decoded from UTF-8 first, then split with splitTextLines.
        const QStringList expected = splitTextLines(QString::fromUtf8(memo));
        SCOPED_TRACE(memo.toPercentEncoding().toStdString());
        ASSERT_EQ(memoTexts(memo), expected);
        TextLineCursor cursor = memoLines(memo);
        MemoIntegers numbers(memo);
        QByteArrayView line;
        // Every expected line must come from the cursor too, and both the per-line reader and
        // MemoIntegers must give QString::toInt's value, or 0 where toInt fails.
        for (const QString& text : expected) {
            ASSERT_TRUE(cursor.next(line));
            bool ok = false;
            const int value = text.toInt(&ok, 10);
            ASSERT_EQ(memoLineInteger(line), ok ? value : 0) << text.toStdString();
            std::int32_t number = 0;
            ASSERT_TRUE(numbers.next(number));
            ASSERT_EQ(number, ok ? value : 0) << text.toStdString();
        }
        std::int32_t past = 0;
        // MemoIntegers must stop exactly where the lines stop, giving no extra number.
        ASSERT_FALSE(numbers.next(past));
    }
}

TEST(MemoLines, IntegersAsTheTextLibraryReadsThem) {
    struct Row {
        QByteArray line;
        std::int32_t value;
    };
    // Surrounding whitespace and a leading sign are accepted; a value past the int32 range,
    // grouping, inner spaces, hex or a bare sign give 0 rather than a clamped or partial number.
    const Row rows[] = {
        {"42", 42},
        {" \t42 \v", 42},
        {"+7", 7},
        {"-0007", -7},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483648", -2147483647 - 1},
        {"00000000000000000000012", 12},
        {"99999999999999999999", 0},
        {QByteArray("5\0x", 3), 5},  // a zero byte ends the number
        {"1,000", 0},
        {"1 2", 0},
        {"0x10", 0},
        {"+", 0},
        {"", 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(memoLineInteger(r.line), r.value) << r.line.toPercentEncoding().toStdString();
    }
}

TEST(RowReads, ColumnsByNameIgnoringCaseAndType) {
    JobRow row;
    row.append("FieldCount1", "12");
    row.append("Text", "x7");
    row.append("Real", 2.5);
    row.append("Big", qlonglong(1) << 40);
    row.append("Null", QVariant());
    // Names match regardless of case; a text value that is not a number, a null and a missing
    // column all read as 0.
    EXPECT_EQ(rowInteger(row, "fieldcount1"), 12);
    EXPECT_EQ(rowInteger(row, "Text"), 0);
    EXPECT_EQ(rowInteger(row, "Real"), 2);
    EXPECT_EQ(rowInteger(row, "Null"), 0);
    EXPECT_EQ(rowInteger(row, "Missing"), 0);
    EXPECT_EQ(rowText(row, "NULL"), "");
    EXPECT_EQ(rowText(row, "fieldCOUNT1"), "12");
    // Bit 40 lies outside the low 32 bits, which are all zero here, hence 0.
    EXPECT_EQ(rowInteger(row, "Big"), 0);  // low 32 bits
}

// A row read from a query finds its columns through a lookup made once for the query's
// names: it must find what comparing with every name finds, the first of names equal but
// for case included, and not find what differs.
TEST(RowReads, LookupFindsWhatComparingEveryNameFinds) {
    // Includes names equal but for case, an ß spelling next to its capital form, and an empty
    // name; the expected index is always whatever the one-by-one columnIndex finds.
    const QStringList names = {"Nr",     "FullField", "FULLFIELD", "Größe",
                               "GRÖSSE", "straße",    "Ärger",     "ärger",
                               "",       "Stripenr1", "Stripenr2", "Log"};
    // Many names, so that some share a place in the lookup; and a name with a character
    // beyond 16 bits, which the lookup leaves to the comparison.
    QStringList many = names;
    for (int i = 0; i < 200; ++i) {
        many << QStringLiteral("Column%1").arg(i);
    }
    QStringList wide = names;
    wide << QString::fromUtf16(u"\U0001D400x");
    const QStringList asked = {"nr",        "fullfield", "FullField",
                               "größe",     "GRÖSSE",    "STRASSE",
                               "ÄRGER",     "ärger",     "",
                               "stripenr1", "STRIPENR2", "stripenr3",
                               "log",       "column0",   "COLUMN199",
                               "Column200", "Nr ",       QString::fromUtf16(u"\U0001D400X")};
    // Each list is checked against columnIndex, the plain comparison with every name.
    for (const QStringList& list : {names, many, wide}) {
        JobRow row;
        for (const QString& n : list) {
            row.append(n, n);
        }
        // The lookup is built once from the names and shared, as a query would do for all its
        // rows.
        row.lookup = std::make_shared<const ColumnLookup>(row.names);
        for (const QString& a : asked) {
            EXPECT_EQ(row.indexOf(a), columnIndex(list, a)) << a.toStdString();
        }
        // A row whose names changed after the lookup was made searches them one by one.
        JobRow changed = row;
        // The copy still shares the lookup built for the old names, so indexOf must notice the
        // change rather than trust the lookup.
        changed.names[0] = "Renamed";
        EXPECT_EQ(changed.indexOf("renamed"), 0);
    }
}

TEST_F(LoadJobStateTest, FillsIdentityCountsAndFolder) {
    JobRow row = jobRow();
    set(row, "Fieldcount2", 300);  // low 8 bits kept
    set(row, "EqualStripe3", 1);
    LoadJobState(2, m_dir.path() + "/Temp/3/", row);
    const ViewerState& st = viewerState();
    EXPECT_EQ(st.CurrentMachine, 2);
    EXPECT_EQ(st.JobNr, 17);
    EXPECT_EQ(st.JobName, "Folder 4c");
    EXPECT_EQ(st.JobCode, "A12");
    EXPECT_EQ(st.PaperLength, 7200);
    EXPECT_EQ(st.FieldCount(1), 10);
    // 300 is 0x12C; its low 8 bits are 0x2C, which is 44.
    EXPECT_EQ(st.FieldCount(2), 300 & 0xFF);
    EXPECT_EQ(st.EqualStripe(3), 1);
    EXPECT_EQ(st.JobDataPath, m_dir.path() + "/Temp/3/");
}

TEST_F(LoadJobStateTest, StripNumbersFollowLog) {
    struct Row {
        const char* name;
        QVariant log;
        std::array<int, 4> expected;
    };
    // -1, as text or as a number, keeps Stripenr 1..4; any other value becomes strip 1's number
    // and the rest shift to 1, 2, 3. An empty log reads as 0, and 257 keeps its low 8 bits, which
    // is 1.
    const Row rows[] = {
        {"log -1", "-1", {1, 2, 3, 4}},   {"log -1 as a number", -1, {1, 2, 3, 4}},
        {"log 7", "7", {7, 1, 2, 3}},     {"empty log", "", {0, 1, 2, 3}},
        {"log 101", 101, {101, 1, 2, 3}}, {"log beyond 8 bits", "257", {1, 1, 2, 3}},
    };
    for (const Row& r : rows) {
        JobRow row = jobRow();
        set(row, "Log", r.log);
        LoadJobState(0, "w/", row);
        for (int s = 1; s <= 4; ++s) {
            EXPECT_EQ(viewerState().StripeNr(s), r.expected[size_t(s - 1)])
                << r.name << ", strip " << s;
        }
    }
}

TEST_F(LoadJobStateTest, ColoursStopAtMinusOneAndStayInTheStrip) {
    JobRow row = jobRow();
    set(row, "stripecolor1", "255\r\n65280\r\n-1\r\n100");
    set(row, "stripecolor3", lines(70, "42"));  // no end marker, more lines than fields
    set(row, "stripecolor4", "abc\n16711680");
    LoadJobState(0, "w/", row);
    const ViewerState& st = viewerState();
    // Strip 1 stops at its -1 line, so the 100 after it is ignored and fields 3..64 keep -1.
    EXPECT_EQ(st.StripeColor(1, 1), 255);
    EXPECT_EQ(st.StripeColor(1, 2), 65280);
    for (int f = 3; f <= 64; ++f)
        EXPECT_EQ(st.StripeColor(1, f), -1) << f;
    for (int f = 1; f <= 64; ++f)
        EXPECT_EQ(st.StripeColor(2, f), -1) << f;
    // Strip 3 has 70 lines but only 64 fields, so the six extra lines are dropped.
    for (int f = 1; f <= 64; ++f)
        EXPECT_EQ(st.StripeColor(3, f), 42) << f;
    EXPECT_EQ(st.StripeColor(4, 1), 0);  // not a number: black
    EXPECT_EQ(st.StripeColor(4, 2), 16711680);
    EXPECT_EQ(st.StripeColor(4, 3), -1);
}

TEST_F(LoadJobStateTest, InkingUnitsTakeEveryLineUpTo64) {
    JobRow row = jobRow();
    set(row, "SysField1", lines(100, "9"));  // more lines than units: none reach strip 2
    set(row, "SysField2", "-1\nx");
    set(row, "SysField3", "3\n0\n7");
    LoadJobState(0, "w/", row);
    const ViewerState& st = viewerState();
    for (int u = 1; u <= 64; ++u)
        EXPECT_EQ(st.SysField(1, u), 9) << u;
    // -1 is stored as 255, its low 8 bits, and the non-number x after it reads as 0.
    EXPECT_EQ(st.SysField(2, 1), 255);
    for (int u = 2; u <= 64; ++u)
        EXPECT_EQ(st.SysField(2, u), 0) << u;
    EXPECT_EQ(st.SysField(3, 1), 3);
    EXPECT_EQ(st.SysField(3, 2), 0);
    EXPECT_EQ(st.SysField(3, 3), 7);
    for (int u = 4; u <= 64; ++u)
        EXPECT_EQ(st.SysField(3, u), 0) << u;
}

TEST_F(LoadJobStateTest, SolidsComeFrom256LinesStripFirst) {
    // 256 lines in strip-major order, line (s-1)*64 + (f-1) holding f, so every unchanged solid
    // number equals its own field.
    QStringList memo;
    for (int s = 1; s <= 4; ++s) {
        for (int f = 1; f <= 64; ++f)
            memo << QString::number(f);
    }
    memo[64] = "1";   // strip 2, field 1: a solid
    memo[65] = "1";   // strip 2, field 2: a halftone of field 1
    memo[199] = "?";  // line 200 = strip 4, field 8: no number
    JobRow row = jobRow();
    set(row, "FullField", memo.join("\r\n"));
    LoadJobState(0, "w/", row);
    const ViewerState& st = viewerState();
    // FullField takes the field first and the strip second: this is strip 2, field 1.
    EXPECT_EQ(st.FullField(1, 2), 1);
    EXPECT_EQ(st.FullField(2, 2), 1);
    EXPECT_EQ(st.FullField(2, 1), 2);
    EXPECT_EQ(st.FullField(64, 3), 64);
    EXPECT_EQ(st.FullField(8, 4), 0);
    // The array index is (field-1)*4 + (strip-1), so field 2 of strip 2 sits at 5.
    EXPECT_EQ(st.FullFieldArr[(2 - 1) * 4 + (2 - 1)], 1);  // field-first layout
}

TEST_F(LoadJobStateTest, ShortSolidsMemoLeavesTheRestUnset) {
    JobRow row = jobRow();
    set(row, "FullField", lines(66, "5"));
    LoadJobState(0, "w/", row);
    const ViewerState& st = viewerState();
    // 66 lines fill all 64 fields of strip 1 and fields 1 and 2 of strip 2; every field after that
    // keeps -1.
    EXPECT_EQ(st.FullField(64, 1), 5);
    EXPECT_EQ(st.FullField(2, 2), 5);
    EXPECT_EQ(st.FullField(3, 2), -1);
    EXPECT_EQ(st.FullField(64, 4), -1);
}

TEST_F(LoadJobStateTest, NextJobStartsFromDefaults) {
    JobRow a = jobRow();
    set(a, "stripecolor3", "1\n2\n3");
    set(a, "SysField3", "4");
    set(a, "FullField", lines(256, "1"));
    LoadJobState(0, "w/", a);
    ASSERT_EQ(viewerState().StripeColor(3, 2), 2);
    // A default row carries empty memos, so it must leave nothing of job A's colours, units or
    // solids.
    LoadJobState(1, "v/", jobRow());
    const ViewerState& st = viewerState();
    for (int f = 1; f <= 64; ++f) {
        EXPECT_EQ(st.StripeColor(3, f), -1) << f;
        EXPECT_EQ(st.SysField(3, f), 0) << f;
        EXPECT_EQ(st.FullField(f, 3), -1) << f;
    }
    EXPECT_EQ(st.CurrentMachine, 1);
    EXPECT_EQ(st.JobDataPath, "v/");
}

TEST_F(LoadJobStateTest, RemembersTheJobInTheSettingsFile) {
    JobRow row = jobRow();
    set(row, "Nr", "23");
    // The folder is given without a trailing slash and gets one; the Nr given as the text "23" is
    // still stored as the number 23.
    LoadJobState(1, "w", row);
    EXPECT_EQ(viewerState().JobDataPath, "w/");
    EXPECT_EQ(viewerState().SelectedMachine, 1);
    EXPECT_EQ(viewerState().SelectedJobNr, 23);
    EXPECT_EQ(profile::readString(settingsFilePath(), "Selected", "Machine"), "1");
    EXPECT_EQ(profile::readString(settingsFilePath(), "Selected", "NrJob"), "23");
}

}  // namespace
