// 8-bit code pages of table text.

#include <gtest/gtest.h>

#include "platform/core/codepage.h"

namespace {

struct Sample {
    int codePage;
    unsigned char byte;
    const char* utf8;
};

TEST(CodePage, decodesTheCharactersEachPageDefines) {
    const Sample samples[] = {
        {1252, 0x80, "€"}, {1252, 0xE4, "ä"}, {28591, 0x80, "\u0080"}, {437, 0x84, "ä"},
        {437, 0xE1, "ß"},  {437, 0xB3, "│"},  {850, 0x9D, "Ø"},        {850, 0xD5, "ı"},
        {852, 0xA5, "ą"},  {852, 0xFD, "ř"},  {865, 0x9B, "ø"},        {865, 0x9D, "Ø"},
        {1250, 0x8A, "Š"}, {1250, 0xB9, "ą"}, {1251, 0xC0, "А"},       {1251, 0xFF, "я"},
        {1251, 0xA8, "Ё"},
    };
    for (const Sample& s : samples) {
        EXPECT_TRUE(ostrel::isSupportedCodePage(s.codePage));
        const std::string byte(1, static_cast<char>(s.byte));
        EXPECT_EQ(ostrel::decodeCodePage(byte, s.codePage), s.utf8)
            << s.codePage << " byte " << int(s.byte);
        EXPECT_EQ(ostrel::encodeCodePage(s.utf8, s.codePage), byte) << s.codePage << " " << s.utf8;
    }
}

TEST(CodePage, everyDefinedByteRoundTrips) {
    for (int cp : {437, 850, 852, 865, 1250, 1251, 1252, 28591}) {
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::string text = ostrel::decodeCodePage(byte, cp);
            if (text == "\uFFFD")
                continue;  // undefined in this page
            EXPECT_EQ(ostrel::encodeCodePage(text, cp), byte) << cp << " byte " << b;
        }
    }
}

TEST(CodePage, unknownPagesFallBackAndUnmappableBecomeQuestionMarks) {
    EXPECT_FALSE(ostrel::isSupportedCodePage(0));
    EXPECT_EQ(ostrel::decodeCodePage("\xE4", 0), "ä");
    EXPECT_EQ(ostrel::encodeCodePage("я€", 852), "??");
    EXPECT_EQ(ostrel::decodeCodePage("\x81", 1252), "\uFFFD");
}

}  // namespace
