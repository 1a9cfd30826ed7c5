// Damaged and refused tables: each gives an error naming the file and, where it applies,
// the block or record, and never reads outside the input.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/core/error.h"
#include "platform/paradox/table.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Writes a 150-row table with TableWriter, keeps its table and memo bytes, and checks that damaged
// copies are refused with an ostrel::Error that names the file and contains an expected phrase.
// Each Damage pairs a name with a lambda that edits the bytes. The parameterised test applies one
// Damage to fresh copies and reads them with readTableFromMemory, so no damaged file is written.
// Separate tests check that a memo error names the record, that a missing memo file is named while
// other columns still read, that only a listed password opens an encrypted table, and that a
// missing file is named. The offsets assume a 0x800-byte header followed by 1 KiB blocks of
// 16-byte records.
constexpr std::size_t kHeader = 0x800;  // header size of the small fixture table
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kRecord = 16;  // Id long + Notes memo of 12 (2 leading bytes)

Bytes slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes v low byte first; for example, 0xF000 gives 0x00 then 0xF0. at() throws if the offset
// lies outside the buffer.
void put16(Bytes& b, std::size_t at, unsigned v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// 150 rows over three 1 KiB blocks, every memo in the memo file.
struct Fixture {
    fs::path dir =
        fs::temp_directory_path() / ("ostrel_paradox_errors_" + std::to_string(::getpid()));
    Bytes db, mb;
    // The shortest value, "memo number 0", is 13 bytes, which is longer than the 12-byte field, so
    // every memo goes to the memo file.
    Fixture(const std::string& password = {}) {
        fs::create_directories(dir);
        paradox::WriteOptions options;
        options.blockSizeKb = 1;
        options.password = password;
        paradox::TableWriter w(
            (dir / "bad.db").string(),
            {{"Id", paradox::FieldType::Long, 0}, {"Notes", paradox::FieldType::Memo, 12}},
            options);
        for (int i = 0; i < 150; ++i)
            w.addRow({paradox::Value::ofInteger(i),
                      paradox::Value::ofText("memo number " + std::to_string(i))});
        w.finish();
        db = slurp(dir / "bad.db");
        mb = slurp(dir / "bad.mb");
    }
    ~Fixture() { fs::remove_all(dir); }
};

// Returns the message of an ostrel::Error thrown by f, or "(no error)" when f returns normally,
// which then fails the phrase checks. Any other exception propagates and fails the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ostrel::Error& e) {
        return e.what();
    }
    return "(no error)";
}

struct Damage {
    const char* name;
    std::function<void(Bytes& db, Bytes& mb)> apply;
    const char* says;  // part of the message besides the file name
};
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// Header values are 16-bit and little-endian. Bytes 0–1 are set to 18 where the fields add up to
// 16, and bytes 2–3 to 0xF000 (61440), which is past the file. The first two bytes of a block name
// the next block: writing 1 into block 2 makes the chain loop, and writing 900 into block 1 leaves
// the file. Bytes 4–5 of block 2 are set to 1120 (70 × 16), which is more than a 1 KiB block
// holds. Cutting at 0x800 + 1024 + 100 leaves block 2 only partly present.
const Damage kDamages[] = {
    {"tooShortForAHeader", [](Bytes& db, Bytes&) { db.resize(40); }, "not a table file"},
    {"truncatedInTheBlocks", [](Bytes& db, Bytes&) { db.resize(kHeader + kBlock + 100); },
     "truncated"},
    {"headerSizeBeyondTheFile", [](Bytes& db, Bytes&) { put16(db, 2, 0xF000); },
     "exceeds the file size"},
    {"recordSizeDisagreesWithFields", [](Bytes& db, Bytes&) { put16(db, 0, kRecord + 2); },
     "record size"},
    {"unknownFieldType", [](Bytes& db, Bytes&) { db.at(0x78) = 0x33; }, "unknown type 0x33"},
    {"blockChainLoops", [](Bytes& db, Bytes&) { put16(db, kHeader + kBlock, 1); },
     "loops back to block 1"},
    {"blockChainLeavesTheFile", [](Bytes& db, Bytes&) { put16(db, kHeader, 900); },
     "block 900, outside"},
    {"recordsOverflowTheBlock",
     [](Bytes& db, Bytes&) { put16(db, kHeader + kBlock + 4, 70 * kRecord); }, "block 2 states"},
    {"memoReferenceOutsideTheMemoFile",
     [](Bytes& db, Bytes&) {
         // Records start 6 bytes into the block; skipping the first record's 4-byte Id and the
         // memo field's 2 leading bytes reaches its memo reference.
         const std::size_t ref = kHeader + 6 + 4 + 2;
         db.at(ref + 2) = 0x70;  // offset 0x700000 + slot
     },
     "outside the memo file"},
    {"memoLengthDisagrees", [](Bytes& db, Bytes&) { db.at(kHeader + 6 + 4 + 2 + 4) += 1; },
     "disagrees with the record's"},
    {"memoBlockOfWrongType", [](Bytes&, Bytes& mb) { mb.at(4096) = 7; }, "block of type 7"},
};

class DamagedTable : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedTable, isRefusedWithAClearError) {
    // A fresh Fixture per damage means no edit carries over into the next case.
    Fixture fx;
    Bytes db = fx.db, mb = fx.mb;
    GetParam().apply(db, mb);
    std::span<const std::uint8_t> memo(mb);
    const std::string message = errorOf([&] { paradox::readTableFromMemory("bad.db", db, &memo); });
    EXPECT_NE(message.find("bad.db"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedTable, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedTable, memoErrorNamesTheRecord) {
    Fixture fx;
    Bytes db = fx.db;
    // This is the same reference byte in the record at index 4 (kRecord × 4 past the first), which
    // the message counts from 1 as record 5.
    db.at(kHeader + 6 + kRecord * 4 + 4 + 2 + 2) = 0x70;  // fifth row
    std::span<const std::uint8_t> memo(fx.mb);
    const std::string message = errorOf([&] { paradox::readTableFromMemory("bad.db", db, &memo); });
    EXPECT_NE(message.find("record 5, field Notes"), std::string::npos) << message;
}

TEST(DamagedTable, missingMemoFileIsNamed) {
    Fixture fx;
    fs::remove(fx.dir / "bad.mb");
    const std::string message = errorOf([&] { paradox::readTable((fx.dir / "bad.db").string()); });
    EXPECT_NE(message.find("bad.MB, which is missing"), std::string::npos) << message;
    // The fields that need no memo file still read.
    auto ids = paradox::readTableColumns((fx.dir / "bad.db").string(), {"Id"});
    EXPECT_EQ(ids->rowCount(), 150u);
}

TEST(Password, onlyARegisteredPasswordOpensTheTable) {
    Fixture fx("tamblex");
    const std::string path = (fx.dir / "bad.db").string();
    paradox::OpenOptions wrong;
    // One wrong password differs from the right one only in case, so matching is exact. All three
    // opens, including readTable with no options, must fail and name the path.
    wrong.passwords = {"Tamblex", "secret"};
    for (const auto& open : {std::function<void()>([&] { paradox::readTable(path, wrong); }),
                             std::function<void()>([&] { paradox::readTableInfo(path, wrong); }),
                             std::function<void()>([&] { paradox::readTable(path); })}) {
        const std::string message = errorOf(open);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("password"), std::string::npos) << message;
    }
    paradox::OpenOptions right;
    right.passwords = {"secret", "tamblex"};
    auto t = paradox::readTable(path, right);
    ASSERT_EQ(t->rowCount(), 150u);
    EXPECT_EQ(t->column(1).text(149), "memo number 149");
    paradox::OpenOptions unchecked;
    // With checking off, the table reads without any password.
    unchecked.checkPassword = false;
    EXPECT_EQ(paradox::readTable(path, unchecked)->column(0).integer(100), 100);
}

TEST(Open, missingFileIsNamed) {
    const std::string message = errorOf([] { paradox::readTableInfo("/nonexistent/JOB.DB"); });
    EXPECT_NE(message.find("/nonexistent/JOB.DB"), std::string::npos) << message;
}

}  // namespace
