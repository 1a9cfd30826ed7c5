#pragma once
// Typed, columnar storage of decoded values: each column keeps its values in the
// narrowest type the field holds (a short in 16 bits, a date in 32) plus one null bit
// per row, so a decoded measurement table takes about as much memory as its file.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/paradox/table.h"

namespace paradox::detail {

class NullBits {
public:
    void resize(std::size_t n) { m_words.assign((n + 63) / 64, 0); }
    void set(std::size_t i) { m_words[i >> 6] |= std::uint64_t{1} << (i & 63); }
    bool test(std::size_t i) const { return (m_words[i >> 6] >> (i & 63)) & 1u; }
    bool any() const {
        for (const std::uint64_t w : m_words)
            if (w != 0)
                return true;
        return false;
    }
    std::size_t bytes() const { return m_words.capacity() * sizeof(std::uint64_t); }

private:
    std::vector<std::uint64_t> m_words;
};

template <typename T>
class FixedColumn final : public Column {
public:
    // Values are left uninitialised: the decoder writes every row.
    FixedColumn(FieldType type, std::size_t rows)
        : m_type(type), m_values(new T[rows]), m_rows(rows) {
        m_nulls.resize(rows);
    }
    FieldType type() const override { return m_type; }
    bool isNull(std::size_t row) const override { return m_nulls.test(row); }
    bool anyNull(std::size_t) const override { return m_nulls.any(); }
    std::int64_t integer(std::size_t row) const override {
        return static_cast<std::int64_t>(m_values[row]);
    }
    double real(std::size_t row) const override { return static_cast<double>(m_values[row]); }
    std::string_view text(std::size_t) const override { return {}; }
    std::size_t memoryBytes() const { return m_rows * sizeof(T) + m_nulls.bytes(); }
    void copyIntegers(std::size_t first, std::size_t count, std::int64_t* out) const override {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::int64_t>(m_values[first + i]);
    }

    void copyInt32(std::size_t first, std::size_t count, std::int32_t* out,
                   std::size_t stride) const override {
        if constexpr (std::is_integral_v<T> && sizeof(T) <= sizeof(std::int32_t)) {
            for (std::size_t i = 0; i < count; ++i)
                out[i * stride] = static_cast<std::int32_t>(m_values[first + i]);
        } else {
            Column::copyInt32(first, count, out, stride);
        }
    }

    void gatherIntegers(const std::uint32_t* positions, std::size_t count,
                        std::int64_t* out) const override {
        // The rows of one strip and field lie a scan apart: fetching a few rows ahead keeps
        // several cache misses in flight instead of one at a time.
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                __builtin_prefetch(&m_values[positions[i + kAhead]]);
            out[i] = static_cast<std::int64_t>(m_values[positions[i]]);
        }
    }

    T* values() { return m_values.get(); }
    NullBits& nulls() { return m_nulls; }

private:
    FieldType m_type;
    std::unique_ptr<T[]> m_values;
    std::size_t m_rows;
    NullBits m_nulls;
};

// Values back to back in one string; a text column ends each value with a zero byte that
// is not part of it (see Column::textTerminated).
class BytesColumn final : public Column {
public:
    BytesColumn(FieldType type, std::size_t rows)
        : m_type(type), m_terminated(valueKindOf(type) == ValueKind::Text) {
        m_offsets.reserve(rows + 1);
        m_offsets.push_back(0);
        m_nulls.resize(rows);
    }
    FieldType type() const override { return m_type; }
    bool isNull(std::size_t row) const override { return m_nulls.test(row); }
    bool anyNull(std::size_t) const override { return m_nulls.any(); }
    std::int64_t integer(std::size_t) const override { return 0; }
    double real(std::size_t) const override { return 0; }
    std::string_view text(std::size_t row) const override {
        return std::string_view(m_data).substr(
            m_offsets[row], m_offsets[row + 1] - m_offsets[row] - (m_terminated ? 1 : 0));
    }
    bool textTerminated() const override { return m_terminated; }
    std::size_t memoryBytes() const {
        return m_data.capacity() + m_offsets.capacity() * sizeof(std::uint64_t) + m_nulls.bytes();
    }
    bool holds(const char* p, std::size_t n) const override {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto begin = reinterpret_cast<std::uintptr_t>(m_data.data());
        return at >= begin && at - begin <= m_data.size() && n <= m_data.size() - (at - begin);
    }

    // Values are appended in row order.
    std::string& data() { return m_data; }
    // Bytes endValue adds to each value.
    std::size_t overhead() const { return m_terminated ? 1 : 0; }
    void endValue(bool null) {
        if (null)
            m_nulls.set(m_offsets.size() - 1);
        if (m_terminated)
            m_data.push_back('\0');
        m_offsets.push_back(m_data.size());
    }
    void shrink() {
        m_data.shrink_to_fit();
        m_offsets.shrink_to_fit();
    }

private:
    FieldType m_type;
    bool m_terminated;
    std::string m_data;
    std::vector<std::uint64_t> m_offsets;
    NullBits m_nulls;
};

}  // namespace paradox::detail
