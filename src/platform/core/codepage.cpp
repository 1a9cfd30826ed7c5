#include "platform/core/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace ostrel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

// Next code point of a UTF-8 string; malformed input yields U+FFFD and moves
// one byte.
char32_t nextUtf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    char32_t c = len == 1 ? b : b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
        auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += len;
    return c;
}

// One conversion descriptor of the system's converter; closed with the object.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    void reset() { ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

    // Converts as much of in as it can; returns 0 or the errno that stopped it.
    int convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        char* src = const_cast<char*>(in);
        const std::size_t rc = ::iconv(m_cd, &src, &inLeft, &out, &outLeft);
        in = src;
        return rc == static_cast<std::size_t>(-1) ? errno : 0;
    }

private:
    iconv_t m_cd;
};

// The converter's name of a Windows or DOS code page number; the ISO 8859 parts
// go by their 2859x numbers.
std::string converterName(int codePage) {
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 28603 || codePage == 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// A code page as the converter knows it. A single-byte page is turned into a
// byte table once, so that decoding a column costs one look-up per byte; a page
// of double-byte characters goes through the converter for every text.
class Page {
public:
    explicit Page(int codePage) : m_name(converterName(codePage)) {
        Converter probe("UTF-32LE", m_name.c_str());
        if (!probe.valid())
            return;
        m_known = true;
        for (int b = 0; b < 256; ++b) {
            char32_t c = kReplacement;
            if (b < 0x80) {
                c = static_cast<char32_t>(b);  // table text keeps ASCII as it is
            } else {
                const char byte = static_cast<char>(b);
                const char* in = &byte;
                std::size_t inLeft = 1;
                unsigned char buffer[8];
                char* out = reinterpret_cast<char*>(buffer);
                std::size_t outLeft = sizeof buffer;
                probe.reset();
                const int err = probe.convert(in, inLeft, out, outLeft);
                if (err == EINVAL)
                    m_singleByte = false;  // the lead byte of a longer character
                else if (err == 0 && sizeof buffer - outLeft == 4)
                    c = char32_t(buffer[0]) | char32_t(buffer[1]) << 8 | char32_t(buffer[2]) << 16 |
                        char32_t(buffer[3]) << 24;
            }
            Utf8& u = m_utf8[size_t(b)];
            std::string s;
            appendUtf8(s, c);
            u.length = static_cast<std::uint8_t>(s.size());
            std::copy(s.begin(), s.end(), u.bytes.begin());
            if (b >= 0x80 && c != kReplacement)
                m_bytes.emplace(c, static_cast<char>(b));
        }
    }

    bool known() const { return m_known; }

    std::string decode(std::string_view bytes) const {
        if (!m_singleByte)
            return decodeWide(bytes);
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 2);
        for (char ch : bytes) {
            const Utf8& u = m_utf8[static_cast<unsigned char>(ch)];
            out.append(u.bytes.data(), u.length);
        }
        return out;
    }

    std::string encode(std::string_view utf8) const {
        if (!m_singleByte)
            return encodeWide(utf8);
        std::string out;
        out.reserve(utf8.size());
        for (std::size_t i = 0; i < utf8.size();) {
            const char32_t c = nextUtf8(utf8, i);
            if (c < 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            const auto found = m_bytes.find(c);
            out += found == m_bytes.end() ? '?' : found->second;
        }
        return out;
    }

private:
    struct Utf8 {
        std::array<char, 4> bytes{};
        std::uint8_t length = 0;
    };

    // Converts all of text with a new descriptor from -> to. Where the converter stops at
    // input it cannot take, skip(position) gives how many bytes to pass over and appends the
    // stand-in for them.
    template <class Skip>
    static std::string convertAll(const char* to, const char* from, std::string_view text,
                                  Skip skip) {
        Converter cd(to, from);
        std::string out;
        const char* in = text.data();
        std::size_t inLeft = text.size();
        char buffer[256];
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const int err = cd.convert(in, inLeft, dst, dstLeft);
            out.append(buffer, std::size_t(dst - buffer));
            if (err == 0 || err == E2BIG)
                continue;
            const std::size_t skipped = skip(std::size_t(in - text.data()), out);
            in += skipped;
            inLeft -= skipped;
            cd.reset();
        }
        return out;
    }

    std::string decodeWide(std::string_view bytes) const {
        // An undefined byte, or a character cut off at the end of the text: U+FFFD for it.
        return convertAll("UTF-8", m_name.c_str(), bytes, [](std::size_t, std::string& out) {
            appendUtf8(out, kReplacement);
            return std::size_t(1);
        });
    }

    std::string encodeWide(std::string_view utf8) const {
        // A character the page cannot hold, or malformed UTF-8: one '?' for it.
        return convertAll(m_name.c_str(), "UTF-8", utf8, [utf8](std::size_t at, std::string& out) {
            std::size_t next = at;
            nextUtf8(utf8, next);
            out += '?';
            return next - at;
        });
    }

    std::string m_name;
    bool m_known = false;
    bool m_singleByte = true;
    std::array<Utf8, 256> m_utf8{};
    std::unordered_map<char32_t, char> m_bytes;
};

constexpr int kFallbackCodePage = 1252;

// The page of a number as the converter knows it (or does not), built on first
// use and kept for the run.
const Page& pageNamed(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Page>> pages;
    const std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Page>& slot = pages[codePage];
    if (!slot)
        slot = std::make_unique<Page>(codePage);
    return *slot;
}

// The page text of codePage is decoded with: an unknown number gives
// Windows-1252. The last page asked for is remembered per thread, since a table
// decodes all of its text with one.
const Page& pageFor(int codePage) {
    thread_local int lastNumber = -1;
    thread_local const Page* last = nullptr;
    if (last == nullptr || lastNumber != codePage) {
        const Page& named = pageNamed(codePage);
        last = named.known() ? &named : &pageNamed(kFallbackCodePage);
        lastNumber = codePage;
    }
    return *last;
}

}  // namespace

bool isSupportedCodePage(int codePage) {
    return codePage > 0 && pageNamed(codePage).known();
}

std::string decodeCodePage(std::string_view bytes, int codePage) {
    return pageFor(codePage).decode(bytes);
}

std::string encodeCodePage(std::string_view utf8, int codePage) {
    return pageFor(codePage).encode(utf8);
}

}  // namespace ostrel
