// Generated measurement tables in the press's layout, for benchmarks, tests and the
// demo installation.

#include <cstdint>

#include "platform/core/error.h"
#include "platform/paradox/table.h"

namespace paradox {

// Fills a measurement table with strips*fields*scans synthetic rows, ordered by scan, then strip,
// then field. The rows are driven by a xorshift generator, so the same seed gives the same values.
void writeSampleMeasurementTable(const std::string& path, int strips, int fields, int scans,
                                 std::uint32_t seed, const WriteOptions& options) {
    // A scan count of 0 is accepted and produces a table with no rows.
    if (strips < 1 || strips > 4 || fields < 1 || fields > 64 || scans < 0)
        throw ostrel::Error(path +
                            ": sample layout needs 1-4 strips, 1-64 fields and a scan count >= 0");
    // Copied so the block size can be raised without touching the caller's options.
    WriteOptions opts = options;
    // Computed in size_t so that, for example, 4*64*scans cannot overflow int; the threshold is
    // 65535*255 = 16,711,425 rows.
    const std::size_t rows = static_cast<std::size_t>(strips) * static_cast<std::size_t>(fields) *
                             static_cast<std::size_t>(scans);
    // 16-byte records: 4 KiB blocks hold 255 of them, enough for 16 million rows.
    if (rows > 65535u * 255u && opts.blockSizeKb < 32)
        opts.blockSizeKb = 32;
    TableWriter writer(path,
                       {{"MK", FieldType::Short, 0},
                        {"FeldNr", FieldType::Short, 0},
                        {"BogenNr", FieldType::Long, 0},
                        {"meas", FieldType::Short, 0},
                        {"rif", FieldType::Short, 0},
                        {"prealarm", FieldType::Short, 0},
                        {"alarm", FieldType::Short, 0}},
                       opts);
    // A xorshift state of zero would stay zero forever, so seed 0 is replaced by 1.
    std::uint32_t state = seed ? seed : 1;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // The row is reused for every record, and only the integer members change.
    std::vector<Value> row(7, Value::ofInteger(0));
    std::int64_t sheet = 0;
    for (int scan = 0; scan < scans; ++scan) {
        // Each scan advances the sheet number by 10 to 29, so sheet numbers strictly increase and
        // the first is between 10 and 29.
        sheet += 10 + static_cast<std::int64_t>(next() % 20);
        for (int s = 0; s < strips; ++s) {
            for (int f = 0; f < fields; ++f) {
                // Solids near 1.40 density; every fourth field a halftone near 0.60.
                const std::int64_t rif = (f % 4 == 3) ? 60 + (f % 7) : 130 + (f * 7 + s * 3) % 40;
                // Noise lies in -20..20, so meas stays within 20 of rif.
                const std::int64_t noise = static_cast<std::int64_t>(next() % 41) - 20;
                row[0].integer = s;
                row[1].integer = f;
                row[2].integer = sheet;
                row[3].integer = rif + noise;
                row[4].integer = rif;
                row[5].integer = 8;
                row[6].integer = 15;
                writer.addRow(row);
            }
        }
    }
    // Writes the .DB file, as the writer's header describes.
    writer.finish();
}

}  // namespace paradox
