#pragma once
// Writing enhanced metafiles: a QPaintDevice whose paint engine turns what a QPainter draws
// into EMF records, so that a chart, a strip picture or a report page drawn with the same
// code that paints the screen becomes a file any EMF reader can draw.
//
// What is written (MM_ANISOTROPIC with 16 logical units to the device pixel, so that
// positions keep sixteenths of a pixel; clip regions in device pixels):
//   - outlines and fills as POLYLINE / POLYGON / POLYPOLYGON with the pen (EXTCREATEPEN:
//     width, dash style, cap, join) and brush (solid, hatched, none) of the painter;
//     curves are flattened at device resolution;
//   - text as EXTTEXTOUTW with its font (EXTCREATEFONTINDIRECTW: pixel height, weight,
//     italic, underline, strike-out, face name, escapement for rotated text) and the
//     advance of every character, drawn at the baseline (TA_BASELINE);
//   - images as STRETCHDIBITS (24-bit) or, when they carry transparency, ALPHABLEND
//     (32-bit premultiplied);
//   - clipping as EXTSELECTCLIPRGN with the device-space region.
// What a plain EMF cannot express is rasterised at device resolution and written as an
// image: gradient, texture and dense-pattern brushes, semi-transparent colours, images
// and text under shearing or perspective transforms (text as filled outlines). Text keeps
// its colour but not its transparency. Composition modes other than source-over and the
// painter's opaque background mode are not recorded.

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

namespace emf {

class MetafileEngine;

class MetafileDevice : public QPaintDevice {
public:
    // size: the picture in device pixels; dpi: pixels per inch of the device, which sets
    // the picture's physical frame and the pixel size of fonts given in points.
    explicit MetafileDevice(QSize size, int dpi = 96);
    ~MetafileDevice() override;

    MetafileDevice(const MetafileDevice&) = delete;
    MetafileDevice& operator=(const MetafileDevice&) = delete;

    QSize size() const { return m_size; }
    int dpi() const { return m_dpi; }

    // The complete metafile as drawn so far (header and end record included). Call it
    // after the painter has ended; drawing may go on afterwards and adds to the picture.
    QByteArray toBytes() const;
    // Writes toBytes() to path; raises ostrel::Error naming the file when that fails.
    void save(const QString& path) const;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    int m_dpi;
    std::unique_ptr<MetafileEngine> m_engine;
};

}  // namespace emf
