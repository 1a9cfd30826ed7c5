// Memo files unscramble the same way on processors with and without the 64-byte permute
// instructions.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/paradox/crypt.h"

namespace {

TEST(MemoCrypt, everyPathUndoesTheScramblingAndKeepsTheTail) {
    std::mt19937 rng(7);
    // Whole chunks, whole blocks, and sizes with a tail of less than one chunk.
    for (const std::size_t size : {std::size_t{0}, std::size_t{255}, std::size_t{256},
                                   std::size_t{4096}, std::size_t{4096 * 3 + 100}}) {
        for (const std::uint32_t key : {0x00000000u, 0x12345678u, 0xFFFFFFFFu, 0xA5C3F00Fu}) {
            std::vector<std::uint8_t> plain(size);
            for (auto& b : plain)
                b = static_cast<std::uint8_t>(rng());
            std::vector<std::uint8_t> scrambled = plain;
            paradox::encryptMemoData(scrambled.data(), scrambled.size(), key);
            if (size >= 256) {
                EXPECT_NE(scrambled, plain) << size << " " << key;
            }

            std::vector<std::uint8_t> portable(size), fast(size);
            paradox::decryptMemoDataPortable(scrambled.data(), portable.data(), size, key);
            paradox::decryptMemoDataTo(scrambled.data(), fast.data(), size, key);

            EXPECT_EQ(portable, plain) << "portable, " << size << " bytes, key " << key;
            EXPECT_EQ(fast, plain) << (paradox::memoDecryptAccelerated() ? "vector" : "portable")
                                   << ", " << size << " bytes, key " << key;
        }
    }
}

}  // namespace
