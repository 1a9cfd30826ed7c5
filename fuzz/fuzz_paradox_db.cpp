// libFuzzer target: the table reader over arbitrary .DB bytes (no memo file, then the
// same bytes also standing in as the memo file).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/error.h"
#include "platform/paradox/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    paradox::OpenOptions options;
    options.checkPassword = false;
    for (int withMemo = 0; withMemo < 2; ++withMemo) {
        try {
            auto t = paradox::readTableFromMemory("fuzz.db", bytes, withMemo ? &bytes : nullptr,
                                                  options);
            for (std::size_t c = 0; c < t->columnCount(); ++c)
                for (std::size_t r = 0; r < t->rowCount(); ++r)
                    (void)paradox::formatValueTsv(t->column(c), r);
        } catch (const ostrel::Error&) {
        }
    }
    return 0;
}
