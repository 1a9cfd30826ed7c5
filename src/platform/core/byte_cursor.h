/*
 * Reads little- and big-endian integers, floats and byte ranges from a borrowed span, with every
 * access checked against its end. The cursor holds a span view and a position and never copies the
 * bytes, so the buffer must outlive the cursor and every sub-cursor made from it. Sequential reads
 * advance the position, while the *At methods and sub() read anywhere without moving it. Every
 * failed check goes through fail(), which throws ostrel::Error with the context, offset and data
 * size.
 */
#pragma once
// Bounds-checked access to bytes read from a file. Every parser reads file data through
// this cursor (or the checked free functions below), never by casting structs onto bytes:
// a read past the end raises ostrel::Error naming the context and the offset.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/core/error.h"

namespace ostrel {

class ByteCursor {
public:
    // A default cursor has no data, so any read fails.
    ByteCursor() = default;
    // context names the input in error messages, for example a file path.
    ByteCursor(std::span<const std::uint8_t> data, std::string context)
        : m_data(data), m_context(std::move(context)) {}
    ByteCursor(const void* data, std::size_t size, std::string context)
        : m_data(static_cast<const std::uint8_t*>(data), size), m_context(std::move(context)) {}

    std::size_t size() const { return m_data.size(); }
    std::size_t pos() const { return m_pos; }
    std::size_t remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    const std::string& context() const { return m_context; }
    std::span<const std::uint8_t> data() const { return m_data; }

    // Seeking to exactly size() is allowed and leaves the cursor at its end. This keeps pos() <=
    // size(), which require() and remaining() depend on.
    void seek(std::size_t offset) {
        if (offset > m_data.size())
            fail("seek beyond end", offset, 0);
        m_pos = offset;
    }
    void skip(std::size_t n) {
        require(n);
        m_pos += n;
    }

    std::uint8_t readU8() { return readLe<std::uint8_t>(); }
    std::int8_t readI8() { return static_cast<std::int8_t>(readU8()); }
    std::uint16_t readU16le() { return readLe<std::uint16_t>(); }
    std::int16_t readI16le() { return static_cast<std::int16_t>(readU16le()); }
    std::uint32_t readU32le() { return readLe<std::uint32_t>(); }
    std::int32_t readI32le() { return static_cast<std::int32_t>(readU32le()); }
    std::uint64_t readU64le() { return readLe<std::uint64_t>(); }
    std::uint16_t readU16be() { return readBe<std::uint16_t>(); }
    std::uint32_t readU32be() { return readBe<std::uint32_t>(); }
    std::uint64_t readU64be() { return readBe<std::uint64_t>(); }
    float readF32le() {
        std::uint32_t v = readU32le();
        float f;
        // memcpy carries the bit pattern into the float without breaking aliasing rules.
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    double readF64le() {
        std::uint64_t v = readU64le();
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }

    // n bytes from the current position; the cursor moves past them.
    std::span<const std::uint8_t> readBytes(std::size_t n) {
        require(n);
        auto s = m_data.subspan(m_pos, n);
        m_pos += n;
        return s;
    }
    // A cursor over [offset, offset + length) of this one, positioned at its start.
    ByteCursor sub(std::size_t offset, std::size_t length) const {
        // The check is written as a subtraction so that offset + length cannot wrap. With 10
        // bytes, offset 8 and length 4 fail because 4 > 2.
        if (offset > m_data.size() || length > m_data.size() - offset)
            fail("range", offset, length);
        // The sub-cursor shares the same bytes and context and counts offsets from its own start.
        return ByteCursor(m_data.subspan(offset, length), m_context);
    }

    // Random access without moving the cursor.
    std::uint8_t u8At(std::size_t off) const { return at<std::uint8_t>(off, false); }
    std::uint16_t u16leAt(std::size_t off) const { return at<std::uint16_t>(off, false); }
    std::uint32_t u32leAt(std::size_t off) const { return at<std::uint32_t>(off, false); }
    std::int32_t i32leAt(std::size_t off) const { return static_cast<std::int32_t>(u32leAt(off)); }
    std::int16_t i16leAt(std::size_t off) const { return static_cast<std::int16_t>(u16leAt(off)); }
    std::uint16_t u16beAt(std::size_t off) const { return at<std::uint16_t>(off, true); }
    std::uint32_t u32beAt(std::size_t off) const { return at<std::uint32_t>(off, true); }

    // A zero length, as from seek, leaves the length out of the message.
    [[noreturn]] void fail(const char* what, std::size_t offset, std::size_t length) const {
        throw Error(m_context + ": " + what + " at offset " + std::to_string(offset) +
                    (length ? " (length " + std::to_string(length) + ")" : std::string()) +
                    " outside the " + std::to_string(m_data.size()) + " bytes of data");
    }

private:
    void require(std::size_t n) const {
        // m_pos never exceeds the size, so this subtraction cannot wrap.
        if (n > m_data.size() - m_pos)
            fail("read", m_pos, n);
    }
    template <typename T>
    T readLe() {
        T v = at<T>(m_pos, false);
        m_pos += sizeof(T);
        return v;
    }
    template <typename T>
    T readBe() {
        T v = at<T>(m_pos, true);
        m_pos += sizeof(T);
        return v;
    }
    template <typename T>
    T at(std::size_t off, bool bigEndian) const {
        // The offset is checked first so that the size difference cannot wrap. Reading a u32 at
        // offset 8 of 10 bytes fails as a read at offset 8 with length 4.
        if (off > m_data.size() || sizeof(T) > m_data.size() - off)
            fail("read", off, sizeof(T));
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            // Bytes 0x12 0x34 give 0x1234 big-endian (the first byte shifted by 8) and 0x3412
            // little-endian. Building the value byte by byte does not depend on host byte order or
            // alignment.
            std::size_t shift = bigEndian ? (sizeof(T) - 1 - i) * 8 : i * 8;
            v = static_cast<T>(v | (static_cast<T>(m_data[off + i]) << shift));
        }
        return v;
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
    std::string m_context;
};

}  // namespace ostrel
