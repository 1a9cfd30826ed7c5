// Data blocks and memo files unscramble the same way on processors with and without the
// 64-byte permute instructions.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/paradox/crypt.h"

namespace {

// Scrambles random bytes with the encrypt functions and checks that both the portable decoder and
// the dispatching one restore them exactly; cryptAccelerated only labels which path the
// dispatching one took. The generators use fixed seeds, so every run feeds the same bytes. Memo
// data is decoded from one buffer into another for sizes of 0, 255, 256, 4096 and 12388 bytes
// under four keys, and the scrambled copy is only required to differ from the plain one at 256
// bytes and more. Data blocks are decoded in place for sizes of 2048, 4096 and 1000 bytes, under
// three keys, with block numbers on both sides of 256 and far beyond it.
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
            EXPECT_EQ(fast, plain) << (paradox::cryptAccelerated() ? "vector" : "portable") << ", "
                                   << size << " bytes, key " << key;
        }
    }
}

TEST(DataBlockCrypt, everyPathUndoesTheScramblingOfEveryBlockNumber) {
    std::mt19937 rng(11);
    // Block numbers past 255 wrap in the key; a tail of less than one chunk stays as it is.
    for (const std::size_t size : {std::size_t{2048}, std::size_t{4096}, std::size_t{1000}}) {
        for (const std::uint32_t key : {0x00000000u, 0x9E3779B9u, 0xFFFFFFFFu}) {
            for (const std::uint32_t block : {1u, 2u, 17u, 255u, 256u, 257u, 70000u}) {
                std::vector<std::uint8_t> plain(size);
                for (auto& b : plain)
                    b = static_cast<std::uint8_t>(rng());
                std::vector<std::uint8_t> scrambled = plain;
                paradox::encryptDataBlock(scrambled.data(), size, key, block);
                EXPECT_NE(scrambled, plain);

                // Each path gets its own copy of the scrambled bytes, because both decode in place
                // and would otherwise work on each other's output.
                std::vector<std::uint8_t> portable = scrambled, fast = scrambled;
                paradox::decryptDataBlockPortable(portable.data(), size, key, block);
                paradox::decryptDataBlock(fast.data(), size, key, block);
                EXPECT_EQ(portable, plain) << "portable, block " << block << ", key " << key;
                EXPECT_EQ(fast, plain) << (paradox::cryptAccelerated() ? "vector" : "portable")
                                       << ", block " << block << ", key " << key;
            }
        }
    }
}

}  // namespace
