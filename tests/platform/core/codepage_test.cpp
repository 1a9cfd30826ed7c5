// Code pages of table text, through the system's converter.

#include <gtest/gtest.h>

#include "platform/core/codepage.h"

namespace {

struct Sample {
    int codePage;
    // Held unsigned so bytes above 0x7F can be written as plain hex; it is cast to char when the
    // one-byte input string is built.
    unsigned char byte;
    const char* utf8;
};

TEST(CodePage, decodesTheCharactersEachPageDefines) {
    const Sample samples[] = {
        {1252, 0x80, "€"}, {1252, 0xE4, "ä"}, {28591, 0x80, "\u0080"}, {437, 0x84, "ä"},
        {437, 0xE1, "ß"},  {437, 0xB3, "│"},  {850, 0x9D, "Ø"},        {850, 0xD5, "ı"},
        {852, 0xA5, "ą"},  {852, 0xFD, "ř"},  {865, 0x9B, "ø"},        {865, 0x9D, "Ø"},
        {1250, 0x8A, "Š"}, {1250, 0xB9, "ą"}, {1251, 0xC0, "А"},       {1251, 0xFF, "я"},
        {1251, 0xA8, "Ё"}, {866, 0x80, "А"},  {866, 0xEF, "я"},        {866, 0xF0, "Ё"},
        {737, 0x80, "Α"},  {1253, 0xC1, "Α"}, {1254, 0xF0, "ğ"},       {1257, 0xE0, "ą"},
        {855, 0x80, "ђ"},  {857, 0x98, "İ"},  {28595, 0xB0, "А"},      {874, 0xA1, "ก"},
    };
    for (const Sample& s : samples) {
        EXPECT_TRUE(ostrel::isSupportedCodePage(s.codePage));
        const std::string byte(1, static_cast<char>(s.byte));
        // Each sample is checked both ways, so a page that decodes a byte right but encodes the
        // character to another byte still fails.
        EXPECT_EQ(ostrel::decodeCodePage(byte, s.codePage), s.utf8)
            << s.codePage << " byte " << int(s.byte);
        EXPECT_EQ(ostrel::encodeCodePage(s.utf8, s.codePage), byte) << s.codePage << " " << s.utf8;
    }
}

TEST(CodePage, everyDefinedByteRoundTrips) {
    for (int cp : {437, 850, 852, 865, 866, 1250, 1251, 1252, 1253, 1257, 28591}) {
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::string text = ostrel::decodeCodePage(byte, cp);
            if (text == "\uFFFD")
                continue;  // undefined in this page
            // Only bytes that decode to a real character are required to come back as that same
            // single byte.
            EXPECT_EQ(ostrel::encodeCodePage(text, cp), byte) << cp << " byte " << b;
        }
    }
}

TEST(CodePage, unknownPagesFallBackAndUnmappableBecomeQuestionMarks) {
    for (int cp : {0, -1, 1, 99999})
        EXPECT_FALSE(ostrel::isSupportedCodePage(cp)) << cp;
    // Unsupported pages, 0 here and 99999 below, fall back to 1252: 0xE4 gives ä and 0x80 gives €,
    // as in the 1252 samples above.
    EXPECT_EQ(ostrel::decodeCodePage("\xE4", 0), "ä");
    EXPECT_EQ(ostrel::decodeCodePage("\x80\xE4", 99999), "€ä");
    EXPECT_EQ(ostrel::encodeCodePage("€ä", 0), "\x80\xE4");
    // Each character the target page lacks becomes one question mark, so two unmappable characters
    // give two.
    EXPECT_EQ(ostrel::encodeCodePage("я€", 852), "??");
    // Within a supported page, an undefined byte decodes to U+FFFD instead of falling back to
    // another page.
    EXPECT_EQ(ostrel::decodeCodePage("\x81", 1252), "\uFFFD");
}

TEST(CodePage, doubleBytePagesDecodeWholeCharactersAndMarkBrokenOnes) {
    // Asserted rather than expected, because every check below needs a double-byte page to be
    // available.
    ASSERT_TRUE(ostrel::isSupportedCodePage(932));
    const std::string sjis = "A\x93\xfa\x96\x7b";  // "A日本" in Shift-JIS
    EXPECT_EQ(ostrel::decodeCodePage(sjis, 932), "A日本");
    EXPECT_EQ(ostrel::encodeCodePage("A日本", 932), sjis);
    EXPECT_EQ(ostrel::encodeCodePage("Aя", 936), "A\xa7\xf1");
    // The invalid byte after a valid character encodes as one question mark, while the character
    // before it still converts.
    EXPECT_EQ(ostrel::encodeCodePage("日\xff", 932), "\x93\xfa?") << "malformed UTF-8";
    // A lead byte cut off at the end of the text.
    EXPECT_EQ(ostrel::decodeCodePage("A\x93", 932), "A\uFFFD");
    // Long text crosses the converter's buffer.
    std::string longText;
    // 400 copies of one two-byte character make 800 bytes; decoding and encoding them again must
    // give the same bytes.
    for (int i = 0; i < 400; ++i)
        longText += "\x93\xfa";
    EXPECT_EQ(ostrel::encodeCodePage(ostrel::decodeCodePage(longText, 932), 932), longText);
}

}  // namespace
