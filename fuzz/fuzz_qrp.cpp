// Stored report files from arbitrary bytes: the header, the detection of its length and the
// walk along the page records must either succeed or raise ostrel::Error, never read
// outside the input.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "platform/core/error.h"
#include "platform/qrp/stored_report_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto file = qrp::StoredReportFile::fromBytes(
            QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
            QStringLiteral("fuzz.qrp"));
        // Visit from the end first so that both the direct last-page path and the chain walk
        // are exercised.
        for (int n = file.pageCount(); n >= 1 && n > file.pageCount() - 3; --n) {
            (void)file.pageBytes(n);
        }
        for (int n = 1; n <= file.pageCount() && n <= 64; ++n)
            (void)file.pageInfo(n);
    } catch (const ostrel::Error&) {
    }
    return 0;
}
