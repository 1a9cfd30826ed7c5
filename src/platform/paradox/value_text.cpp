// Text form of decoded values, shared by the table command, the query command and the
// text export, and the calendar arithmetic of the stored day numbers.

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/paradox/table.h"

namespace paradox {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Non-finite values print as words. Other values first go through rounding (unless BCD), then
// print in fixed notation: BCD with exactly six decimals, the rest with the shortest digits that
// read back to the same double.
std::string formatReal(double v, bool bcd) {
    if (!std::isfinite(v))
        return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    char buf[400];
    if (!bcd) {
        // Fifteen significant digits, as the engine itself prints floating-point values:
        // 19.6850393700787, not the binary value's 19.68503937007874.
        std::to_chars_result e =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
        // Reading the 15-digit text back replaces v with the double nearest to it, so the shortest
        // fixed print below shows those digits and no more.
        std::from_chars(buf, e.ptr, v);
    }
    std::to_chars_result r =
        bcd ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6)
            : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    // The shortest fixed form of negative zero is "-0"; it is shown as plain zero.
    if (s == "-0")
        s = "0";
    return s;
}

// Converts a stored day number to year-month-day through civilFromDays, with the year padded to at
// least four digits.
std::string formatDate(std::int64_t days) {
    int y, m, d;
    civilFromDays(days, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string formatTime(std::int64_t ms) {
    // Reduces any count, negative included, into 0 to 86399999 within one day; for example -1000
    // becomes 86399000, shown as 23:59:59.
    ms = ((ms % kMsPerDay) + kMsPerDay) % kMsPerDay;
    char buf[32];
    const int h = static_cast<int>(ms / 3600000), mi = static_cast<int>(ms / 60000 % 60),
              s = static_cast<int>(ms / 1000 % 60);
    const int milli = static_cast<int>(ms % 1000);
    // The millisecond part is appended only when it is nonzero, so whole seconds print as
    // HH:MM:SS.
    if (milli)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, mi, s, milli);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
    return buf;
}

// Escapes tab, line feed, carriage return and backslash so that every value stays on one line and
// in one tab-separated field; escaping the backslash itself keeps the result reversible.
std::string escapeText(std::string_view s) {
    // Sized exactly up front: a memo of a hundred megabytes with a line break on every line
    // would otherwise grow the text twice over on its way out.
    const auto escapes = std::count_if(s.begin(), s.end(), [](char c) {
        return c == '\t' || c == '\n' || c == '\r' || c == '\\';
    });
    std::string out;
    out.reserve(s.size() + static_cast<std::size_t>(escapes));
    for (char c : s) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Binary contents are not printed; the text holds the byte count and the lowercase hex MD5 digest,
// so equal contents give equal text.
std::string formatBlob(std::string_view bytes) {
    const QByteArray md5 =
        QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Md5)
            .toHex();
    return "blob:" + std::to_string(bytes.size()) + ":" + md5.toStdString();
}

// Only the argument that matches kind is read: integer for Integer, Bool, Date, Time and
// Timestamp; real for Real; bytes for Text and Bytes.
std::string formatValue(ValueKind kind, std::int64_t integer, double real, std::string_view bytes,
                        bool bcd) {
    switch (kind) {
        case ValueKind::Null:
            return "NULL";
        case ValueKind::Integer:
            return std::to_string(integer);
        case ValueKind::Real:
            return formatReal(real, bcd);
        case ValueKind::Bool:
            return integer ? "TRUE" : "FALSE";
        case ValueKind::Date:
            return formatDate(integer);
        case ValueKind::Time:
            return formatTime(integer);
        case ValueKind::Timestamp: {
            // Stored as milliseconds whose day part counts like a date value.
            const std::int64_t days =
                integer >= 0 ? integer / kMsPerDay : -((-integer + kMsPerDay - 1) / kMsPerDay);
            return formatDate(days) + " " + formatTime(integer - days * kMsPerDay);
        }
        case ValueKind::Text:
            return escapeText(bytes);
        case ValueKind::Bytes:
            return formatBlob(bytes);
    }
    // Reached only for a kind outside the enumerators handled above.
    return {};
}

}  // namespace

// The year is shifted to start in March so the leap day falls last. Days are counted in 400-year
// eras from 1970-01-01, then moved so that 0001-01-01 is day 1; 1970-01-01 comes out as 719163.
std::int64_t daysFromCivil(int year, int month, int day) {
    // Proleptic Gregorian; day 1 is 0001-01-01.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Floor division for negative years, so each era index covers a full 400 years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    // The number of days in the months before mp in a year that starts in March; mp is 0 for March
    // and 11 for February.
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t daysSince1970 = era * 146097 + doe - 719468;
    return daysSince1970 + 719163;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
    // Converts to days counted from 0000-03-01, the origin the era arithmetic uses.
    const std::int64_t z = days - 719163 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days within the era before dividing by 365, so the last day of a leap
    // year stays in that year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the following calendar year, because the internal year starts
    // in March.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::string formatValueTsv(const Column& column, std::size_t row) {
    // Null is checked first, so the typed accessors are called only for rows that hold a value.
    if (column.isNull(row))
        return "NULL";
    const ValueKind kind = column.kind();
    // BCD columns decode as Real, so only the field type tells them apart and chooses their
    // six-decimal form.
    const bool bcd = column.type() == FieldType::Bcd;
    switch (kind) {
        case ValueKind::Real:
            return formatValue(kind, 0, column.real(row), {}, bcd);
        case ValueKind::Text:
        case ValueKind::Bytes:
            return formatValue(kind, 0, 0, column.text(row), false);
        default:
            return formatValue(kind, column.integer(row), 0, {}, false);
    }
}

// A standalone value carries no field type, so the caller states whether it came from a BCD field.
std::string formatValueTsv(const Value& value, bool bcd) {
    return formatValue(value.kind, value.integer, value.real, value.bytes, bcd);
}

}  // namespace paradox
