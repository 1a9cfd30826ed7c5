// The text form of values shared by the table command, the query command and the export.

#include <gtest/gtest.h>

#include "platform/paradox/table.h"

namespace {

using paradox::Value;

// One row of the table: a name printed when the row fails, the value, the flag passed as
// formatValueTsv's second argument, and the text expected back.
struct Case {
    const char* name;
    Value value;
    bool bcd;
    const char* text;
};

TEST(FormatValueTsv, everyKind) {
    const std::int64_t day = paradox::daysFromCivil(2003, 6, 10);
    // Times are milliseconds since midnight. 11*3600000 + 11*60000 + 11000 = 40271000 gives
    // 11:11:11, and 4212345 splits into 1 h, 10 min, 12 s and 345 ms. Reals keep 15 significant
    // digits and no exponent, so 50/2.54 prints as 19.6850393700787.
    const Case cases[] = {
        {"null", Value::null(), false, "NULL"},
        {"negativeInteger", Value::ofInteger(-40), false, "-40"},
        {"realPlainDecimal", Value::ofReal(1.34), false, "1.34"},
        {"realFifteenDigits", Value::ofReal(50 / 2.54), false, "19.6850393700787"},
        {"realLargeWithoutExponent", Value::ofReal(1e20), false, "100000000000000000000"},
        {"realSmallWithoutExponent", Value::ofReal(-0.00025), false, "-0.00025"},
        {"bcdSixDecimals", Value::ofReal(-40), true, "-40.000000"},
        {"true", Value::ofBool(true), false, "TRUE"},
        {"false", Value::ofBool(false), false, "FALSE"},
        {"date", Value::ofDate(day), false, "2003-06-10"},
        {"firstDay", Value::ofDate(1), false, "0001-01-01"},
        {"leapDay", Value::ofDate(paradox::daysFromCivil(2000, 2, 29)), false, "2000-02-29"},
        {"time", Value::ofTime(11 * 3600000 + 11 * 60000 + 11000), false, "11:11:11"},
        {"timeWithMilliseconds", Value::ofTime(4212345), false, "01:10:12.345"},
        {"timestamp", Value::ofTimestamp(day * 86400000 + 40271000), false, "2003-06-10 11:11:11"},
        {"timestampWithMilliseconds", Value::ofTimestamp(day * 86400000 + 5), false,
         "2003-06-10 00:00:00.005"},
        {"textEscapes", Value::ofText("a\tb\nc\r\nd\\e"), false, "a\\tb\\nc\\r\\nd\\\\e"},
        {"utf8Text", Value::ofText("Fünfter"), false, "Fünfter"},
        {"blob", Value::ofBytes("abc"), false, "blob:3:900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paradox::formatValueTsv(c.value, c.bcd), c.text) << c.name;
}

TEST(Calendar, dayNumbersRoundTrip) {
    // Day 1 is 0001-01-01 by the firstDay row, so days 59 and 60 fall on 28 February and 1 March
    // of year 1, either side of a month end in a year without a leap day.
    for (std::int64_t days : {1LL, 59LL, 60LL, 719163LL, 730119LL, 3652059LL}) {
        int y, m, d;
        paradox::civilFromDays(days, y, m, d);
        EXPECT_EQ(paradox::daysFromCivil(y, m, d), days) << days;
    }
    EXPECT_EQ(paradox::daysFromCivil(1970, 1, 1), 719163);
}

}  // namespace
