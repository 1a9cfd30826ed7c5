// Private-profile text of any bytes: reading, changing and writing back in memory must
// neither crash nor lose the lines a change does not touch.
#include "platform/profile/profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    profile::ProfileFile file(QStringLiteral("fuzz.ini"), bytes);
    for (const QString& section : {QStringLiteral("Machine"), QStringLiteral("Selected")}) {
        for (const QString& line : file.readSection(section)) {
            if (line.contains(QLatin1Char('=')) &&
                line.section(QLatin1Char('='), 1).size() > profile::kMaxValueLength) {
                std::abort();  // a value longer than a read may give
            }
        }
        (void)file.readString(section, QStringLiteral("NAME1"), QStringLiteral("d"));
    }
    file.writeString(QStringLiteral("Selected"), QStringLiteral("Machine"), QStringLiteral("3"));
    file.deleteSection(QStringLiteral("Machine"));
    file.writeString(QStringLiteral("Machine"), QStringLiteral("NAME1"), QStringLiteral("x"));
    const profile::ProfileFile again(QStringLiteral("fuzz.ini"), file.bytes());
    if (again.readString(QStringLiteral("Machine"), QStringLiteral("NAME1")) !=
            QLatin1String("x") ||
        again.readString(QStringLiteral("Selected"), QStringLiteral("Machine")) !=
            QLatin1String("3")) {
        std::abort();  // a write that does not read back
    }
    return 0;
}
