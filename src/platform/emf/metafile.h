#pragma once
// Enhanced metafiles: reading the records of an EMF and playing them onto any QPainter.

#include <QByteArray>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace emf {

// Width or height of an inclusive range of a header rectangle (right - left + 1), computed
// without overflow: a file may give any pair of 32-bit corners.
inline double inclusiveExtent(int first, int last) {
    return double(last) - double(first) + 1.0;
}

struct Header {
    QRect bounds;        // inclusive bounds of the picture, device units
    QRect frame;         // inclusive picture frame, 0.01 mm
    QSize deviceSizePx;  // reference device size, pixels
    QSize deviceSizeMm;  // reference device size, millimetres
    std::uint32_t recordCount = 0;
    std::uint32_t fileSize = 0;
    QString description;
    std::uint16_t handleCount = 0;  // size of the object table, slot 0 reserved
};

class Metafile {
public:
    // Parses the header and indexes the records. Raises ostrel::Error (context names the
    // source) when the data is no metafile; damage further on is reported by play().
    static Metafile fromBytes(QByteArray data, const QString& context = QStringLiteral("metafile"));
    static Metafile fromFile(const QString& path);

    const Header& header() const { return m_header; }
    const QByteArray& data() const { return m_data; }
    const QString& context() const { return m_context; }
    // Frame size in millimetres (falls back to the bounds at the reference resolution).
    QSizeF frameSizeMm() const;

private:
    QByteArray m_data;
    QString m_context;
    Header m_header;
};

struct PlayResult {
    bool complete = true;  // false: drawing stopped at damage; error says where
    QString error;
    QStringList warnings;  // unknown records skipped, unsupported features
};

// Draws the picture with its frame mapped onto target (in the painter's coordinates).
PlayResult play(const Metafile& metafile, QPainter& painter, const QRectF& target);

// Longest side of an image renderToImage() makes, in pixels: as large as the preview draws.
constexpr int kMaxImageSide = 8192;

// Renders onto a white image of width pixels (height from the frame's aspect ratio). A
// picture that would be wider or higher than kMaxImageSide is not drawn: the image is null
// and result says why.
QImage renderToImage(const Metafile& metafile, int width, PlayResult* result = nullptr);

}  // namespace emf
