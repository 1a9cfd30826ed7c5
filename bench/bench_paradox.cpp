// Speed and memory of the table reader on a generated measurement table of 1,280,000 rows
// (4 strips x 64 fields x 5,000 scans), as a press writes them, and on a job row with two
// memos of 100 MB each in an encrypted table. Prints its figures.
//
//   bench_paradox [scans] [memo megabytes]   (default 5000 and 100)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo/demo_installation.h"
#include "platform/paradox/table.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Touches every value so the decoding cannot be skipped.
std::int64_t checksum(const paradox::DecodedTable& t) {
    std::int64_t sum = 0;
    for (std::size_t c = 0; c < t.columnCount(); ++c) {
        const paradox::Column& col = t.column(c);
        for (std::size_t r = 0; r < t.rowCount(); ++r)
            sum += col.integer(r);
    }
    return sum;
}

// A line "key: N kB" of /proc/self/status in megabytes; 0 when there is none.
double statusMb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    return 0;
}

// A job row whose FullField and stripecolor1 memos hold megabytes each of short lines, read
// back: the memo bytes should be held once, in their columns.
void benchMemos(const std::filesystem::path& dir, std::size_t megabytes) {
    const std::string path = (dir / "job.db").string();
    {
        std::string memo;
        memo.reserve(megabytes * 1000 * 1000 + 8);
        for (std::size_t i = 0; memo.size() < megabytes * 1000 * 1000; ++i)
            memo += std::to_string(i % 65) + "\r\n";
        paradox::WriteOptions options;
        options.password = "tamblex";
        paradox::TableWriter writer(path,
                                    {{"Nr", paradox::FieldType::Long, 0},
                                     {"FullField", paradox::FieldType::Memo, 10},
                                     {"stripecolor1", paradox::FieldType::Memo, 10}},
                                    options);
        writer.addRow({paradox::Value::ofInteger(1), paradox::Value::ofText(memo),
                       paradox::Value::ofText(memo)});
        writer.finish();
    }
    paradox::OpenOptions open;
    open.passwords = {"tamblex"};
    // The peak is measured from here on (writing 5 there resets it).
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = statusMb("VmRSS");
    const auto t0 = Clock::now();
    auto table = paradox::readTable(path, open);
    const double readS = seconds(t0);
    std::printf(
        "job row, 2 memos      %zu MB each: read %.3f s, decoded %zu bytes, peak memory "
        "+%.0f MB (goal: about the memos' size once)\n",
        megabytes, readS, table->memoryBytes(), statusMb("VmHWM") - before);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int scans = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const fs::path dir =
        fs::temp_directory_path() / ("ostrel_bench_paradox_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "A12.DB").string();

    auto t0 = Clock::now();
    demo::writeSampleMeasurementTable(path, 4, 64, scans, 42);
    const double writeS = seconds(t0);
    const auto fileSize = fs::file_size(path);

    double best = 1e9;
    std::size_t rows = 0, columns = 0, memory = 0;
    std::int64_t sum = 0;
    for (int i = 0; i < 5; ++i) {
        t0 = Clock::now();
        auto table = paradox::readTable(path);
        best = std::min(best, seconds(t0));
        rows = table->rowCount();
        columns = table->columnCount();
        memory = table->memoryBytes();
        sum = checksum(*table);
    }

    double bestColumn = 1e9;
    for (int i = 0; i < 5; ++i) {
        t0 = Clock::now();
        auto meas = paradox::readTableColumns(path, {"meas"});
        bestColumn = std::min(bestColumn, seconds(t0));
    }

    const int opens = 2000;
    t0 = Clock::now();
    std::size_t fields = 0;
    for (int i = 0; i < opens; ++i)
        fields += paradox::readTableInfo(path).fields.size();
    const double openMs = seconds(t0) * 1000.0 / opens;

    std::printf("table                 %zu rows x %zu fields, %llu bytes on disk\n", rows, columns,
                static_cast<unsigned long long>(fileSize));
    std::printf("write                 %.3f s\n", writeS);
    std::printf("decode all columns    %.3f s = %.1f million rows/s (target >= 10)\n", best,
                rows / best / 1e6);
    std::printf("decode one column     %.3f s = %.1f million rows/s\n", bestColumn,
                rows / bestColumn / 1e6);
    std::printf("open (header, fields) %.4f ms (target <= 1 ms)\n", openMs);
    std::printf("decoded memory        %zu bytes = %.2f x file size (target <= 2)\n", memory,
                static_cast<double>(memory) / static_cast<double>(fileSize));
    std::printf("(checksum %lld, fields %zu)\n", static_cast<long long>(sum), fields);
    // Last: its peak would hide the figures above.
    benchMemos(dir, argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 100);
    fs::remove_all(dir);
    return 0;
}
