#pragma once
// Scrambling of encrypted tables (see crypt.cpp). Sizes are in bytes; a trailing part
// shorter than 256 bytes is left as it is.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace paradox {

// One data block of a .DB; blockNumber counts from 1 as the block chain does.
void decryptDataBlock(std::uint8_t* block, std::size_t size, std::uint32_t key,
                      std::uint32_t blockNumber);
// The byte-by-byte form of decryptDataBlock, which the vector form must match.
void decryptDataBlockPortable(std::uint8_t* block, std::size_t size, std::uint32_t key,
                              std::uint32_t blockNumber);
void encryptDataBlock(std::uint8_t* block, std::size_t size, std::uint32_t key,
                      std::uint32_t blockNumber);

// Contents of a .MB file from offset 0 (or any multiple of 256), from src into dst (size
// bytes each; the two must not overlap).
void decryptMemoDataTo(const std::uint8_t* src, std::uint8_t* dst, std::size_t size,
                       std::uint32_t key);
// The byte-by-byte form of decryptMemoDataTo, which the vector form must match.
void decryptMemoDataPortable(const std::uint8_t* src, std::uint8_t* dst, std::size_t size,
                             std::uint32_t key);
// True when decryptDataBlock and decryptMemoDataTo run on this processor's 64-byte permute
// instructions.
bool cryptAccelerated();
void encryptMemoData(std::uint8_t* data, std::size_t size, std::uint32_t key);

// The 32-bit value a table stores for its password; 0 for an empty password.
std::uint32_t passwordChecksum(std::string_view password);

}  // namespace paradox
