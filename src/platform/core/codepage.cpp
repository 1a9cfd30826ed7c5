#include "platform/core/codepage.h"

#include <array>
#include <cstdint>

namespace ostrel {
namespace {

// Upper halves (0x80..0xFF) of the supported code pages; 0xFFFD marks an undefined byte.
using UpperHalf = std::array<char16_t, 128>;

constexpr UpperHalf makeLatin1() {
    UpperHalf t{};
    for (int i = 0; i < 128; ++i) t[i] = static_cast<char16_t>(0x80 + i);
    return t;
}

constexpr UpperHalf makeCp1252() {
    UpperHalf t = makeLatin1();
    constexpr char16_t c1[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) t[i] = c1[i];
    return t;
}

constexpr UpperHalf kLatin1 = makeLatin1();
constexpr UpperHalf kCp1252 = makeCp1252();

const UpperHalf& tableFor(int codePage) {
    switch (codePage) {
        case 28591:
            return kLatin1;
        default:
            return kCp1252;
    }
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Next code point of a UTF-8 string; malformed input yields U+FFFD and moves one byte.
char32_t nextUtf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = len == 1 ? b : b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
        auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += len;
    return c;
}

}  // namespace

bool isSupportedCodePage(int codePage) { return codePage == 1252 || codePage == 28591; }

std::string decodeCodePage(std::string_view bytes, int codePage) {
    const UpperHalf& t = tableFor(codePage);
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            appendUtf8(out, t[b - 0x80]);
        }
    }
    return out;
}

std::string encodeCodePage(std::string_view utf8, int codePage) {
    const UpperHalf& t = tableFor(codePage);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = nextUtf8(utf8, i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 128; ++k) {
            if (t[k] == c && c != 0xFFFD) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

}  // namespace ostrel
