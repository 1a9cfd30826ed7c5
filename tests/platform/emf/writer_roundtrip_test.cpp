// The metafile writer against QPainter itself: each drawing is painted once straight into
// an image and once into a metafile that the player then draws; the two must agree pixel
// for pixel, apart from antialiased edges. The record types written are checked too, so
// that a writer that rasterised everything could not pass.
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <set>

#include "platform/core/error.h"
#include "platform/emf/metafile.h"
#include "platform/emf/metafile_writer.h"

namespace {

// Size in pixels of every test picture; the player's output must have the same size.
constexpr int kW = 400, kH = 300;

// Walks the metafile as a chain of records, each starting with a little-endian 32-bit type and a
// 32-bit size in bytes, and collects the types. Example: a first record of type 1 and size 108
// moves the walk to offset 108.
std::set<std::uint32_t> recordTypes(const QByteArray& emf) {
    std::set<std::uint32_t> types;
    qsizetype off = 0;
    // At least 8 bytes must remain, so both fields can be read. A size that runs past the end ends
    // the walk at the next check.
    while (off + 8 <= emf.size()) {
        auto u32 = [&](qsizetype at) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= std::uint32_t(std::uint8_t(emf[at + i])) << (8 * i);
            return v;
        };
        const std::uint32_t type = u32(off), size = u32(off + 4);
        types.insert(type);
        // A size under 8 would never move the walk forward, and one that is not a multiple of 4
        // would misalign the next read, so the walk stops there.
        if (size < 8 || size % 4)
            break;
        off += size;
    }
    return types;
}

// A 40 x 30 gradient picture. x * 6 reaches at most 234 and y * 8 at most 232, so every channel
// stays within 0..255.
QImage testImage(bool alpha) {
    QImage img(40, 30, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Alpha rises from 0 at the left column to 255 at the right: (39 * 255) / 39 = 255.
            const int a = alpha ? (x * 255) / (img.width() - 1) : 255;
            img.setPixel(x, y, qRgba(x * 6, y * 8, 255 - x * 6, a));
        }
    }
    return img;
}

// One case of the parameterised test. draw is called twice, each time with a fresh painter, so its
// result must not depend on the device it paints on.
struct Drawing {
    const char* name;
    std::function<void(QPainter&)> draw;
    std::uint32_t expectedRecord;  // a record type the metafile must contain
    double maxDiffering;           // share of pixels allowed to differ (edges)
};

void lines(QPainter& p) {
    // Width 0 is Qt's cosmetic one-pixel pen.
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(10, 10, 390, 10);
    p.drawLine(10, 20, 390, 290);
    p.setPen(QPen(QColor(200, 0, 0), 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    const QPointF zig[] = {{20, 60}, {80, 120}, {140, 60}, {200, 120}, {260, 60}};
    p.drawPolyline(zig, 5);
    p.setPen(QPen(QColor(0, 0, 180), 3, Qt::DashLine));
    p.drawLine(20, 200, 380, 200);
    p.setPen(QPen(QColor(0, 120, 0), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(40, 250, 360, 250);
}

void fills(QPainter& p) {
    p.fillRect(QRect(10, 10, 120, 80), QColor(30, 144, 255));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 200, 0));
    p.drawRect(150, 10, 100, 80);
    p.drawEllipse(QRectF(270, 10, 120, 80));
    QPolygonF star;
    for (int i = 0; i < 5; ++i) {
        // Each step is two fifths of a turn, so the five points trace a self-intersecting
        // pentagram that starts at the top.
        const double a = i * 4 * M_PI / 5 - M_PI / 2;
        star << QPointF(90 + 70 * std::cos(a), 200 + 70 * std::sin(a));
    }
    p.setBrush(QColor(120, 0, 160));
    // Odd-even fill leaves the inner pentagon empty, while winding fill below fills it. The two
    // fills differ only there.
    p.drawPolygon(star, Qt::OddEvenFill);
    p.translate(200, 0);
    p.drawPolygon(star, Qt::WindingFill);
    // Without the reset, the hatched rectangle would also be moved 200 pixels to the right.
    p.resetTransform();
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(Qt::darkGreen, Qt::CrossPattern));
    p.drawRect(320, 120, 70, 160);
}

void text(QPainter& p) {
    p.setPen(Qt::black);
    // Fonts are given in points here and in pixels below, so both size conversions are exercised.
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    p.drawText(10, 30, QStringLiteral("Density 1.45 / Dot area 48 %"));
    QFont serif(QStringLiteral("DejaVu Serif"), 16);
    serif.setBold(true);
    p.setFont(serif);
    p.setPen(QColor(160, 0, 0));
    p.drawText(10, 80, QStringLiteral("Job 4711 Cyan"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(24);
    mono.setItalic(true);
    p.setFont(mono);
    p.setPen(QColor(0, 0, 160));
    // ß and ö are outside ASCII, so the writer must carry the text as UTF-16.
    p.drawText(10, 140, QStringLiteral("Größe: 12,5 mm"));
    QFont small(QStringLiteral("DejaVu Sans"), 7);
    small.setUnderline(true);
    p.setFont(small);
    p.setPen(Qt::black);
    // Centred in a rectangle and underlined, so the writer must place the text where Qt's layout
    // put it.
    p.drawText(QRect(10, 170, 380, 40), Qt::AlignCenter, QStringLiteral("centred in a box"));
}

void rotatedText(QPainter& p) {
    p.setPen(Qt::black);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p.translate(60, 260);
    p.rotate(-30);
    p.drawText(0, 0, QStringLiteral("Printed length in metres"));
}

void images(QPainter& p) {
    // The same image is drawn scaled into a rectangle, at its own size at a point, and as a
    // pixmap, so that each of Qt's image paths is covered.
    p.drawImage(QRect(10, 10, 200, 150), testImage(false));
    p.drawImage(QPoint(250, 20), testImage(false));
    p.drawPixmap(QRect(220, 120, 160, 120), QPixmap::fromImage(testImage(false)));
}

void alphaImage(QPainter& p) {
    // The green band covers only the top half, so the fading image is blended over both green and
    // white.
    p.fillRect(QRect(0, 0, kW, kH / 2), QColor(0, 90, 0));
    p.drawImage(QRect(20, 20, 360, 260), testImage(true));
}

void clipping(QPainter& p) {
    p.save();
    // save/restore scopes each clip; the later clips must not be narrowed by this one.
    p.setClipRect(QRect(50, 50, 150, 100));
    p.fillRect(QRect(0, 0, kW, kH), QColor(200, 30, 30));
    p.restore();
    p.save();
    QPainterPath circle;
    circle.addEllipse(QRectF(220, 40, 160, 160));
    p.setClipPath(circle);
    // The circle is intersected with the rectangle, so only the part of the circle below y = 100
    // is filled.
    p.setClipRect(QRect(200, 100, 200, 200), Qt::IntersectClip);
    p.fillRect(QRect(0, 0, kW, kH), QColor(30, 30, 200));
    p.restore();
    // After restore nothing is clipped any more.
    p.fillRect(QRect(10, 250, 380, 30), QColor(0, 150, 0));
}

void transforms(QPainter& p) {
    // The transforms compose: the rectangle is centred at (200, 150), scaled by 1.5 and turned 20
    // degrees.
    p.translate(200, 150);
    p.scale(1.5, 1.5);
    p.rotate(20);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(250, 150, 50));
    p.drawRect(-60, -40, 120, 80);
    p.drawLine(-90, 0, 90, 0);
}

void gradient(QPainter& p) {
    // The gradient runs across the whole picture width, red at x = 0 to blue at x = 400. The case
    // passes only if an ALPHABLEND record is written.
    QLinearGradient g(0, 0, kW, 0);
    g.setColorAt(0, Qt::red);
    g.setColorAt(1, Qt::blue);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(20, 20, 360, 260), 30, 30);
}

// The strip pictures are made like this: a finished image drawn into the metafile at (0, 0).
void pictureAtOrigin(QPainter& p) {
    QImage strip(kW, kH, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter sp(&strip);
    // 13 stripes 29 pixels apart: the last spans x = 358..383, inside the 400-pixel width. Hues
    // run from 0 to 324.
    for (int i = 0; i < 13; ++i)
        sp.fillRect(QRect(10 + i * 29, 40, 25, 120), QColor::fromHsv(i * 27, 200, 220));
    sp.end();
    // An opaque image at a whole-pixel origin has no soft edges, hence the 0.001 limit for this
    // case.
    p.drawImage(0, 0, strip);
}

// The reference: the same drawing painted straight onto a white image.
QImage direct(const Drawing& d) {
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The player draws antialiased; so does the reference.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    d.draw(p);
    return img;
}

// The drawing as written by the metafile writer, at the same size and 96 dpi.
QByteArray written(const Drawing& d) {
    emf::MetafileDevice device(QSize(kW, kH), 96);
    QPainter p(&device);
    d.draw(p);
    // The painter is ended before toBytes is called, as the braced scopes in the tests below do by
    // destroying it.
    p.end();
    return device.toBytes();
}

// Shares of differing pixels, split by whether they lie next to an edge.
struct Difference {
    double atEdges = 0;    // share of the drawn pixels that differ next to an edge
    double elsewhere = 0;  // share of the drawn pixels that differ inside flat areas
    double inked = 0;      // share of the picture drawn (not white) in either image
};

// Pixels differ when a channel differs by more than tolerance and neither image has the
// other's colour within one pixel (so an edge moved by a sub-pixel rounding does not
// count, one drawn a pixel and more off does). A pixel lies next to an edge when its 3 x 3
// neighbourhood in either image is not flat.
Difference compare(const QImage& expected, const QImage& actual, int tolerance = 48) {
    // Both images are converted to the same format, so pixels compare as plain RGB values.
    const QImage a = expected.convertToFormat(QImage::Format_RGB32);
    const QImage b = actual.convertToFormat(QImage::Format_RGB32);
    auto channelDiff = [](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                         std::abs(qBlue(p) - qBlue(q))});
    };
    // A pixel is flat when each of its 8 neighbours is within 8 of it in every channel. Neighbours
    // past the border are clamped, so border pixels compare with themselves.
    auto flat = [&](const QImage& img, int x, int y) {
        const QRgb c = img.pixel(x, y);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = std::clamp(x + dx, 0, img.width() - 1);
                const int ny = std::clamp(y + dy, 0, img.height() - 1);
                if (channelDiff(c, img.pixel(nx, ny)) > 8)
                    return false;
            }
        }
        return true;
    };
    long edges = 0, inside = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            // A pixel counts as drawn when it is not white in either image.
            if (pa != qRgb(255, 255, 255) || pb != qRgb(255, 255, 255))
                ++inked;
            if (channelDiff(pa, pb) <= tolerance)
                continue;
            auto near = [&](const QImage& img, QRgb c) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, img.width() - 1);
                        const int ny = std::clamp(y + dy, 0, img.height() - 1);
                        if (channelDiff(c, img.pixel(nx, ny)) <= tolerance)
                            return true;
                    }
                }
                return false;
            };
            // Only a pixel that is not flat in both images may be excused, and only if each image
            // holds the other's colour within one pixel. A difference in a flat area is always
            // counted.
            const bool isFlat = flat(a, x, y) && flat(b, x, y);
            if (!isFlat && near(b, pa) && near(a, pb))
                continue;
            if (isFlat) {
                ++inside;
            } else {
                ++edges;
            }
        }
    }
    Difference d;
    // With nothing drawn, the divisor becomes 1, not 0, and both shares stay 0. Example: with
    // 12000 drawn pixels, a limit of 0.01 allows 120 differing edge pixels.
    const double n = inked ? double(inked) : 1.0;
    d.atEdges = double(edges) / n;
    d.elsewhere = double(inside) / n;
    // Share of the whole 120000-pixel picture, unlike the two shares above.
    d.inked = double(inked) / (a.width() * a.height());
    return d;
}

class WriterRoundTrip : public testing::TestWithParam<Drawing> {};

TEST_P(WriterRoundTrip, PlayerDrawsWhatQPainterDrew) {
    const Drawing& d = GetParam();
    const QImage expected = direct(d);
    const QByteArray bytes = written(d);
    // The record check comes first, so a writer that only rasterised fails even if its pixels
    // match.
    EXPECT_TRUE(recordTypes(bytes).count(d.expectedRecord)) << "no record " << d.expectedRecord;

    const emf::Metafile mf = emf::Metafile::fromBytes(bytes, QStringLiteral("roundtrip.emf"));
    emf::PlayResult result;
    // The metafile is played back at the reference width. The size check below relies on the
    // height following from the header.
    const QImage actual = emf::renderToImage(mf, kW, &result);
    EXPECT_TRUE(result.complete) << result.error.toStdString();
    ASSERT_EQ(actual.size(), expected.size());
    const Difference diff = compare(expected, actual);
    // At least 0.5 % (600 pixels) must be drawn, so two blank pictures cannot agree trivially.
    ASSERT_GT(diff.inked, 0.005);
    EXPECT_LE(diff.elsewhere, 0.002) << d.name;
    EXPECT_LE(diff.atEdges, d.maxDiffering) << d.name;
    // On failure, both pictures are saved as PNG in the build folder, named after the case.
    if (diff.atEdges > d.maxDiffering || diff.elsewhere > 0.002) {
        expected.save(QStringLiteral(OSTREL_BINARY_DIR "/writer_%1_expected.png").arg(d.name));
        actual.save(QStringLiteral(OSTREL_BINARY_DIR "/writer_%1_actual.png").arg(d.name));
    }
}

// The name generator uses each case's name, so every name must consist of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Drawings, WriterRoundTrip,
    testing::Values(Drawing{"lines", lines, 4 /* POLYLINE */, 0.01},
                    Drawing{"fills", fills, 3 /* POLYGON */, 0.01},
                    // Glyph outlines are all edge: the player's and the direct raster's
                    // antialiasing of them differ in shade, never in place.
                    Drawing{"text", text, 84 /* EXTTEXTOUTW */, 0.15},
                    Drawing{"rotated_text", rotatedText, 84, 0.15},
                    Drawing{"images", images, 81 /* STRETCHDIBITS */, 0.01},
                    Drawing{"alpha_image", alphaImage, 114 /* ALPHABLEND */, 0.01},
                    Drawing{"clipping", clipping, 75 /* EXTSELECTCLIPRGN */, 0.01},
                    Drawing{"transforms", transforms, 3, 0.01},
                    Drawing{"gradient", gradient, 114, 0.01},
                    Drawing{"picture_at_origin", pictureAtOrigin, 81, 0.001}),
    [](const testing::TestParamInfo<Drawing>& info) { return std::string(info.param.name); });

TEST(MetafileWriter, HeaderGivesThePictureSizeAtItsResolution) {
    emf::MetafileDevice device(QSize(800, 500), 96);
    {
        QPainter p(&device);
        p.drawLine(0, 0, 799, 499);
    }
    const emf::Metafile mf = emf::Metafile::fromBytes(device.toBytes());
    // The frame size in millimetres is pixels * 25.4 / dpi. For example, 800 pixels at 96 dpi give
    // about 211.67 mm.
    EXPECT_NEAR(mf.frameSizeMm().width(), 800 * 25.4 / 96, 0.05);
    EXPECT_NEAR(mf.frameSizeMm().height(), 500 * 25.4 / 96, 0.05);
    EXPECT_EQ(mf.header().bounds, QRect(0, 0, 800, 500));
    // The size in the header must equal the number of bytes written.
    EXPECT_EQ(mf.header().fileSize, std::uint32_t(device.toBytes().size()));

    // Fonts given in points take their pixel size from the device's resolution.
    emf::MetafileDevice fine(QSize(200, 100), 300);
    // A device that was never painted on still yields a readable header. At 300 dpi, 200 pixels
    // give about 16.93 mm.
    EXPECT_EQ(fine.logicalDpiY(), 300);
    EXPECT_NEAR(emf::Metafile::fromBytes(fine.toBytes()).frameSizeMm().width(), 200 * 25.4 / 300,
                0.05);
}

TEST(MetafileWriter, SaveWritesTheFileAndReportsFailure) {
    QTemporaryDir dir;
    emf::MetafileDevice device(QSize(100, 50));
    {
        QPainter p(&device);
        p.fillRect(QRect(10, 10, 30, 20), Qt::red);
    }
    const QString path = dir.filePath(QStringLiteral("chart.emf"));
    // The saved file must hold exactly the bytes of toBytes.
    device.save(path);
    EXPECT_EQ(emf::Metafile::fromFile(path).data(), device.toBytes());
    // A missing folder is not created: the save throws instead.
    EXPECT_THROW(device.save(dir.filePath(QStringLiteral("missing/chart.emf"))), ostrel::Error);
}

// An independent converter must read our files as well.
TEST(MetafileWriter, IndependentConverterReadsTheFile) {
    // Skipped when the converter is not on the search path.
    const QString converter = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    if (converter.isEmpty())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    QTemporaryDir dir;
    emf::MetafileDevice device(QSize(kW, kH), 96);
    {
        QPainter p(&device);
        fills(p);
        lines(p);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        p.drawText(20, 290, QStringLiteral("Trend Cyan"));
        // The clip is set before the images, so they reach the file clipped.
        p.setClipRect(QRect(0, 0, 200, 200));
        images(p);
    }
    const QString emfPath = dir.filePath(QStringLiteral("f.emf"));
    const QString svgPath = dir.filePath(QStringLiteral("f.svg"));
    device.save(emfPath);
    QProcess proc;
    proc.start(converter, {QStringLiteral("-i"), emfPath, QStringLiteral("-o"), svgPath});
    // The conversion is given at most 60 seconds.
    ASSERT_TRUE(proc.waitForFinished(60000));
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    QFile svg(svgPath);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray content = svg.readAll();
    // The SVG must hold text, an image and at least one vector shape.
    EXPECT_TRUE(content.contains("<svg")) << content.left(200).toStdString();
    EXPECT_TRUE(content.contains("Trend Cyan"));
    EXPECT_TRUE(content.contains("<image"));
    EXPECT_TRUE(content.contains("<path") || content.contains("<polygon") ||
                content.contains("<polyline"));
}

}  // namespace
