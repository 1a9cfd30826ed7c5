// Strip memos of any text: the colour list, the statistics table and the figures drawn for
// every field must neither crash nor take memory in proportion to a number in the text.
#include "figures/strip_model.h"
#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    // The input feeds all four memos in turn, split at a form feed.
    const QStringList parts = text.split(QLatin1Char('\f'));
    StripMemos memos;
    for (int s = 0; s < 4 && s < parts.size(); ++s) {
        QString memo = parts[s];
        memo.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        memos[std::size_t(s)] = memo.split(QLatin1Char('\n'));
    }
    StripColorTable colours;
    fillStripColors(colours, memos);
    StripTable table;
    try {
        table = StripTable::fromMemos(memos);
    } catch (const ostrel::Error&) {
        return 0;  // a header that is no pair of numbers
    }
    // Rows are kept only as the memos hold them.
    std::size_t lines = 0;
    for (const QStringList& memo : memos) {
        lines += std::size_t(memo.size());
    }
    if (table.storedRows() > lines) {
        std::abort();
    }
    StripLayout layout;
    layout.fieldCount = 255;
    layout.unitLength = 1;
    for (int f = 0; f < 64; ++f) {
        layout.fullField[std::size_t(f)] = f % 3 == 0 ? 99999 : f + 1;
    }
    for (int s = 1; s <= 4; ++s) {
        const auto fields = stripFigures(table, colours, s, layout);
        if (fields.size() > 64) {
            std::abort();
        }
    }
    return 0;
}
