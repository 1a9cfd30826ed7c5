// Strip memos of any bytes: the colour list, the statistics table and the figures drawn for
// every field must neither crash nor take memory in proportion to a number in the text, and
// the memo's lines read from its bytes must be those of the memo read as one text.
#include "figures/strip_model.h"
#include "platform/core/error.h"
#include "settings/text_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input feeds all four memos in turn, split at a form feed.
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    StripMemos memos;
    qsizetype start = 0;
    for (std::size_t s = 0; s < 4 && start <= input.size(); ++s) {
        qsizetype end = input.indexOf('\f', start);
        if (end < 0) {
            end = input.size();
        }
        memos.bytes[s] = input.sliced(start, end - start).toByteArray();
        start = end + 1;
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
    // Lines read from the bytes show what the memo decoded as one text shows, line by line,
    // and read as the same numbers.
    std::size_t lines = 0;
    for (const QByteArray& memo : memos.bytes) {
        const QStringList texts = splitTextLines(QString::fromUtf8(memo));
        TextLineCursor cursor = memoLines(memo);
        QByteArrayView line;
        for (const QString& text : texts) {
            bool ok = false;
            const int value = text.toInt(&ok, 10);
            if (!cursor.next(line) || memoLineText(line) != text ||
                memoLineInteger(line) != (ok ? value : 0)) {
                std::abort();
            }
        }
        if (cursor.next(line)) {
            std::abort();
        }
        lines += std::size_t(texts.size());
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
