#pragma once
// How the metafile writer encodes what it writes: the values of the format it uses, a
// little-endian record body, the keys by which pens, brushes and fonts are reused, and
// conversions of colours, points, transforms and images. Internal to the emf library.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace emf::writer {

// Values of the EMF format written here (record types come from emf_records.h).

constexpr std::uint32_t kHeaderSize = 108;  // with both header extensions, no description

constexpr std::uint32_t kStockNullBrush = 0x80000005;
constexpr std::uint32_t kStockBlackPen = 0x80000007;
constexpr std::uint32_t kStockNullPen = 0x80000008;
constexpr std::uint32_t kStockSystemFont = 0x8000000D;

constexpr std::uint32_t kPenSlot = 1;
constexpr std::uint32_t kBrushSlot = 2;
constexpr std::uint32_t kFontSlot = 3;
constexpr std::uint32_t kHandleCount = 4;  // slot 0 is reserved

constexpr std::uint32_t kBkTransparent = 1;
constexpr std::uint32_t kTaBaseline = 24;
constexpr std::uint32_t kAlternate = 1;
constexpr std::uint32_t kWinding = 2;
constexpr std::uint32_t kColorOnColor = 3;
constexpr std::uint32_t kRgnCopy = 5;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kGmCompatible = 1;
constexpr std::uint32_t kMmAnisotropic = 8;

// Drawing coordinates are written in sixteenths of a pixel (the window extent maps 16
// logical units onto one device unit), so that text advances, curves and sub-pixel
// positions keep their precision through the integer coordinates of the records.
constexpr int kSub = 16;

constexpr std::uint32_t kPsGeometric = 0x00010000;
constexpr std::uint32_t kPsSolid = 0;
constexpr std::uint32_t kPsUserStyle = 7;
constexpr std::uint32_t kPsEndcapRound = 0x0000, kPsEndcapSquare = 0x0100, kPsEndcapFlat = 0x0200;
constexpr std::uint32_t kPsJoinRound = 0x0000, kPsJoinBevel = 0x1000, kPsJoinMiter = 0x2000;

constexpr std::uint32_t kBsSolid = 0, kBsHatched = 2;

// Little-endian record body.
class Body {
public:
    void u32(std::uint32_t v) {
        char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                     char((v >> 24) & 0xFF)};
        m_data.append(b, 4);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u16(std::uint16_t v) {
        char b[2] = {char(v & 0xFF), char(v >> 8)};
        m_data.append(b, 2);
    }
    void u8(std::uint8_t v) { m_data.append(char(v)); }
    void f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void rect(const QRect& r) {  // inclusive RECTL
        i32(r.left());
        i32(r.top());
        i32(r.right());
        i32(r.bottom());
    }
    void bytes(const QByteArray& b) { m_data.append(b); }
    void pad4() {
        while (m_data.size() % 4)
            m_data.append('\0');
    }
    int size() const { return static_cast<int>(m_data.size()); }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

std::uint32_t colorRef(const QColor& c);

struct PenKey {
    std::uint32_t style = 0;
    std::int32_t width = 0;
    std::uint32_t color = 0;
    std::vector<std::uint32_t> dashes;
    bool operator==(const PenKey&) const = default;
};

struct BrushKey {
    std::uint32_t style = 0;
    std::uint32_t color = 0;
    std::uint32_t hatch = 0;
    bool operator==(const BrushKey&) const = default;
};

struct FontKey {
    std::int32_t height = 0;
    std::int32_t escapement = 0;
    std::int32_t weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    QString face;
    bool operator==(const FontKey&) const = default;
};

// Hatch index of a Qt hatch pattern; none for other brush styles.
std::optional<std::uint32_t> hatchOf(Qt::BrushStyle style);

// A transform that keeps angles and proportions (translation, uniform scale, rotation), so
// that pen widths and fonts scale by one factor.
bool isSimilarity(const QTransform& t, double* scale, double* angleDeg);

QPoint rounded(const QPointF& p);
// A device point in the records' logical units.
QPoint logical(const QPointF& p);
// Bounds of records are given in device units.
QRect deviceBounds(const QRect& logicalBounds);
QRect boundsOf(const QList<QPoint>& pts);

// BITMAPINFOHEADER + bottom-up pixel rows: 24-bit BGR, or 32-bit premultiplied BGRA.
void dib(const QImage& source, bool withAlpha, QByteArray* info, QByteArray* bits);
bool hasTransparency(const QImage& img);

// The whole metafile: header, the records written (recordCount of them) and the end
// record, for a picture of size device pixels at dpi.
QByteArray metafileBytes(QSize size, int dpi, const QByteArray& records, int recordCount);

}  // namespace emf::writer
