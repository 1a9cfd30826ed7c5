// libFuzzer target: the memo-file reader. A fixed table whose memo and blob fields point
// at the first blocks of the memo file (own blocks and sub-allocated slots) is read with
// the fuzz input as its .MB, plain and encrypted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "platform/core/error.h"
#include "platform/paradox/table.h"

namespace {

std::vector<std::uint8_t> slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the table once and patches some references into sub-allocated slots.
std::vector<std::uint8_t> makeTable(const std::string& password) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("ostrel_fuzz_mb_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path db = dir / (password.empty() ? "plain.db" : "crypt.db");
    paradox::WriteOptions options;
    options.password = password;
    paradox::TableWriter w(db.string(),
                           {{"Notes", paradox::FieldType::Memo, 12},
                            {"Data", paradox::FieldType::Blob, 10},
                            {"Picture", paradox::FieldType::Graphic, 10}},
                           options);
    for (int i = 0; i < 6; ++i)
        w.addRow({paradox::Value::ofText(std::string(40 + i * 300, 'a')),
                  paradox::Value::ofBytes(std::string(20 + i, 'b')),
                  paradox::Value::ofBytes(std::string(5000, 'c'))});
    w.finish();
    std::vector<std::uint8_t> bytes = slurp(db);
    // OSTREL_FUZZ_SEED_DIR=folder keeps the matching memo files there as seeds.
    if (const char* seeds = std::getenv("OSTREL_FUZZ_SEED_DIR")) {
        std::error_code ec;
        fs::copy_file(fs::path(db).replace_extension(".mb"),
                      fs::path(seeds) / db.filename().replace_extension(".mb"),
                      fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(dir);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> plain = makeTable("");
    static const std::vector<std::uint8_t> crypt = makeTable("fuzz");
    const std::span<const std::uint8_t> memo(data, size);
    paradox::OpenOptions options;
    options.checkPassword = false;
    for (const auto* table : {&plain, &crypt}) {
        try {
            auto t = paradox::readTableFromMemory("fuzz.db", *table, &memo, options);
            for (std::size_t c = 0; c < t->columnCount(); ++c)
                for (std::size_t r = 0; r < t->rowCount(); ++r)
                    (void)t->column(c).text(r).size();
        } catch (const ostrel::Error&) {
        }
    }
    return 0;
}
