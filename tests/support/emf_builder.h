/*
 * Builds enhanced-metafile bytes for tests, one record at a time. The constructor writes the
 * EMR_HEADER with zero placeholders for total size, record count and handle count. Every typed
 * helper goes through record() to raw(), which pads the payload to 4 bytes, writes type and size
 * and counts the record; rawBytes alone appends without counting. finish() optionally appends an
 * EOF record and patches the three header fields at fixed offsets in a copy of the bytes. The
 * handle count is 16 unless setHandleCount changes it before finish().
 */
#pragma once
// Builds enhanced-metafile bytes record by record, for tests, benchmarks and fuzz seeds.
// It writes what it is told, including nonsense, so that a test can also build damaged
// files. finish() fills in the header's size, record count and handle count.
//
//   emf::EmfBuilder b({0, 0, 999, 999});
//   b.createPen(1, emf::PS_SOLID, 3, 0x0000FF);
//   b.selectObject(1);
//   b.rectangle({10, 10, 100, 50});
//   QByteArray bytes = b.finish();

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/emf/emf_records.h"

namespace emf {

class EmfBuilder {
public:
    // frame01mm in 0.01 mm (inclusive); the reference device has devicePx pixels on
    // deviceMm millimetres (default 100 pixels per inch on A4).
    explicit EmfBuilder(QRect frame01mm = QRect(0, 0, 21000, 29700),
                        QSize devicePx = QSize(827, 1169), QSize deviceMm = QSize(210, 297)) {
        // Divides by 100 to get millimetres, then scales by pixels per millimetre and truncates.
        // The default frame's right edge 21000 gives 210 mm × 827 / 210 = 827 pixels; its bottom
        // 29700 gives 1169.
        const int pxR =
            static_cast<int>(frame01mm.right() / 100.0 * devicePx.width() / deviceMm.width());
        const int pxB =
            static_cast<int>(frame01mm.bottom() / 100.0 * devicePx.height() / deviceMm.height());
        const int pxL =
            static_cast<int>(frame01mm.left() / 100.0 * devicePx.width() / deviceMm.width());
        const int pxT =
            static_cast<int>(frame01mm.top() / 100.0 * devicePx.height() / deviceMm.height());
        // The record size kHeaderExt2Size covers the header with both extensions, which the words
        // below fill in.
        u32(EMR_HEADER);
        u32(kHeaderExt2Size);
        rect(QRect(QPoint(pxL, pxT), QPoint(pxR, pxB)));
        rect(frame01mm);
        u32(kEmfSignature);
        u32(kEmfVersion);
        u32(0);  // bytes, filled by finish()
        u32(0);  // records
        u32(0);  // handles (u16) + reserved
        u32(0);  // description length
        u32(0);  // description offset
        u32(0);  // palette entries
        u32(static_cast<std::uint32_t>(devicePx.width()));
        u32(static_cast<std::uint32_t>(devicePx.height()));
        u32(static_cast<std::uint32_t>(deviceMm.width()));
        u32(static_cast<std::uint32_t>(deviceMm.height()));
        // Pixel-format size, pixel-format offset and the OpenGL flag, all zero.
        u32(0);
        u32(0);
        u32(0);
        // Device size in micrometres, the millimetre size times 1000.
        u32(static_cast<std::uint32_t>(deviceMm.width() * 1000));
        u32(static_cast<std::uint32_t>(deviceMm.height() * 1000));
        // The header is itself a record, so counting starts at 1.
        m_records = 1;
    }

    // One record of type with the given 32-bit words after its type and size.
    EmfBuilder& record(std::uint32_t type, std::initializer_list<std::int32_t> words) {
        // Copied into a vector to reuse the vector overload.
        std::vector<std::int32_t> v(words);
        return record(type, v);
    }
    EmfBuilder& record(std::uint32_t type, const std::vector<std::int32_t>& words) {
        QByteArray payload;
        // Each word goes out as 32-bit little-endian, negatives in two's complement.
        for (std::int32_t w : words)
            appendU32(payload, static_cast<std::uint32_t>(w));
        return raw(type, payload);
    }
    // One record with arbitrary payload bytes (padded to 4 bytes).
    EmfBuilder& raw(std::uint32_t type, QByteArray payload) {
        // Payload padded with zeros to a multiple of 4. The size written below is padded payload
        // plus 8 for the type and size words, so a 5-byte payload gives size 16.
        while (payload.size() % 4)
            payload.append('\0');
        u32(type);
        u32(static_cast<std::uint32_t>(payload.size() + 8));
        m_data.append(payload);
        ++m_records;
        return *this;
    }
    // Appends bytes as they stand (for damaged files).
    EmfBuilder& rawBytes(const QByteArray& bytes) {
        // Neither padded nor counted as a record, so the header's record count excludes these
        // bytes.
        m_data.append(bytes);
        return *this;
    }

    EmfBuilder& setMapMode(std::uint32_t mode) { return record(EMR_SETMAPMODE, {int(mode)}); }
    EmfBuilder& setWindowOrg(int x, int y) { return record(EMR_SETWINDOWORGEX, {x, y}); }
    EmfBuilder& setWindowExt(int x, int y) { return record(EMR_SETWINDOWEXTEX, {x, y}); }
    EmfBuilder& setViewportOrg(int x, int y) { return record(EMR_SETVIEWPORTORGEX, {x, y}); }
    EmfBuilder& setViewportExt(int x, int y) { return record(EMR_SETVIEWPORTEXTEX, {x, y}); }
    EmfBuilder& setBkMode(std::uint32_t mode) { return record(EMR_SETBKMODE, {int(mode)}); }
    EmfBuilder& setTextColor(std::uint32_t bgr) { return record(EMR_SETTEXTCOLOR, {int(bgr)}); }
    EmfBuilder& setBkColor(std::uint32_t bgr) { return record(EMR_SETBKCOLOR, {int(bgr)}); }
    EmfBuilder& setTextAlign(std::uint32_t align) { return record(EMR_SETTEXTALIGN, {int(align)}); }
    EmfBuilder& saveDC() { return record(EMR_SAVEDC, {}); }
    EmfBuilder& restoreDC(int which) { return record(EMR_RESTOREDC, {which}); }
    EmfBuilder& selectObject(std::uint32_t handle) {
        return record(EMR_SELECTOBJECT, {int(handle)});
    }
    EmfBuilder& deleteObject(std::uint32_t handle) {
        return record(EMR_DELETEOBJECT, {int(handle)});
    }
    EmfBuilder& moveTo(int x, int y) { return record(EMR_MOVETOEX, {x, y}); }
    EmfBuilder& lineTo(int x, int y) { return record(EMR_LINETO, {x, y}); }
    EmfBuilder& rectangle(QRect r) {
        return record(EMR_RECTANGLE, {r.left(), r.top(), r.right(), r.bottom()});
    }
    EmfBuilder& ellipse(QRect r) {
        return record(EMR_ELLIPSE, {r.left(), r.top(), r.right(), r.bottom()});
    }
    EmfBuilder& intersectClipRect(QRect r) {
        return record(EMR_INTERSECTCLIPRECT, {r.left(), r.top(), r.right(), r.bottom()});
    }
    EmfBuilder& excludeClipRect(QRect r) {
        return record(EMR_EXCLUDECLIPRECT, {r.left(), r.top(), r.right(), r.bottom()});
    }
    // XFORM as m11, m12, m21, m22, dx, dy.
    EmfBuilder& setWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy) {
        QByteArray p;
        for (float f : {m11, m12, m21, m22, dx, dy})
            appendF32(p, f);
        return raw(EMR_SETWORLDTRANSFORM, p);
    }
    EmfBuilder& modifyWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy,
                                     std::uint32_t mode) {
        QByteArray p;
        for (float f : {m11, m12, m21, m22, dx, dy})
            appendF32(p, f);
        appendU32(p, mode);
        return raw(EMR_MODIFYWORLDTRANSFORM, p);
    }
    EmfBuilder& createPen(std::uint32_t handle, std::uint32_t style, int width, std::uint32_t bgr) {
        // LOGPEN: style, width as a point whose y is 0, then colour.
        return record(EMR_CREATEPEN, {int(handle), int(style), width, 0, int(bgr)});
    }
    EmfBuilder& createBrush(std::uint32_t handle, std::uint32_t style, std::uint32_t bgr,
                            std::uint32_t hatch = 0) {
        // LOGBRUSH: style, colour and hatch.
        return record(EMR_CREATEBRUSHINDIRECT, {int(handle), int(style), int(bgr), int(hatch)});
    }
    // LOGFONTW with the given height (negative: character height), weight and face.
    EmfBuilder& createFont(std::uint32_t handle, int height, const QString& face, int weight = 400,
                           bool italic = false, bool underline = false, bool strikeOut = false,
                           int escapement = 0) {
        QByteArray p;
        appendU32(p, handle);
        appendU32(p, static_cast<std::uint32_t>(height));
        appendU32(p, 0);  // width
        // Escapement and orientation both take the escapement value.
        appendU32(p, static_cast<std::uint32_t>(escapement));
        appendU32(p, static_cast<std::uint32_t>(escapement));
        appendU32(p, static_cast<std::uint32_t>(weight));
        p.append(char(italic));
        p.append(char(underline));
        p.append(char(strikeOut));
        p.append(char(0));  // charset
        // Output precision, clip precision, quality, and pitch and family, all zero.
        p.append(QByteArray(4, '\0'));
        // The face fills exactly kLogFontFaceChars UTF-16 units: shorter names are zero-filled,
        // longer ones cut off.
        for (std::uint32_t i = 0; i < kLogFontFaceChars; ++i) {
            const char16_t c = i < std::uint32_t(face.size()) ? face.at(int(i)).unicode() : 0;
            appendU16(p, c);
        }
        return raw(EMR_EXTCREATEFONTINDIRECTW, p);
    }
    // EXTTEXTOUTW at (x, y); dx empty: no advances are stored.
    EmfBuilder& textOut(int x, int y, const QString& text, std::uint32_t options = 0,
                        QRect rect = QRect(), const std::vector<int>& dx = {}) {
        QByteArray p;
        const std::uint32_t n = static_cast<std::uint32_t>(text.size());
        // The string starts right after the EMRTEXT. It takes two bytes per UTF-16 unit rounded up
        // to 4, so three characters take 8, and the advances follow it. offDx stays 0 when there
        // are none.
        const std::uint32_t offString = kTextOutEmrTextOffset + kEmrTextSize;
        const std::uint32_t stringBytes = (n * 2 + 3) & ~3u;
        const std::uint32_t offDx = dx.empty() ? 0 : offString + stringBytes;
        for (int i = 0; i < 4; ++i)
            appendU32(p, 0);  // bounds
        // Graphics mode, then the x and y scale factors.
        appendU32(p, 1);      // GM_COMPATIBLE
        appendF32(p, 1.0f);
        appendF32(p, 1.0f);
        appendU32(p, static_cast<std::uint32_t>(x));
        appendU32(p, static_cast<std::uint32_t>(y));
        appendU32(p, n);
        appendU32(p, offString);
        appendU32(p, options);
        // A null rect is written as 0, 0, -1, -1.
        appendU32(p, static_cast<std::uint32_t>(rect.isNull() ? 0 : rect.left()));
        appendU32(p, static_cast<std::uint32_t>(rect.isNull() ? 0 : rect.top()));
        appendU32(p, static_cast<std::uint32_t>(rect.isNull() ? -1 : rect.right()));
        appendU32(p, static_cast<std::uint32_t>(rect.isNull() ? -1 : rect.bottom()));
        appendU32(p, offDx);
        for (QChar c : text)
            appendU16(p, c.unicode());
        // Pads so the advances start exactly at offDx.
        while (p.size() % 4)
            p.append('\0');
        for (int d : dx)
            appendU32(p, static_cast<std::uint32_t>(d));
        return raw(EMR_EXTTEXTOUTW, p);
    }
    // POLYLINE16 / POLYGON16 / POLYBEZIER16 ... with 16-bit points.
    EmfBuilder& poly16(std::uint32_t type, const std::vector<QPoint>& points) {
        QByteArray p;
        // Bounds left as zeros.
        for (int i = 0; i < 4; ++i)
            appendU32(p, 0);
        appendU32(p, static_cast<std::uint32_t>(points.size()));
        for (QPoint pt : points) {
            // Coordinates are cut to their low 16 bits.
            appendU16(p, static_cast<std::uint16_t>(pt.x()));
            appendU16(p, static_cast<std::uint16_t>(pt.y()));
        }
        return raw(type, p);
    }
    // POLYLINE / POLYGON ... with 32-bit points.
    EmfBuilder& poly32(std::uint32_t type, const std::vector<QPoint>& points) {
        // Four zero bounds words and the point count, then x and y of each point.
        std::vector<std::int32_t> w{0, 0, 0, 0, int(points.size())};
        for (QPoint pt : points) {
            w.push_back(pt.x());
            w.push_back(pt.y());
        }
        return record(type, w);
    }
    // STRETCHDIBITS of a whole DIB (header + colour table in bmi, pixel data in bits) onto dest.
    EmfBuilder& stretchDIBits(QRect dest, int srcW, int srcH, const QByteArray& bmi,
                              const QByteArray& bits, std::uint32_t rop = SRCCOPY) {
        QByteArray p;
        for (int i = 0; i < 4; ++i)
            appendU32(p, 0);
        appendU32(p, static_cast<std::uint32_t>(dest.x()));
        appendU32(p, static_cast<std::uint32_t>(dest.y()));
        appendU32(p, 0);
        appendU32(p, 0);
        appendU32(p, static_cast<std::uint32_t>(srcW));
        appendU32(p, static_cast<std::uint32_t>(srcH));
        // 8 bytes of type and size plus the 72 bytes of fixed fields written here: 4 bounds words
        // and 14 more. The header sits at 80 and the pixels follow it padded to 4.
        const std::uint32_t offBmi = 8 + 72;
        const std::uint32_t bmiSize = (std::uint32_t(bmi.size()) + 3) & ~3u;
        appendU32(p, offBmi);
        appendU32(p, static_cast<std::uint32_t>(bmi.size()));
        appendU32(p, offBmi + bmiSize);
        appendU32(p, static_cast<std::uint32_t>(bits.size()));
        appendU32(p, DIB_RGB_COLORS);
        appendU32(p, rop);
        appendU32(p, static_cast<std::uint32_t>(dest.width()));
        appendU32(p, static_cast<std::uint32_t>(dest.height()));
        p.append(bmi);
        while (p.size() % 4)
            p.append('\0');
        p.append(bits);
        return raw(EMR_STRETCHDIBITS, p);
    }
    // EMR_EOF with no palette entries, palette offset 16 and nSizeLast 20, the size of this
    // record.
    EmfBuilder& eof() { return record(EMR_EOF, {0, 16, 20}); }

    // The finished metafile; appends an EOF record unless the last one is one already.
    QByteArray finish(bool addEof = true) {
        // addEof false lets a test end without an EOF or with one of its own.
        if (addEof)
            eof();
        // Patches a copy, so m_data keeps its placeholders. Each call with addEof still appends
        // one more EOF to m_data.
        QByteArray out = m_data;
        putU32(out, kHeaderBytesOffset, static_cast<std::uint32_t>(out.size()));
        putU32(out, kHeaderRecordsOffset, m_records);
        putU32(out, kHeaderHandlesOffset, m_handles);
        return out;
    }
    void setHandleCount(std::uint32_t n) { m_handles = n; }

    // Little-endian helpers, also for building bitmap headers in tests.
    static void appendU32(QByteArray& b, std::uint32_t v) {
        // Least significant byte first.
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    static void appendU16(QByteArray& b, std::uint16_t v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>(v >> 8));
    }
    static void appendF32(QByteArray& b, float f) {
        std::uint32_t v;
        static_assert(sizeof v == sizeof f);
        // memcpy takes the float's bit pattern without converting its value.
        std::memcpy(&v, &f, sizeof v);
        appendU32(b, v);
    }
    // Overwrites 4 bytes in place; at + 4 must not pass the end of b.
    static void putU32(QByteArray& b, int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // BITMAPINFOHEADER for width x height (negative height: top-down) at bitCount bits.
    static QByteArray bitmapInfoHeader(int width, int height, int bitCount,
                                       std::uint32_t compression = BI_RGB,
                                       std::uint32_t colorsUsed = 0, std::uint32_t imageSize = 0) {
        QByteArray b;
        appendU32(b, kBitmapInfoHeaderSize);
        appendU32(b, static_cast<std::uint32_t>(width));
        appendU32(b, static_cast<std::uint32_t>(height));
        // One plane.
        appendU16(b, 1);
        appendU16(b, static_cast<std::uint16_t>(bitCount));
        appendU32(b, compression);
        appendU32(b, imageSize);
        // Pixels per metre horizontally and vertically.
        appendU32(b, 3780);
        appendU32(b, 3780);
        appendU32(b, colorsUsed);
        appendU32(b, 0);
        return b;
    }

private:
    void u32(std::uint32_t v) { appendU32(m_data, v); }
    void rect(QRect r) {
        u32(static_cast<std::uint32_t>(r.left()));
        u32(static_cast<std::uint32_t>(r.top()));
        u32(static_cast<std::uint32_t>(r.right()));
        u32(static_cast<std::uint32_t>(r.bottom()));
    }

    QByteArray m_data;
    std::uint32_t m_records = 0;
    // Handle count written by finish() unless setHandleCount gives another.
    std::uint32_t m_handles = 16;
};

}  // namespace emf
