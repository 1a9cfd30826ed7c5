// Speed of the code page converter on table text: 40-byte values with every other byte above
// 0x7F, as names in a table of a non-English press are, in a Western, a Cyrillic, a DOS and a
// double-byte code page. Prints its figures.
//
//   bench_codepage [values]   (default 500000)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/codepage.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best of five rounds, in seconds, of fn run count times.
template <class Fn>
double bestOf(int count, Fn fn) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < count; ++i)
            fn();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500000;
    std::string value;
    for (int i = 0; i < 40; ++i)
        value += static_cast<char>(i % 2 != 0 ? 0xE4 + i % 5 : 'a' + i % 26);
    const std::string sjis = std::string(10, 'A') + std::string("\x93\xfa\x96\x7b", 4) +
                             std::string(10, 'b') + std::string("\x93\xfa\x96\x7b", 4) +
                             std::string(12, 'c');
    std::size_t sink = 0;
    struct Page {
        int number;
        const std::string* text;
    } pages[] = {{1252, &value}, {1251, &value}, {866, &value}, {932, &sjis}};
    for (const Page& page : pages) {
        const std::string utf8 = ostrel::decodeCodePage(*page.text, page.number);
        const double decode =
            bestOf(count, [&] { sink += ostrel::decodeCodePage(*page.text, page.number).size(); });
        const double encode =
            bestOf(count, [&] { sink += ostrel::encodeCodePage(utf8, page.number).size(); });
        std::printf("code page %-5d decode %6.2f million values/s, encode %6.2f million values/s\n",
                    page.number, count / decode / 1e6, count / encode / 1e6);
    }
    std::printf("(checksum %zu)\n", sink);
}
