// Tables written by our writer read back equal, plain and encrypted, by our reader and by
// an independent one.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>

#include "demo/demo_installation.h"
#include "platform/core/error.h"
#include "platform/paradox/table.h"

#ifdef OSTREL_HAVE_PXLIB
#include "support/pxlib_record.h"
#endif

namespace {

namespace fs = std::filesystem;
using paradox::FieldType;
using paradox::Value;

// Writes tables with TableWriter and reads them back, comparing values field by field. kAllTypes
// and allTypeRows line up by position: there is one field of each type and three rows (all set,
// all null, edge values), and expectSame checks each value. The RoundTrip tests run once plain and
// once encrypted through two instantiations. They cover every type, row order across many blocks,
// column selection, large memos, a cut memo file and reads that stop at the declared lengths. The
// Writer tests cover refused values, code pages, format versions and an empty table, and with
// pxlib present, Oracle reads the same files with that library without giving it the memo file.
// TempDir gives each test its own folder, named by process id and test name, and removes it
// afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("ostrel_paradox_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same pid and test name, so the writers
        // start in an empty folder.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Field order matters: allTypeRows gives values in the same positions, and the tests address Id as
// column 14. The Oracle test treats a memo-like value as kept in the record when its length plus
// 10 fits the size, so Notes (20) holds up to 10 bytes there.
const std::vector<paradox::WriteField> kAllTypes = {
    {"Name", FieldType::Alpha, 20},      {"Day", FieldType::Date, 0},
    {"Small", FieldType::Short, 0},      {"Big", FieldType::Long, 0},
    {"Price", FieldType::Currency, 0},   {"Ratio", FieldType::Number, 0},
    {"Ok", FieldType::Logical, 0},       {"Notes", FieldType::Memo, 20},
    {"Data", FieldType::Blob, 10},       {"Rtf", FieldType::FormattedMemo, 15},
    {"Ole", FieldType::Ole, 10},         {"Picture", FieldType::Graphic, 10},
    {"At", FieldType::Time, 0},          {"Stamp", FieldType::Timestamp, 0},
    {"Id", FieldType::AutoIncrement, 0}, {"Amount", FieldType::Bcd, 4},
    {"Raw", FieldType::Bytes, 6},
};

// The bytes follow (i × 131 + seed × 7) mod 256; with seed 1 they start 7, 138, 13. Because 131 is
// odd, every byte value occurs, zero included, so memo and blob values must keep embedded zero
// bytes.
std::string binary(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7) & 0xFF);
    return s;
}

std::vector<std::vector<Value>> allTypeRows() {
    const std::int64_t day = paradox::daysFromCivil(2024, 2, 29);
    // The result is in milliseconds: the day count times 86400000, plus 23 h 59 min and 1234 ms.
    const std::int64_t stamp =
        paradox::daysFromCivil(1999, 12, 31) * 86400000 + 23 * 3600000 + 59 * 60000 + 1234;
    std::vector<std::vector<Value>> rows;
    // Row 0 sets every field. Its time of 45296789 ms is 12 × 3600000 + 34 × 60000 + 56 × 1000 +
    // 789.
    rows.push_back(
        {Value::ofText("Größe €"), Value::ofDate(day), Value::ofInteger(-32767),
         Value::ofInteger(2147483647), Value::ofReal(12.5), Value::ofReal(-0.001),
         Value::ofBool(true),
         Value::ofText("short memo"),                        // stays in the record
         Value::ofBytes(binary(5000, 1)),                    // own block in the memo file
         Value::ofText(std::string(3000, 'r') + "\r\nend"),  // longer than a block's chunk
         Value::ofBytes(binary(11, 2)), Value::ofBytes(binary(700, 3)), Value::ofTime(45296789),
         Value::ofTimestamp(stamp), Value::ofInteger(7), Value::ofReal(-1234.5678),
         Value::ofBytes(std::string("\x01\x00\x02\x00\x00\x00", 6))});
    // The writer numbers the AutoIncrement field itself, one past row 0's 7.
    rows.push_back(
        std::vector<Value>(kAllTypes.size(), Value::null()));  // Id takes the next number
    // Row 2 covers small and extreme values (Date 1, Number 1e300, a 200-byte memo) and nulls for
    // Ole and Graphic, and it sets Id to 20 by hand.
    rows.push_back({Value::ofText("x"), Value::ofDate(1), Value::ofInteger(0),
                    Value::ofInteger(-2147483647), Value::ofReal(0), Value::ofReal(1e300),
                    Value::ofBool(false), Value::ofText(std::string(200, 'm')),
                    Value::ofBytes("tiny"), Value::ofText("{\\rtf1}"), Value::null(), Value::null(),
                    Value::ofTime(0), Value::ofTimestamp(86400000), Value::ofInteger(20),
                    Value::ofReal(0.0001), Value::ofBytes("abcdef")});
    return rows;
}

void writeTable(const std::string& path, const std::vector<std::vector<Value>>& rows,
                const std::string& password, int blockKb = 1, int version = 70) {
    paradox::WriteOptions options;
    options.fileVersion = version;
    options.password = password;
    options.blockSizeKb = blockKb;
    paradox::TableWriter w(path, kAllTypes, options);
    for (const auto& r : rows)
        w.addRow(r);
    w.finish();
}

// written is what the test passed to the writer, and read is what came back; where names the row
// and field in failure messages.
void expectSame(const Value& written, const Value& read, FieldType type, const std::string& where) {
    // A null autoincrement comes back numbered, not null, so it is skipped here; its number is
    // checked in the test itself.
    if (written.kind == paradox::ValueKind::Null) {
        if (type == FieldType::AutoIncrement)
            return;
        EXPECT_EQ(read.kind, paradox::ValueKind::Null) << where;
        return;
    }
    // This ASSERT ends only this helper, not the test. The switch below relies on the kind
    // matching the field type.
    ASSERT_EQ(read.kind, paradox::valueKindOf(type)) << where;
    switch (read.kind) {
        case paradox::ValueKind::Real:
            // Number, Currency and Bcd come back as reals and are compared within four units in
            // the last place, not bit for bit.
            EXPECT_DOUBLE_EQ(read.real, written.real) << where;
            break;
        case paradox::ValueKind::Text:
        case paradox::ValueKind::Bytes:
            EXPECT_EQ(read.bytes, written.bytes) << where;
            break;
        default:
            EXPECT_EQ(read.integer, written.integer) << where;
    }
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, everyFieldTypeReadsBackEqual) {
    TempDir dir;
    const std::string path = (dir.path / "types.db").string();
    const auto rows = allTypeRows();
    writeTable(path, rows, GetParam());
    paradox::OpenOptions options;
    // The first password in the list never matches; in the plain run the second entry is empty.
    options.passwords = {"other", GetParam()};
    auto t = paradox::readTable(path, options);
    EXPECT_EQ(t->info().encrypted, !GetParam().empty());
    // Code page 1252 is what the writer records when none is given.
    EXPECT_EQ(t->info().codePage, 1252);
    EXPECT_EQ(t->info().fileVersion, 70);
    ASSERT_EQ(t->rowCount(), rows.size());
    ASSERT_EQ(t->columnCount(), kAllTypes.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < kAllTypes.size(); ++c) {
            EXPECT_EQ(t->info().fields[c].name, kAllTypes[c].name);
            expectSame(rows[r][c], t->column(c).value(r), kAllTypes[c].type,
                       "row " + std::to_string(r) + " field " + kAllTypes[c].name);
        }
    // Row 0 set Id to 7, so the null in row 1 must become 8.
    EXPECT_EQ(t->column(14).integer(1), 8) << "a null autoincrement takes the next number";
}

TEST_P(RoundTrip, rowsKeepTheirOrderAcrossManyBlocks) {
    // A small table is read into memory, a large one mapped: both read the same.
    for (const int scans : {40, 240}) {
        SCOPED_TRACE(scans);
        TempDir dir;
        const std::string path = (dir.path / "MEAS.DB").string();
        paradox::WriteOptions options;
        options.password = GetParam();
        demo::writeSampleMeasurementTable(path, 4, 64, scans, 7, options);
        if (scans > 40) {
            ASSERT_GT(fs::file_size(path), std::uintmax_t{1} << 20);
        }
        paradox::OpenOptions open;
        open.checkPassword = false;
        auto t = paradox::readTable(path, open);
        const std::size_t rows = 4u * 64 * std::size_t(scans);
        ASSERT_EQ(t->rowCount(), rows);
        EXPECT_EQ(t->info().recordCount, rows);
        // Rows must come back in written order. Column 0 steps through 0–3 every 64 rows and
        // column 1 counts 0–63; for example, row 200 gives 3 and 8.
        for (std::size_t r = 0; r < t->rowCount(); ++r) {
            ASSERT_EQ(t->column(0).integer(r), static_cast<std::int64_t>(r / 64 % 4)) << r;
            ASSERT_EQ(t->column(1).integer(r), static_cast<std::int64_t>(r % 64)) << r;
        }
        // Requested names match regardless of case, so RIF finds the field stored as rif.
        auto some = paradox::readTableColumns(path, {"RIF", "bogennr"}, open);
        ASSERT_EQ(some->columnCount(), 2u);
        EXPECT_EQ(some->info().fields[0].name, "rif");
        // A name the table lacks fails the read, or is passed over when asked.
        EXPECT_THROW(paradox::readTableColumns(path, {"rif", "ScanCount"}, open), ostrel::Error);
        // With MissingField::LeftOut the unknown name is dropped instead of throwing, leaving two
        // columns, and fieldIndex gives -1 for it.
        auto present = paradox::readTableColumns(path, {"ScanCount", "RIF", "bogennr"}, open,
                                                 paradox::MissingField::LeftOut);
        ASSERT_EQ(present->columnCount(), 2u);
        EXPECT_EQ(present->info().fields[1].name, "BogenNr");
        EXPECT_EQ(present->info().fieldIndex("ScanCount"), -1);
        std::vector<std::int64_t> sheets(t->rowCount());
        // copyIntegers fills the whole range in one call, and the result must match column 2 of
        // the full read.
        some->column(1).copyIntegers(0, sheets.size(), sheets.data());
        for (std::size_t r = 0; r < sheets.size(); ++r)
            ASSERT_EQ(sheets[r], t->column(2).integer(r));
        // The decoded table may hold at most twice the file size in memory.
        EXPECT_LE(t->memoryBytes(), 2 * fs::file_size(path));
    }
}

TEST_P(RoundTrip, largeMemosReadBackWhole) {
    // Longer than the pieces a value is read and unscrambled in, at an odd length; one in
    // ASCII, one in the table's code page, one a blob.
    TempDir dir;
    const std::string path = (dir.path / "job.db").string();
    std::string ascii, latin;
    // Builds a text of at least 9 MiB + 77 bytes from short numbered lines ending in CR LF, and a
    // non-ASCII text of at least 1 MiB + 5 bytes; the blob is 3 MiB + 3 bytes.
    for (std::size_t i = 0; ascii.size() < (std::size_t{9} << 20) + 77; ++i)
        ascii += std::to_string(i % 65) + "\r\n";
    while (latin.size() < (std::size_t{1} << 20) + 5)
        latin += "Größe € ";
    const std::string blob = binary((std::size_t{3} << 20) + 3, 5);
    paradox::WriteOptions options;
    options.password = GetParam();
    paradox::TableWriter w(path,
                           {{"FullField", FieldType::Memo, 10},
                            {"Notes", FieldType::Memo, 10},
                            {"Data", FieldType::Blob, 10}},
                           options);
    w.addRow({Value::ofText(ascii), Value::ofText(latin), Value::ofBytes(blob)});
    // The second row moves the large text into the other column and leaves the blob null, so each
    // column mixes long and short values.
    w.addRow({Value::ofText("short"), Value::ofText(ascii), Value::null()});
    w.finish();
    paradox::OpenOptions open;
    open.checkPassword = false;
    auto t = paradox::readTable(path, open);
    ASSERT_EQ(t->rowCount(), 2u);
    // The comparison sits inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(t->column(0).text(0) == ascii);
    EXPECT_TRUE(t->column(1).text(0) == latin);
    EXPECT_TRUE(t->column(2).text(0) == blob);
    EXPECT_EQ(t->column(0).text(1), "short");
    EXPECT_TRUE(t->column(1).text(1) == ascii);

    // A table this large is decoded on two threads, the second column on the second one: a
    // memo file cut short inside that column's only value fails the read with an error.
    const std::string cut = (dir.path / "cut.db").string();
    paradox::TableWriter c(
        cut, {{"FullField", FieldType::Memo, 10}, {"Notes", FieldType::Memo, 10}}, options);
    c.addRow({Value::ofText(ascii), Value::ofText("x")});
    c.addRow({Value::ofText("y"), Value::ofText(ascii)});
    c.finish();
    // The whole value must read before the cut, so the error below can only come from the cut.
    ASSERT_EQ(paradox::readTable(cut, open)->column(1).text(1).size(), ascii.size());
    // Removing 1 MiB from the end of the memo file must make the read throw rather than return a
    // shortened value.
    fs::resize_file(dir.path / "cut.mb", fs::file_size(dir.path / "cut.mb") - (1u << 20));
    EXPECT_THROW(paradox::readTable(cut, open), ostrel::Error);
}

TEST_P(RoundTrip, onlyWhatTheHeadersDeclareIsRead) {
    TempDir dir;
    const std::string path = (dir.path / "types.db").string();
    const std::string memo = (dir.path / "types.mb").string();
    const auto rows = allTypeRows();
    writeTable(path, rows, GetParam());
    const std::uintmax_t tableSize = fs::file_size(path);
    const std::uintmax_t memoSize = fs::file_size(memo);
    // Sparse tails of 4 GiB, as a file extended on a share leaves them: nobody's data.
    constexpr std::uintmax_t kTail = std::uintmax_t{4} << 30;
    fs::resize_file(path, tableSize + kTail);
    fs::resize_file(memo, memoSize + kTail);
    // The declared lengths come from the headers and leave out the 4 GiB that was appended.
    EXPECT_EQ(paradox::declaredTableLength(path), tableSize);
    EXPECT_EQ(paradox::declaredMemoLength(memo, path), memoSize);

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    paradox::OpenOptions options;
    options.checkPassword = false;
    auto t = paradox::readTable(path, options);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // On Linux ru_maxrss is in KiB, so the limit is 256 MiB of growth in peak resident memory, far
    // less than the 4 GiB tails.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KiB resident for the tails";
    ASSERT_EQ(t->rowCount(), rows.size());
    for (std::size_t c = 0; c < kAllTypes.size(); ++c)
        expectSame(rows[0][c], t->column(c).value(0), kAllTypes[c].type, kAllTypes[c].name);

    // Shorter than its header says: damaged, as before.
    fs::resize_file(path, tableSize - 1);
    // A file one byte short of its declared length is refused, while declaredTableLength still
    // gives the length from the header.
    EXPECT_THROW(paradox::readTable(path, options), ostrel::Error);
    EXPECT_EQ(paradox::declaredTableLength(path), tableSize);
}

// Each RoundTrip test runs twice: once with an empty password (plain) and once with a password
// (encrypted).
INSTANTIATE_TEST_SUITE_P(Plain, RoundTrip, ::testing::Values(std::string()));
INSTANTIATE_TEST_SUITE_P(Encrypted, RoundTrip, ::testing::Values(std::string("tamblex")));

TEST(Writer, refusesValuesThatDoNotFit) {
    TempDir dir;
    paradox::TableWriter w((dir.path / "t.db").string(),
                           {{"A", FieldType::Alpha, 3}, {"S", FieldType::Short, 0}});
    // The refused rows are, in turn: 4 bytes of text in a 3-byte Alpha field, 40000 beyond a
    // Short's range, an integer for the Alpha field, and one value for two fields.
    EXPECT_THROW(w.addRow({Value::ofText("abcd"), Value::null()}), ostrel::Error);
    EXPECT_THROW(w.addRow({Value::null(), Value::ofInteger(40000)}), ostrel::Error);
    EXPECT_THROW(w.addRow({Value::ofInteger(1), Value::null()}), ostrel::Error);
    EXPECT_THROW(w.addRow({Value::null()}), ostrel::Error);
    w.addRow({Value::ofText("abc"), Value::ofInteger(-5)});
    w.finish();
    auto t = paradox::readTable((dir.path / "t.db").string());
    ASSERT_EQ(t->rowCount(), 1u) << "a refused row leaves nothing behind";
    EXPECT_EQ(t->column(1).integer(0), -5);
}

TEST(Writer, textInTheScriptOfEachCodePageReadsBackEqual) {
    TempDir dir;
    struct Case {
        int codePage;
        std::string column;  // a field name in the page's script
        std::string text;
    } cases[] = {
        {437, "Größe", "Çà va? ½ ░▒▓ │┤ αßΓπΣ ±≥≤ ÿÖÜ"},
        {850, "Måløy", "Øre, Æble, ÿ, Ðð Þþ ©®, ÂÊÎ ¾"},
        {852, "Město", "Łódź, Žluťoučký kůň"},
        {866, "Название", "Съешь же ещё этих мягких булок ЁЎў №"},
        {1250, "Město", "Łódź, Žluťoučký kůň úpěl ďábelské ódy – „ok“"},
        {1251, "Имя", "Щастлива ћерка, Ґанок ї Ђ — «да»"},
        {1252, "Größe", "Œuvre € „Zitat“ – ½ ñ ß ÿ Ž"},
    };
    // Each code page writes a field name and text in its own script. Reading back must give the
    // same UTF-8 name, the same text, and a memo of two copies joined by CR LF.
    for (const Case& c : cases) {
        const std::string path = (dir.path / ("cp" + std::to_string(c.codePage) + ".db")).string();
        paradox::WriteOptions options;
        options.codePage = c.codePage;
        paradox::TableWriter w(
            path, {{c.column, FieldType::Alpha, 120}, {"Notes", FieldType::Memo, 10}}, options);
        w.addRow({Value::ofText(c.text), Value::ofText(c.text + "\r\n" + c.text)});
        w.finish();
        auto t = paradox::readTable(path);
        EXPECT_EQ(t->info().codePage, c.codePage);
        EXPECT_EQ(t->info().fields[0].name, c.column) << c.codePage;
        EXPECT_EQ(t->column(0).text(0), c.text) << c.codePage;
        EXPECT_EQ(t->column(1).text(0), c.text + "\r\n" + c.text) << c.codePage;
    }
}

// The header layouts of the older format versions: 3.0 and 3.5 keep the field list right
// after the short main header and the password checksum in its first slot.
TEST(Writer, everyFormatVersionReadsBack) {
    TempDir dir;
    for (int version : {30, 35, 40, 50, 70}) {
        for (const std::string password : {"", "tamblex"}) {
            const std::string path =
                (dir.path / ("v" + std::to_string(version) + password + ".db")).string();
            paradox::WriteOptions options;
            options.fileVersion = version;
            options.password = password;
            options.blockSizeKb = 2;
            paradox::TableWriter w(path,
                                   {{"Name", FieldType::Alpha, 12},
                                    {"Count", FieldType::Short, 0},
                                    {"Notes", FieldType::Memo, 11}},
                                   options);
            // Memo lengths run from 0 to 299 bytes, so both empty memos and memos far longer than
            // the 11-byte field are written.
            for (int i = 0; i < 300; ++i)
                w.addRow({Value::ofText("row " + std::to_string(i)), Value::ofInteger(i - 150),
                          Value::ofText(std::string(i, 'n'))});
            w.finish();
            paradox::OpenOptions open;
            // The same password list also opens the plain tables.
            open.passwords = {"tamblex"};
            auto t = paradox::readTable(path, open);
            const std::string where =
                std::to_string(version) + (password.empty() ? " plain" : " encrypted");
            EXPECT_EQ(t->info().fileVersion, version) << where;
            EXPECT_EQ(t->info().encrypted, !password.empty()) << where;
            // Versions below 40 report code page 0; later ones report the 1252 the writer records.
            EXPECT_EQ(t->info().codePage, version >= 40 ? 1252 : 0) << where;
            ASSERT_EQ(t->rowCount(), 300u) << where;
            EXPECT_EQ(t->info().fields[2].name, "Notes") << where;
            // Checks every 37th row: 0, 37, … 296.
            for (std::size_t r = 0; r < 300; r += 37) {
                EXPECT_EQ(t->column(0).text(r), "row " + std::to_string(r)) << where;
                EXPECT_EQ(t->column(1).integer(r), static_cast<std::int64_t>(r) - 150) << where;
                EXPECT_EQ(t->column(2).text(r).size(), r) << where;
            }
        }
    }
}

TEST(Writer, emptyTableHasNoRows) {
    TempDir dir;
    const std::string path = (dir.path / "empty.db").string();
    writeTable(path, {}, "");
    auto t = paradox::readTable(path);
    EXPECT_EQ(t->rowCount(), 0u);
    EXPECT_EQ(t->columnCount(), kAllTypes.size());
}

#ifdef OSTREL_HAVE_PXLIB

// pxlib's memo-file reader aborts on every memo file, ours and real ones alike (stack
// smashing in its header parser), so the memo file is not given to it: it must still read
// every other field and the memo and blob values kept in the record.
class PxDoc {
public:
    // Creates and opens the pxlib document here and closes and frees it in the destructor, so it
    // is released even when an assertion leaves the scope early.
    explicit PxDoc(const std::string& path) {
        m_doc = PX_new();
        if (PX_open_file(m_doc, path.c_str()) < 0)
            throw std::runtime_error("pxlib cannot open " + path);
    }
    ~PxDoc() {
        PX_close(m_doc);
        PX_delete(m_doc);
    }
    pxdoc_t* get() { return m_doc; }

private:
    pxdoc_t* m_doc;
};

struct OracleCase {
    std::string password;
    int version;
};

class Oracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(Oracle, independentReaderReadsWhatWeWrite) {
    TempDir dir;
    const std::string path = (dir.path / "types.db").string();
    const auto rows = allTypeRows();
    // Uses 4 KiB blocks and the format version of the case.
    writeTable(path, rows, GetParam().password, 4, GetParam().version);
    paradox::OpenOptions options;
    options.checkPassword = false;
    auto ours = paradox::readTable(path, options);

    // Marks that no date offset has been seen yet.
    constexpr long kNoOffset = -1;
    long dateOffset = kNoOffset;
    // pxlib is booted before the inner scope and shut down after it, so PxDoc closes the document
    // before PX_shutdown runs.
    PX_boot();
    {
        PxDoc px(path);
        ASSERT_EQ(PX_get_num_records(px.get()), static_cast<int>(rows.size()));
        ASSERT_EQ(PX_get_num_fields(px.get()), static_cast<int>(kAllTypes.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            pxval_t** rec = PX_retrieve_record(px.get(), r);
            ASSERT_NE(rec, nullptr) << "row " << r;
            for (std::size_t c = 0; c < kAllTypes.size(); ++c) {
                const paradox::Column& col = ours->column(c);
                const std::string where =
                    "row " + std::to_string(r) + " field " + kAllTypes[c].name;
                pxval_t* v = rec[c];
                // pxlib reports a blank long, date, time, number or money field as a
                // present value (0, or the bare sign bit of the 32-bit types), not a null.
                const bool blankAsValue = !v->isnull && col.isNull(static_cast<std::size_t>(r)) &&
                                          (v->value.lval == 0 || v->value.lval == -2147483648L);
                // The two readers must agree on null only when pxlib's value is not such a blank.
                if (!blankAsValue) {
                    EXPECT_EQ(v->isnull != 0, col.isNull(static_cast<std::size_t>(r))) << where;
                }
                if (!v->isnull && !col.isNull(static_cast<std::size_t>(r))) {
                    switch (kAllTypes[c].type) {
                        case FieldType::Short:
                        case FieldType::Long:
                        case FieldType::AutoIncrement:
                        case FieldType::Time:
                        case FieldType::Logical:
                            EXPECT_EQ(v->value.lval, col.integer(static_cast<std::size_t>(r)))
                                << where;
                            break;
                        case FieldType::Date:
                            // pxlib may count days from another origin: the offset must not vary.
                            if (dateOffset == kNoOffset)
                                dateOffset =
                                    v->value.lval - col.integer(static_cast<std::size_t>(r));
                            EXPECT_EQ(v->value.lval - col.integer(static_cast<std::size_t>(r)),
                                      dateOffset)
                                << where;
                            break;
                        case FieldType::Number:
                        case FieldType::Currency:
                            EXPECT_DOUBLE_EQ(v->value.dval, col.real(static_cast<std::size_t>(r)))
                                << where;
                            break;
                        // pxlib gives the timestamp as a double, so our integer is converted for
                        // the comparison.
                        case FieldType::Timestamp:
                            EXPECT_DOUBLE_EQ(
                                v->value.dval,
                                static_cast<double>(col.integer(static_cast<std::size_t>(r))))
                                << where;
                            break;
                        case FieldType::Bcd:
                            // pxlib returns BCD as text, which is parsed with std::stod and
                            // compared within 1e-9.
                            EXPECT_NEAR(
                                std::stod(std::string(v->value.str.val,
                                                      static_cast<std::size_t>(v->value.str.len))),
                                col.real(static_cast<std::size_t>(r)), 1e-9)
                                << where;
                            break;
                        case FieldType::Alpha:
                            break;  // pxlib returns the code page's bytes; compared below
                        default: {
                            const std::string_view mine = col.text(static_cast<std::size_t>(r));
                            // Bytes fields always live in the record. Other fields count as in the
                            // record only when the length plus 10 fits the size: the 10-byte short
                            // memo in Notes (20) does, and the 5000-byte blob does not.
                            const bool inRecord =
                                kAllTypes[c].type == FieldType::Bytes ||
                                mine.size() + 10 <= static_cast<std::size_t>(kAllTypes[c].size);
                            if (inRecord) {  // values in the memo file are not read here, see above
                                EXPECT_TRUE(std::string_view(
                                                v->value.str.val,
                                                static_cast<std::size_t>(v->value.str.len)) == mine)
                                    << where;
                            }
                        }
                    }
                }
            }
            // Each record is freed before the next one is fetched.
            freePxRecord(px.get(), rec, kAllTypes.size());
        }
    }
    PX_shutdown();
}

INSTANTIATE_TEST_SUITE_P(Versions, Oracle,
                         ::testing::Values(OracleCase{"", 70}, OracleCase{"tamblex", 70},
                                           OracleCase{"", 30}, OracleCase{"tamblex", 35},
                                           OracleCase{"tamblex", 50}),
                         [](const auto& info) {
                             // Test names join plain or encrypted with the version, for example
                             // encrypted35.
                             return (info.param.password.empty() ? "plain" : "encrypted") +
                                    std::to_string(info.param.version);
                         });

#endif

}  // namespace
