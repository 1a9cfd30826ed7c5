/*
 * Turns a device-independent bitmap held in an EMF record into a QImage of 32-bit pixels.
 * decodeDib reads the header (core or info form, with optional colour masks) from the record range
 * the source gives and checks its size and depth. It then takes one of three paths: an embedded
 * JPEG or PNG is handed to Qt, 4- or 8-bit run-length data goes through decodeRle, and
 * uncompressed rows are converted pixel by pixel. Indexed colours come from the bitmap's colour
 * table or, for palette-indexed usage, from the caller's palette. Rows missing from short pixel
 * data are dropped and reported through the truncated flag, and rows beyond maxRows are dropped as
 * well.
 */
#include "platform/emf/emf_dib.h"

#include <QByteArray>

#include <algorithm>
#include <bit>

#include "platform/emf/emf_records.h"

namespace emf {
namespace {

// BITMAPINFOHEADER field offsets.
constexpr std::size_t kBihWidth = 4;
constexpr std::size_t kBihHeight = 8;
constexpr std::size_t kBihBitCount = 14;
constexpr std::size_t kBihCompression = 16;
constexpr std::size_t kBihClrUsed = 32;
// This holds for headers larger than the info header; with the plain info header the masks follow
// the header instead.
constexpr std::size_t kBihMasks = 40;  // V4/V5 headers hold the masks here too
// BITMAPCOREHEADER field offsets.
constexpr std::size_t kBchWidth = 4;
constexpr std::size_t kBchHeight = 6;
constexpr std::size_t kBchBitCount = 10;

// Reduces a colour mask to a shift and a width of at most 8 bits, so that a channel can be scaled
// to 0–255.
struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Mask(std::uint32_t m = 0) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            bits = std::popcount(m >> shift);
            // A mask wider than 8 bits keeps only its top 8 bits: 0x3FF00000 starts at shift 20
            // with 10 bits and becomes shift 22 with 8 bits.
            if (bits > 8) {
                shift += bits - 8;
                bits = 8;
            }
        }
    }
    int value(std::uint32_t px) const {
        if (!bits)
            return 0;
        const std::uint32_t v = (px >> shift) & ((1u << bits) - 1);
        // Scales a value of the given width to 0–255 with rounding. For 5 bits, 31 gives 255 and
        // 16 gives (4080 + 15) / 31 = 132.
        return static_cast<int>((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
    }
};

[[noreturn]] void fail(const ostrel::ByteCursor& rec, const std::string& what) {
    throw ostrel::Error(rec.context() + ": bitmap " + what);
}

// Decodes the standard RLE4/RLE8 stream. A nonzero count repeats one byte, alternating its two
// nibbles for RLE4. A zero count introduces end-of-line, end-of-bitmap, a delta move or an
// absolute run.
void decodeRle(const ostrel::ByteCursor& bits, bool four, int w, int h,
               const std::vector<QRgb>& colors, QImage& img) {
    // Pixels the stream never reaches, for example those skipped by a delta, stay transparent
    // black; every written pixel gets full alpha.
    img.fill(0);
    ostrel::ByteCursor c = bits;
    int x = 0;
    int y = 0;  // counted from the bottom row
    auto put = [&](int index) {
        // Positions outside the image are counted but not drawn, so an overlong run or delta
        // cannot write past a scan line.
        if (x < w && y < h) {
            const QRgb rgb =
                index < int(colors.size()) ? colors[std::size_t(index)] : qRgb(0, 0, 0);
            reinterpret_cast<QRgb*>(img.scanLine(h - 1 - y))[x] = rgb | 0xFF000000u;
        }
        ++x;
    };
    // Stopping when fewer than two bytes remain, or once y reaches h, ends cut-short or overlong
    // data without raising.
    while (c.remaining() >= 2 && y < h) {
        const int n = c.readU8();
        const int v = c.readU8();
        if (n > 0) {
            for (int i = 0; i < n; ++i)
                put(four ? ((i & 1) ? (v & 0x0F) : (v >> 4)) : v);
            continue;
        }
        if (v == 0) {  // end of line
            x = 0;
            ++y;
        } else if (v == 1) {  // end of bitmap
            break;
        } else if (v == 2) {  // delta
            if (c.remaining() < 2)
                break;
            x += c.readU8();
            y += c.readU8();
        } else {  // absolute run of v pixels, padded to 16 bits
            const int bytes = four ? (v + 1) / 2 : v;
            if (std::size_t(bytes) > c.remaining())
                break;
            auto data = c.readBytes(std::size_t(bytes));
            for (int i = 0; i < v; ++i) {
                const int b = data[std::size_t(four ? i / 2 : i)];
                put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            // Absolute runs are padded to an even byte count: an RLE4 run of 5 pixels takes 3
            // bytes, so one pad byte is skipped.
            if ((bytes & 1) && c.remaining())
                c.skip(1);
        }
    }
}

}  // namespace

DecodedDib decodeDib(const ostrel::ByteCursor& record, const DibSource& src,
                     const std::vector<QRgb>& palette, bool premultipliedAlpha, int maxRows) {
    if (src.cbBmi < 4)
        fail(record, "header missing");
    // Throws when the header range lies outside the record.
    const ostrel::ByteCursor bmi = record.sub(src.offBmi, src.cbBmi);
    const std::uint32_t headerSize = bmi.u32leAt(0);
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t clrUsed = 0;
    std::size_t colorOffset = 0;
    int colorEntrySize = 4;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    bool haveMasks = false;
    if (headerSize == kBitmapCoreHeaderSize) {
        width = bmi.u16leAt(kBchWidth);
        height = bmi.u16leAt(kBchHeight);
        bitCount = bmi.u16leAt(kBchBitCount);
        colorOffset = kBitmapCoreHeaderSize;
        colorEntrySize = 3;
    } else if (headerSize >= kBitmapInfoHeaderSize && headerSize <= src.cbBmi) {
        width = bmi.i32leAt(kBihWidth);
        height = bmi.i32leAt(kBihHeight);
        bitCount = bmi.u16leAt(kBihBitCount);
        compression = bmi.u32leAt(kBihCompression);
        clrUsed = bmi.u32leAt(kBihClrUsed);
        colorOffset = headerSize;
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            const int n = compression == BI_ALPHABITFIELDS ? 4 : 3;
            const std::size_t at = headerSize > kBitmapInfoHeaderSize ? kBihMasks : headerSize;
            for (int i = 0; i < n; ++i)
                masks[i] = bmi.u32leAt(at + std::size_t(i) * 4);
            // With the plain info header the masks sit between the header and the colour table, so
            // the table starts n * 4 bytes later.
            if (headerSize == kBitmapInfoHeaderSize)
                colorOffset += std::size_t(n) * 4;
            haveMasks = true;
        }
    } else {
        fail(record, "header of " + std::to_string(headerSize) + " bytes is not supported");
    }
    // A negative height, possible only in the info header, marks rows stored top to bottom.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    // The product is taken in 64 bits, so huge dimensions cannot overflow before the limit check.
    if (width <= 0 || height <= 0 || width * height > kMaxDibPixels)
        fail(record,
             "size " + std::to_string(width) + " x " + std::to_string(height) + " is not valid");

    DecodedDib out;
    out.bottomUp = !topDown;
    out.bitCount = bitCount;

    if (compression == BI_JPEG || compression == BI_PNG) {
        const ostrel::ByteCursor bits = record.sub(src.offBits, src.cbBits);
        const auto span = bits.data();
        // fromRawData does not copy, but fromData decodes at once, so the record bytes only need
        // to live for this call.
        QImage img = QImage::fromData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(span.data()), qsizetype(span.size())));
        if (img.isNull())
            fail(record, "embedded JPEG/PNG cannot be decoded");
        out.image = img.convertToFormat(QImage::Format_ARGB32);
        out.bottomUp = false;
        return out;
    }

    // Colour table.
    std::vector<QRgb> colors;
    if (bitCount <= 8) {
        if (bitCount != 1 && bitCount != 4 && bitCount != 8)
            fail(record, "depth of " + std::to_string(bitCount) + " bits is not supported");
        // The count is clamped by clrUsed, by 2^bitCount and by the entries that fit after the
        // header. At 8 bits with clrUsed 16, at most 16 entries are read.
        std::size_t count = clrUsed ? std::min<std::size_t>(clrUsed, std::size_t(1) << bitCount)
                                    : (std::size_t(1) << bitCount);
        // A palette-indexed table holds 16-bit indices into the caller's palette. Otherwise each
        // entry stores blue, green and red, plus a reserved byte in info headers.
        const std::size_t entry = src.usage == DIB_PAL_COLORS ? 2 : std::size_t(colorEntrySize);
        const std::size_t avail = colorOffset < src.cbBmi ? (src.cbBmi - colorOffset) / entry : 0;
        count = std::min(count, avail);
        colors.reserve(std::size_t(1) << bitCount);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = colorOffset + i * entry;
            if (src.usage == DIB_PAL_COLORS) {
                const std::uint16_t idx = bmi.u16leAt(at);
                colors.push_back(idx < palette.size() ? palette[idx] : qRgb(0, 0, 0));
            } else {
                colors.push_back(qRgb(bmi.u8At(at + 2), bmi.u8At(at + 1), bmi.u8At(at)));
            }
        }
        // A 1-bit bitmap without a colour table falls back to black and white.
        if (colors.empty() && bitCount == 1)
            colors = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (bitCount != 16 && bitCount != 24 && bitCount != 32) {
        fail(record, "depth of " + std::to_string(bitCount) + " bits is not supported");
    }

    const int w = int(width);
    const int h = int(height);
    const ostrel::ByteCursor bits = record.sub(src.offBits, src.cbBits);

    if (compression == BI_RLE8 || compression == BI_RLE4) {
        if ((compression == BI_RLE8 && bitCount != 8) || (compression == BI_RLE4 && bitCount != 4))
            fail(record, "run-length encoding does not match its depth");
        out.image = QImage(w, h, QImage::Format_ARGB32);
        if (out.image.isNull())
            fail(record, "too large");
        decodeRle(bits, compression == BI_RLE4, w, h, colors, out.image);
        out.bottomUp = true;
        return out;
    }
    if (compression != BI_RGB && !haveMasks)
        fail(record, "compression " + std::to_string(compression) + " is not supported");
    if (haveMasks && bitCount != 16 && bitCount != 32)
        fail(record, "bit fields need 16 or 32 bits");

    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
    const std::size_t stride = ((std::size_t(w) * std::size_t(bitCount) + 31) / 32) * 4;
    int rows = h;
    if (maxRows > 0)
        rows = std::min(rows, maxRows);
    // Only whole rows count, so a partial last row is dropped.
    const std::size_t availRows = stride ? src.cbBits / stride : 0;
    if (availRows == 0)
        fail(record, "holds no pixel data");
    // Missing rows shrink the image rather than failing, and truncated tells the caller.
    if (availRows < std::size_t(rows)) {
        rows = int(availRows);
        out.truncated = true;
    }

    Mask mr, mg, mb, ma;
    if (bitCount == 16) {
        if (haveMasks) {
            mr = Mask(masks[0]), mg = Mask(masks[1]), mb = Mask(masks[2]), ma = Mask(masks[3]);
        } else {
            // 16-bit data without masks is read as 5-5-5 with no alpha.
            mr = Mask(0x7C00), mg = Mask(0x03E0), mb = Mask(0x001F);
        }
    } else if (bitCount == 32 && haveMasks) {
        mr = Mask(masks[0]), mg = Mask(masks[1]), mb = Mask(masks[2]), ma = Mask(masks[3]);
    }

    const QImage::Format fmt =
        premultipliedAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    out.image = QImage(w, rows, fmt);
    if (out.image.isNull())
        fail(record, "too large");
    const std::uint8_t* base = bits.data().data();
    const QRgb black = qRgb(0, 0, 0);
    for (int r = 0; r < rows; ++r) {
        // Row r of the stored data; bottom-up data begin with the bottom row. A bitmap
        // cut short keeps its stored rows at the bottom (bottom-up) or top (top-down).
        const std::uint8_t* row = base + std::size_t(r) * stride;
        // Bottom-up data fill the image from its last line upward, so stored row 0 lands at y =
        // rows - 1.
        const int y = topDown ? r : rows - 1 - r;
        QRgb* dst = reinterpret_cast<QRgb*>(out.image.scanLine(y));
        switch (bitCount) {
            case 1:
                for (int x = 0; x < w; ++x) {
                    // The leftmost pixel is the high bit of each byte.
                    const std::size_t i = (row[x >> 3] >> (7 - (x & 7))) & 1;
                    dst[x] = i < colors.size() ? colors[i] : black;
                }
                break;
            case 4:
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
                    dst[x] = i < colors.size() ? colors[i] : black;
                }
                break;
            case 8:
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = row[x];
                    dst[x] = i < colors.size() ? colors[i] : black;
                }
                break;
            case 16:
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t px =
                        std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
                    // Without an alpha mask the pixel is opaque.
                    dst[x] = qRgba(mr.value(px), mg.value(px), mb.value(px),
                                   ma.bits ? ma.value(px) : 255);
                }
                break;
            case 24:
                for (int x = 0; x < w; ++x)
                    dst[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            case 32:
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = row + 4 * x;
                    if (haveMasks) {
                        const std::uint32_t px = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                                 (std::uint32_t(p[2]) << 16) |
                                                 (std::uint32_t(p[3]) << 24);
                        dst[x] = qRgba(mr.value(px), mg.value(px), mb.value(px),
                                       ma.bits ? ma.value(px) : 255);
                    } else if (premultipliedAlpha) {
                        // Premultiplied formats need every channel to be no greater than alpha, so
                        // larger channels are clamped.
                        const int a = p[3];
                        dst[x] = qRgba(std::min<int>(p[2], a), std::min<int>(p[1], a),
                                       std::min<int>(p[0], a), a);
                    } else {
                        // The fourth byte is ignored here and the pixel is made opaque.
                        dst[x] = qRgb(p[2], p[1], p[0]);
                    }
                }
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace emf
