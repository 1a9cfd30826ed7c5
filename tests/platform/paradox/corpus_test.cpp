// The reader against tables written by other programs (../shared/corpus/paradox).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/error.h"
#include "platform/paradox/table.h"

namespace {

namespace fs = std::filesystem;

// Checks the table reader against sample tables in the paradox folder of the build's corpus
// directory, and each test skips when that folder is absent. The parameterised test reads one
// named sample and renders it with dump as tab-separated lines: a header of field names, then one
// line per row. It compares those lines with the sample's .expected.tsv after patching the cells
// listed in kDisagreements. The other tests check that every sample reads without error, that
// copies cut to their declared lengths read the same, and that the memo and encrypted-memo samples
// hold the expected values. Most reads turn password checking off so that encrypted samples open
// without one.
fs::path corpusDir() {
    return fs::path(OSTREL_CORPUS_DIR) / "paradox";
}

// Reads in binary mode and drops one trailing CR per line, so expected files saved with CR LF or
// LF line ends give the same lines. A missing file gives an empty vector, and the size check in
// the test then reports it.
std::vector<std::string> readLines(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A CR LF pair counts as one line break in the expected files.
std::string crlfAsOne(std::string s) {
    // Works on the escaped text that formatValueTsv produces, so a break written as backslash-r
    // backslash-n and one written as backslash-n compare equal. Each pass searches again from the
    // start until no pair is left.
    for (std::size_t at; (at = s.find("\\r\\n")) != std::string::npos;)
        s.replace(at, 4, "\\n");
    return s;
}

// Builds the layout of the expected files: the first line joins the field names with tabs, and
// each later line joins a row's cells as formatValueTsv renders them, with CR LF pairs folded. A
// table without rows gives the header line alone.
std::vector<std::string> dump(const paradox::DecodedTable& t) {
    std::vector<std::string> lines;
    std::string head;
    for (std::size_t c = 0; c < t.columnCount(); ++c)
        head += (c ? "\t" : "") + t.info().fields[c].name;
    lines.push_back(head);
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < t.columnCount(); ++c)
            line += (c ? "\t" : "") + crlfAsOne(paradox::formatValueTsv(t.column(c), r));
        lines.push_back(line);
    }
    return lines;
}

// Samples use either case for the extension, so both are tried, lower case first. Returns an empty
// path when neither file exists, and the test asserts on that.
fs::path findTable(const std::string& stem) {
    for (const char* ext : {".db", ".DB"}) {
        fs::path p = corpusDir() / (stem + ext);
        if (fs::exists(p))
            return p;
    }
    return {};
}

// Where the expected files disagree with the format. A field whose bytes are all zero is
// blank in every type; the other reader prints a blank money field as 0.
struct Disagreement {
    const char* table;
    std::size_t line;    // 1-based, header = 1
    std::size_t column;  // 0-based
    const char* ours;
};
constexpr Disagreement kDisagreements[] = {{"TypSammlung", 3, 2, "NULL"}};

// Splits the line on tabs, replaces one cell and joins the cells again. cells.at throws when the
// line has fewer than column + 1 cells, so a bad entry fails the test.
std::string replaceColumn(const std::string& line, std::size_t column, const std::string& value) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');)
        cells.push_back(cell);
    cells.at(column) = value;
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i)
        out += (i ? "\t" : "") + cells[i];
    return out;
}

class CorpusExpected : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusExpected, readsAsTheExpectedFileSays) {
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "sample folder " << corpusDir() << " is absent";
    const std::string stem = GetParam();
    const fs::path table = findTable(stem);
    ASSERT_FALSE(table.empty()) << stem;
    paradox::OpenOptions options;
    options.checkPassword = false;
    auto t = paradox::readTable(table.string(), options);
    std::vector<std::string> expected = readLines(corpusDir() / (stem + ".expected.tsv"));
    // d.line is 1-based, so the header is index 0. at() throws if the expected file is shorter
    // than the entry assumes.
    for (const Disagreement& d : kDisagreements)
        if (stem == d.table)
            expected.at(d.line - 1) = replaceColumn(expected.at(d.line - 1), d.column, d.ours);
    const std::vector<std::string> actual = dump(*t);
    // The sizes are asserted first so the loop can index both vectors; each differing line is then
    // reported by its 1-based number.
    ASSERT_EQ(actual.size(), expected.size()) << stem;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << stem << " line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Samples, CorpusExpected,
                         ::testing::Values("country", "biolife", "TypSammlung", "encrypted"));

TEST(Corpus, everySampleTableReads) {
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "sample folder " << corpusDir() << " is absent";
    paradox::OpenOptions options;
    options.checkPassword = false;
    int tables = 0;
    for (const auto& e : fs::directory_iterator(corpusDir())) {
        std::string ext = e.path().extension().string();
        if (ext != ".db" && ext != ".DB")
            continue;
        ++tables;
        EXPECT_NO_THROW(paradox::readTable(e.path().string(), options)) << e.path();
    }
    // At least 8 tables must be found, so an emptied or misplaced folder cannot pass with nothing
    // read.
    EXPECT_GE(tables, 8);
}

// A working copy holds what the headers declare; cut there, every sample reads the same.
TEST(Corpus, aCopyCutWhereTheHeadersEndReadsTheSame) {
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "sample folder " << corpusDir() << " is absent";
    // The folder name carries the process id so that concurrent runs do not copy into the same
    // place; copy_file throws if a target already exists.
    const fs::path cut =
        fs::temp_directory_path() / ("ostrel_corpus_cut_" + std::to_string(::getpid()));
    fs::create_directories(cut);
    paradox::OpenOptions options;
    options.checkPassword = false;
    for (const auto& e : fs::directory_iterator(corpusDir())) {
        const std::string ext = e.path().extension().string();
        if (ext != ".db" && ext != ".DB")
            continue;
        const fs::path table = cut / e.path().filename();
        fs::copy_file(e.path(), table);
        // The copy is cut to the length worked out from the table's header, so any bytes past what
        // the header accounts for are gone.
        fs::resize_file(table, paradox::declaredTableLength(table.string()));
        const std::string memo = paradox::memoFilePath(e.path().string());
        if (!memo.empty()) {
            const fs::path memoCopy = cut / fs::path(memo).filename();
            fs::copy_file(memo, memoCopy);
            // The declared memo length must not exceed the real file, because resize_file would
            // otherwise grow the copy with zeros instead of cutting it.
            const std::uint64_t length = paradox::declaredMemoLength(memo, e.path().string());
            EXPECT_LE(length, fs::file_size(memo)) << memo;
            fs::resize_file(memoCopy, length);
        }
        EXPECT_EQ(dump(*paradox::readTable(table.string(), options)),
                  dump(*paradox::readTable(e.path().string(), options)))
            << e.path();
        fs::remove(table);
    }
    fs::remove_all(cut);
}

TEST(Corpus, memoKeptInTheRecordAndInTheMemoFile) {
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "sample folder " << corpusDir() << " is absent";
    // Default options are used, so this sample must open with password checking on.
    auto t = paradox::readTable((corpusDir() / "memo.db").string());
    ASSERT_EQ(t->rowCount(), 2u);
    EXPECT_EQ(t->column(0).integer(0), 1);
    EXPECT_EQ(t->column(1).text(0).size(), 555u);
    EXPECT_EQ(t->column(0).integer(1), 2);
    std::string second(t->column(1).text(1));
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.substr(0, 11), "01234567890");
    EXPECT_TRUE(second.substr(11) == "\n" || second.substr(11) == "\r\n") << second;
}

TEST(Corpus, encryptedMemoDecodesAndUnknownPasswordIsRefused) {
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "sample folder " << corpusDir() << " is absent";
    const std::string path = (corpusDir() / "encryptedmemo.db").string();
    paradox::OpenOptions unchecked;
    unchecked.checkPassword = false;
    auto t = paradox::readTable(path, unchecked);
    ASSERT_EQ(t->rowCount(), 2u);
    EXPECT_TRUE(t->info().encrypted);
    // Only memo columns are checked: both rows must decode to a non-empty value even though no
    // password was given.
    for (std::size_t c = 0; c < t->columnCount(); ++c) {
        if (t->column(c).type() != paradox::FieldType::Memo)
            continue;
        for (std::size_t r = 0; r < 2; ++r) {
            EXPECT_FALSE(t->column(c).isNull(r));
            EXPECT_FALSE(t->column(c).text(r).empty());
        }
    }
    paradox::OpenOptions viewer;
    // This password list does not match the table. With checking on by default the open must fail,
    // and the error must name the file and mention the password.
    viewer.passwords = {"tamblex"};
    try {
        paradox::readTable(path, viewer);
        FAIL() << "a table with an unregistered password was opened";
    } catch (const ostrel::Error& e) {
        EXPECT_NE(std::string(e.what()).find("encryptedmemo.db"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
    }
}

}  // namespace
