#pragma once
// Device-independent bitmaps as stored in metafile records: a BITMAPCOREHEADER,
// BITMAPINFOHEADER or a later version (V4, V5) with its colour table, and the pixel data.
// Supported: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, run-length encoded
// (RLE4, RLE8), bit fields, bottom-up and top-down rows, embedded JPEG and PNG.
// Pixels that a run-length bitmap skips are transparent.

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <vector>

#include "platform/core/byte_cursor.h"

namespace emf {

struct DibSource {
    std::uint32_t offBmi = 0;  // offsets from the start of the record
    std::uint32_t cbBmi = 0;
    std::uint32_t offBits = 0;
    std::uint32_t cbBits = 0;
    std::uint32_t usage = 0;  // DIB_RGB_COLORS or DIB_PAL_COLORS
};

struct DecodedDib {
    QImage image;            // top-down; ARGB32 (or premultiplied when alpha was asked for)
    bool bottomUp = true;    // rows were stored bottom-up
    bool truncated = false;  // fewer rows were stored than the header says
    int bitCount = 0;
};

// Most pixels a decoded bitmap may have; larger ones are refused as damaged.
constexpr std::int64_t kMaxDibPixels = 32LL * 1024 * 1024;

// Decodes the bitmap that record (a cursor over the whole record) refers to. palette is the
// selected logical palette for DIB_PAL_COLORS. premultipliedAlpha: a 32-bit bitmap's fourth
// byte is its premultiplied alpha (ALPHABLEND with per-pixel alpha). maxRows > 0 limits the
// rows expected (SETDIBITSTODEVICE scans). Raises ostrel::Error on inconsistent data.
DecodedDib decodeDib(const ostrel::ByteCursor& record, const DibSource& src,
                     const std::vector<QRgb>& palette, bool premultipliedAlpha = false,
                     int maxRows = 0);

}  // namespace emf
