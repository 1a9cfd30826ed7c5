// The metafile player on small metafiles built record by record: mapping, transforms,
// saved states, text alignment, bitmaps, clipping and damaged records.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <climits>
#include <cstring>
#include <functional>

#include "platform/core/error.h"
#include "platform/emf/metafile.h"
#include "support/emf_builder.h"

namespace {

using emf::EmfBuilder;

// 100 mm square frame on a reference device of 10 pixels per millimetre: 1000 x 1000
// device pixels, drawn onto 100 x 100 image pixels (one image pixel = 10 device pixels).
EmfBuilder squareBuilder() {
    // The frame is given in hundredths of a millimetre, so 10000 is the 100 mm side. At the
    // default render width of 100, one image pixel covers 10 device pixels; the text tests render
    // at width 500, where one image pixel covers 2.
    return EmfBuilder(QRect(0, 0, 10000, 10000), QSize(1000, 1000), QSize(100, 100));
}

// Every metafile built here is named test.emf, and the damage tests look for that name in the
// error text. fromBytes throws ostrel::Error on bytes it does not take as a metafile, so only
// well-formed headers should reach this helper.
QImage render(const QByteArray& bytes, emf::PlayResult* result = nullptr, int width = 100) {
    const emf::Metafile mf = emf::Metafile::fromBytes(bytes, QStringLiteral("test.emf"));
    return emf::renderToImage(mf, width, result);
}

// The mask drops the top byte of the QRgb (alpha), so only the three colour channels must be 255.
bool isWhite(const QImage& img, int x, int y) {
    return (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}
// Thresholds instead of exact equality, so a pixel that is close to pure red, such as one at a
// blended edge, still counts.
bool isRed(const QImage& img, int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// Bounding box of every non-white pixel.
QRect inkBox(const QImage& img) {
    // A default QRect is null, and uniting a null rectangle with a pixel gives that pixel, so the
    // box grows from the first ink pixel. If no pixel is darker than grey 160 the result stays
    // null and isEmpty() is true. Pure red has a grey value of about 87, so red fills count as
    // ink.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The colour value is in COLORREF order (0x00BBGGRR), so 0x0000FF is red. The stock null pen
// leaves shapes without an outline, so only the red fill reaches the image. The brush takes object
// slot 1.
void redFill(EmfBuilder& b) {
    b.createBrush(1, emf::BS_SOLID, 0x0000FF);
    b.selectObject(1);
    b.selectObject(emf::kStockObjectFlag | emf::NULL_PEN);
}

TEST(MetafileHeader, ReadsTheHeaderAndFrame) {
    EmfBuilder b(QRect(0, 0, 21000, 29700));
    const emf::Metafile mf = emf::Metafile::fromBytes(b.finish(), QStringLiteral("page.emf"));
    EXPECT_EQ(mf.header().frame, QRect(0, 0, 21000, 29700));
    EXPECT_EQ(mf.header().deviceSizeMm, QSize(210, 297));
    // Two records: the header and the end-of-file record that finish() appends by default.
    EXPECT_EQ(mf.header().recordCount, 2u);
    // 21000 by 29700 hundredths of a millimetre gives the 210 by 297 mm the frame size must
    // report.
    EXPECT_NEAR(mf.frameSizeMm().width(), 210.0, 1e-9);
    EXPECT_NEAR(mf.frameSizeMm().height(), 297.0, 1e-9);
}

// Header rectangles at the ends of the 32-bit range: their size is computed without
// overflow, and the picture plays (tiny) instead of taking a wrapped size.
TEST(MetafileHeader, ExtremeFrameAndBoundsKeepTheirTrueSize) {
    // The QByteArray is taken by value, so each case edits its own copy of the plain metafile. The
    // four int32 values are copied in host byte order, which matches the file's little-endian
    // layout on little-endian hosts.
    const auto withRect = [](QByteArray d, std::size_t at, int l, int t, int r, int b) {
        const std::int32_t v[4] = {l, t, r, b};
        std::memcpy(d.data() + at, v, sizeof v);
        return d;
    };
    const QByteArray plain = squareBuilder().finish();
    // Expected sizes count both edges, so width is right - left + 1. Full range: 2^32 hundredths
    // is 42949672.96 mm. From 0 to INT_MAX: 2^31 is 21474836.48 mm, and 0..1 is 2 hundredths, or
    // 0.02 mm. In the empty frame right < left, so the size comes from the bounds in device pixels
    // at 10 per millimetre: 2^32 / 10 mm wide, and 1000 pixels give 100 mm tall.
    const struct Case {
        const char* name;
        QByteArray bytes;
        double widthMm, heightMm;
    } cases[] = {
        {"frame over the whole range",
         withRect(plain, emf::kHeaderFrameOffset, INT_MIN, INT_MIN, INT_MAX, INT_MAX), 42949672.96,
         42949672.96},
        {"frame from zero to the largest corner",
         withRect(plain, emf::kHeaderFrameOffset, 0, 0, INT_MAX, 1), 21474836.48, 0.02},
        {"empty frame, bounds over the whole range",
         withRect(withRect(plain, emf::kHeaderFrameOffset, 10, 10, 0, 0), emf::kHeaderBoundsOffset,
                  INT_MIN, 0, INT_MAX, 999),
         4294967296.0 / 10, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const emf::Metafile mf = emf::Metafile::fromBytes(c.bytes, QStringLiteral("test.emf"));
        // The tolerance is relative, one part in 10^9 of the expected value, so it is just as
        // strict for the huge sizes as for 0.02 mm.
        EXPECT_NEAR(mf.frameSizeMm().width(), c.widthMm, c.widthMm * 1e-9);
        EXPECT_NEAR(mf.frameSizeMm().height(), c.heightMm, c.heightMm * 1e-9);
        QImage img(50, 50, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        // play() paints onto a caller's painter and returns the PlayResult directly. Completing
        // here shows that a size this extreme does not make the player fail.
        const emf::PlayResult res = emf::play(mf, painter, QRectF(0, 0, 50, 50));
        EXPECT_TRUE(res.complete) << res.error.toStdString();
    }
}

TEST(MetafileHeader, RejectsWhatIsNoMetafile) {
    const QByteArray good = squareBuilder().finish();
    struct Case {
        const char* name;
        // A factory rather than stored bytes, so each damaged copy is made inside its own
        // SCOPED_TRACE.
        std::function<QByteArray()> make;
    } cases[] = {
        {"empty", [] { return QByteArray(); }},
        {"too short", [&] { return good.left(60); }},
        {"wrong first record",
         [&] {
             QByteArray d = good;
             // The first record of a metafile must be the header, whose type is 1, so any other
             // type must be refused.
             d[0] = 2;
             return d;
         }},
        {"no signature",
         [&] {
             QByteArray d = good;
             // Offset 40 of the header holds the signature, per this case's name.
             d[40] = 'X';
             return d;
         }},
        {"header longer than the data",
         [&] {
             QByteArray d = good;
             // The second 32-bit field of a record is its size, so 5000 claims more header than
             // the bytes hold.
             EmfBuilder::putU32(d, 4, 5000);
             return d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case passes only if it throws ostrel::Error and the message names the file. Returning
        // normally is reported as "accepted". Any other exception type escapes the catch and fails
        // the test.
        try {
            emf::Metafile::fromBytes(c.make(), QStringLiteral("bad.emf"));
            ADD_FAILURE() << "accepted";
        } catch (const ostrel::Error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.emf"), std::string::npos) << e.what();
        }
    }
}

// Each case draws one red square that must land on image pixels 10..30 (device 100..300).
struct MappingCase {
    const char* name;
    // Each case adds its own records after the red fill is selected and before finish(). This
    // keeps the device context state each case sets up.
    std::function<void(EmfBuilder&)> draw;
};

class Mapping : public testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, PutsTheSquareWhereTheDeviceContextSays) {
    EmfBuilder b = squareBuilder();
    redFill(b);
    GetParam().draw(b);
    emf::PlayResult res;
    const QImage img = render(b.finish(), &res);
    EXPECT_TRUE(res.complete) << res.error.toStdString();
    // The probes sit two pixels inside and outside the edges at 10 and 30, so a one-pixel
    // difference at the border does not decide the case. The point (60, 60) catches a square that
    // is drawn too large or moved.
    EXPECT_TRUE(isRed(img, 12, 12));
    EXPECT_TRUE(isRed(img, 28, 28));
    EXPECT_TRUE(isWhite(img, 8, 8));
    EXPECT_TRUE(isWhite(img, 32, 32));
    EXPECT_TRUE(isWhite(img, 60, 60));
}

INSTANTIATE_TEST_SUITE_P(
    Player, Mapping,
    testing::Values(
        MappingCase{"text",
                    [](EmfBuilder& b) { b.rectangle(QRect(QPoint(100, 100), QPoint(300, 300))); }},
        MappingCase{"windowOrigin",
                    [](EmfBuilder& b) {
                        // The device coordinate is the logical one minus the window origin: 0 -
                        // (-100) = 100 and 200 + 100 = 300.
                        b.setWindowOrg(-100, -100);
                        b.rectangle(QRect(QPoint(0, 0), QPoint(200, 200)));
                    }},
        MappingCase{"viewportOrigin",
                    [](EmfBuilder& b) {
                        // The viewport origin is added to the logical coordinate: 50 + 50 = 100
                        // and 250 + 50 = 300.
                        b.setViewportOrg(50, 50);
                        b.rectangle(QRect(QPoint(50, 50), QPoint(250, 250)));
                    }},
        MappingCase{"anisotropic",
                    [](EmfBuilder& b) {
                        b.setMapMode(emf::MM_ANISOTROPIC);
                        // The scale is viewport extent over window extent on each axis: x is
                        // 1000/100 = 10 and y is 1000/50 = 20. So (10, 5) maps to (100, 100) and
                        // (30, 15) maps to (300, 300).
                        b.setWindowExt(100, 50);
                        b.setViewportExt(1000, 1000);
                        b.rectangle(QRect(QPoint(10, 5), QPoint(30, 15)));
                    }},
        MappingCase{"isotropicKeepsTheAspect",
                    [](EmfBuilder& b) {
                        b.setMapMode(emf::MM_ISOTROPIC);
                        // Isotropic mode takes the smaller of the two scales, 1000/200 = 5 rather
                        // than 1000/100 = 10. So 20..60 maps to 100..300 on both axes instead of
                        // stretching x.
                        b.setWindowExt(100, 200);
                        b.setViewportExt(1000, 1000);  // 5 device pixels per unit both ways
                        b.rectangle(QRect(QPoint(20, 20), QPoint(60, 60)));
                    }},
        MappingCase{"loMetricYUp",
                    [](EmfBuilder& b) {
                        // A unit of 0.1 mm on a device of 10 pixels per millimetre is one device
                        // pixel. Y grows upward, so -100 maps to device 100.
                        b.setMapMode(emf::MM_LOMETRIC);
                        b.rectangle(QRect(QPoint(100, -100), QPoint(300, -300)));
                    }},
        MappingCase{"hiMetric",
                    [](EmfBuilder& b) {
                        // A unit of 0.01 mm is 0.1 device pixel, so 1000 maps to 100. Y points up,
                        // as in the previous case.
                        b.setMapMode(emf::MM_HIMETRIC);
                        b.rectangle(QRect(QPoint(1000, -1000), QPoint(3000, -3000)));
                    }},
        MappingCase{"twips",
                    [](EmfBuilder& b) {
                        b.setMapMode(emf::MM_TWIPS);  // 10 mm = 567 twips
                        // 1701 is 3 × 567, so this maps to about 30 mm, or device 300.
                        b.rectangle(QRect(QPoint(567, -567), QPoint(1701, -1701)));
                    }},
        MappingCase{"worldTransform",
                    [](EmfBuilder& b) {
                        // Scale by 2, then move by 100: 0 maps to 100 and 100 maps to 2 × 100 +
                        // 100 = 300.
                        b.setWorldTransform(2, 0, 0, 2, 100, 100);
                        b.rectangle(QRect(QPoint(0, 0), QPoint(100, 100)));
                    }},
        MappingCase{"modifyWorldLeftMultiply",
                    [](EmfBuilder& b) {
                        b.setWorldTransform(1, 0, 0, 1, 100, 100);
                        // Left-multiplying puts the scale before the existing translation, so 100
                        // maps to 200 + 100 = 300. Applied the other way round, it would give (100
                        // + 100) × 2 = 400, and the probes would fail.
                        b.modifyWorldTransform(2, 0, 0, 2, 0, 0,
                                               emf::MWT_LEFTMULTIPLY);  // scale first
                        b.rectangle(QRect(QPoint(0, 0), QPoint(100, 100)));
                    }},
        MappingCase{"restoreDCUndoesTheOrigin",
                    [](EmfBuilder& b) {
                        b.saveDC();
                        b.setWindowOrg(500, 500);
                        b.setWorldTransform(3, 0, 0, 3, 0, 0);
                        // -1 restores the most recently saved state. This drops both the window
                        // origin and the world transform, so the square maps as plain device
                        // units.
                        b.restoreDC(-1);
                        b.rectangle(QRect(QPoint(100, 100), QPoint(300, 300)));
                    }},
        MappingCase{
            "polygon16InPath",
            [](EmfBuilder& b) {
                // The polygon only builds the path. FILLPATH then fills it with the selected red
                // brush; its four zeros are the bounds rectangle the record carries.
                b.record(emf::EMR_BEGINPATH, {});
                b.poly16(emf::EMR_POLYGON16, {{100, 100}, {300, 100}, {300, 300}, {100, 300}});
                b.record(emf::EMR_ENDPATH, {});
                b.record(emf::EMR_FILLPATH, {0, 0, 0, 0});
            }}),
    [](const testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

// Painting the whole frame red makes the ink box equal the exact area the frame was mapped onto.
TEST(Player, FrameMapsOntoTheTargetRectangleOfAnyPainter) {
    EmfBuilder b = squareBuilder();
    redFill(b);
    b.rectangle(QRect(QPoint(0, 0), QPoint(1000, 1000)));
    const emf::Metafile mf = emf::Metafile::fromBytes(b.finish());
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(20, 0);  // the caller's own transform applies too
    // The target is 100 by 60, so the square frame is stretched without keeping its aspect. The
    // painter's translation of 20 then moves x 30 to 50. end() finishes painting before the pixels
    // are read.
    const emf::PlayResult r = emf::play(mf, p, QRectF(30, 50, 100, 60));
    p.end();
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(inkBox(img), QRect(50, 50, 100, 60));
}

// Text alignment: the ink of "HHHH" (four advances of 40 device pixels) against the
// reference point (500, 500) = image (250, 250) at 1:2.
struct AlignCase {
    const char* name;
    std::uint32_t align;
    // Image pixels at the 1:2 scale of a width-500 render. The test allows 4 for the left edge, 6
    // for the right and 3 for top and bottom.
    int left, right;  // expected ink edges in image pixels, within 3
    int top, bottom;  // -1: not checked
};

class TextAlign : public testing::TestWithParam<AlignCase> {};

TEST_P(TextAlign, PlacesTheTextAroundTheReferencePoint) {
    EmfBuilder b = squareBuilder();
    b.createFont(1, -100, QStringLiteral("Arial"));
    b.selectObject(1);
    b.setBkMode(emf::TRANSPARENT);
    b.setTextAlign(GetParam().align);
    // The last argument gives each character an advance of 80 device units, which is 40 image
    // pixels. So four characters take 160 image pixels from the reference point.
    b.textOut(500, 500, QStringLiteral("HHHH"), 0, QRect(), {80, 80, 80, 80});
    // Width 500 gives two device pixels per image pixel, so the reference point (500, 500) lands
    // on image pixel (250, 250).
    const QImage img = render(b.finish(), nullptr, 500);
    const QRect ink = inkBox(img);
    const AlignCase& c = GetParam();
    // The last H's ink ends before its advance: a capital H is about 0.6 em wide of 0.72.
    EXPECT_NEAR(ink.left(), c.left, 4) << ink.left();
    EXPECT_NEAR(ink.right(), c.right, 6) << ink.right();
    if (c.top >= 0) {
        EXPECT_NEAR(ink.top(), c.top, 3) << ink.top();
    }
    if (c.bottom >= 0) {
        EXPECT_NEAR(ink.bottom(), c.bottom, 3) << ink.bottom();
    }
}

// Em height 100 device pixels = 50 image pixels; cap height of the face ~0.72 em = 36.
INSTANTIATE_TEST_SUITE_P(
    Player, TextAlign,
    testing::Values(AlignCase{"leftBaseline", emf::TA_BASELINE, 252, 406, 214, 249},
                    AlignCase{"rightBaseline", emf::TA_RIGHT | emf::TA_BASELINE, 92, 246, 214, 249},
                    AlignCase{"centerBaseline", emf::TA_CENTER | emf::TA_BASELINE, 172, 326, 214,
                              249},
                    AlignCase{"leftTop", emf::TA_TOP, 252, 406, 259, -1},
                    AlignCase{"leftBottom", emf::TA_BOTTOM, 252, 406, -1, 239}),
    [](const testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

// A mapping that squeezes the glyphs to a sliver (found by fuzzing: the glyph rasteriser
// fails on such glyphs and the glyph cache crashed on the failure) is drawn as outlines.
TEST(Player, TextSqueezedByTheMappingIsDrawnAsOutlines) {
    EmfBuilder b = squareBuilder();
    b.setMapMode(emf::MM_ANISOTROPIC);
    b.setWindowExt(1000, 1000);
    // The y scale is 2/1000, so the 400-unit font becomes less than one device pixel tall.
    b.setViewportExt(1000, 2);  // 500:1
    b.createFont(1, -400, QStringLiteral("Arial"));
    b.selectObject(1);
    b.setBkMode(emf::TRANSPARENT);
    b.setTextAlign(emf::TA_TOP);
    b.textOut(0, 0, QStringLiteral("HHHH"));
    // The viewport extent goes back to 1:1 so that the second line of text is drawn at a normal
    // size. Together with completion, this gives the ink box something to find.
    b.setViewportExt(1000, 1000);
    b.setWindowOrg(0, 0);
    b.textOut(100, 500, QStringLiteral("HHHH"));
    emf::PlayResult result;
    const QImage img = render(b.finish(), &result, 500);
    EXPECT_TRUE(result.complete) << result.error.toStdString();
    EXPECT_FALSE(inkBox(img).isEmpty());
}

TEST(Player, OpaqueTextOptionsPaintTheBackgroundAndClip) {
    EmfBuilder b = squareBuilder();
    b.createFont(1, -200, QStringLiteral("Arial"));
    b.selectObject(1);
    // 0x0000FF is red in COLORREF order. Even with the transparent background mode, the opaque
    // option must paint the rectangle.
    b.setBkColor(0x0000FF);
    b.setBkMode(emf::TRANSPARENT);
    // Opaque rectangle without text; then text clipped to a narrow rectangle.
    b.textOut(0, 0, QString(), emf::ETO_OPAQUE, QRect(QPoint(100, 100), QPoint(300, 300)));
    b.setTextAlign(emf::TA_BASELINE);
    b.textOut(500, 800, QStringLiteral("WWWW"), emf::ETO_CLIPPED,
              QRect(QPoint(500, 500), QPoint(600, 900)));
    const QImage img = render(b.finish());
    EXPECT_TRUE(isRed(img, 20, 20));
    const QRect ink = inkBox(img);
    EXPECT_LE(ink.right(), 60);  // the clipped text stops at x = 600 device pixels
    bool textInk = false;
    // Looks for dark text ink inside the clip, in image columns 50..59 and rows 60..79. A
    // threshold of 100 separates it from the antialiased edge pixels.
    for (int y = 60; y < 80; ++y)
        for (int x = 50; x < 60; ++x)
            textInk |= qGray(img.pixel(x, y)) < 100;
    EXPECT_TRUE(textInk);
}

// Bitmaps: a 2 x 2 picture, red top left, green top right, blue bottom left, white
// bottom right, stored in each depth and encoding and stretched over device 0..400.
struct DibCase {
    const char* name;
    int bitCount;
    std::uint32_t compression;
    bool topDown;
};

QByteArray bitmapFor(const DibCase& c, QByteArray* bits) {
    const QRgb px[2][2] = {{qRgb(255, 0, 0), qRgb(0, 255, 0)},
                           {qRgb(0, 0, 255), qRgb(255, 255, 255)}};
    QByteArray table;
    // The palette is stored as blue, green, red and a zero byte, one entry per pixel. This makes
    // palette index y * 2 + x name the colour at that spot.
    if (c.bitCount <= 8) {
        for (QRgb v : {px[0][0], px[0][1], px[1][0], px[1][1]}) {
            table.append(char(qBlue(v)));
            table.append(char(qGreen(v)));
            table.append(char(qRed(v)));
            table.append('\0');
        }
    }
    bits->clear();
    auto index = [](int y, int x) { return y * 2 + x; };
    for (int r = 0; r < 2; ++r) {
        // Unless the bitmap is top-down, rows are stored bottom-up, so stored row 0 holds picture
        // row 1.
        const int y = c.topDown ? r : 1 - r;  // stored row r holds picture row y
        QByteArray row;
        if (c.compression == emf::BI_RLE8) {
            // RLE8 encodes each pixel as a run of one: a count, then an index. The closing 0,0
            // ends a line, and 0,1 ends the bitmap after the last stored row. RLE rows are not
            // padded to four bytes.
            row.append(char(1)).append(char(index(y, 0))).append(char(1)).append(char(index(y, 1)));
            row.append('\0').append(r == 1 ? '\1' : '\0');
            bits->append(row);
            continue;
        }
        if (c.compression == emf::BI_RLE4) {
            // An RLE4 run of two alternates the high and low nibble, giving the two indices of the
            // row.
            row.append(char(2)).append(char((index(y, 0) << 4) | index(y, 1)));
            row.append('\0').append(r == 1 ? '\1' : '\0');
            bits->append(row);
            continue;
        }
        switch (c.bitCount) {
            case 1: {
                // Two colours only: picture row 0 red/white, row 1 white/red (checked as such).
                const int v = y == 0 ? 0x40 : 0x80;  // bit set = colour 1 (white)
                row.append(char(v));
                break;
            }
            case 4:
                row.append(char((index(y, 0) << 4) | index(y, 1)));
                break;
            case 8:
                row.append(char(index(y, 0))).append(char(index(y, 1)));
                break;
            case 16:
                for (int x = 0; x < 2; ++x) {
                    const QRgb v = px[y][x];
                    // 5-5-5 layout with the top bit unused: each channel loses its low three bits,
                    // so 255 becomes 31.
                    const std::uint16_t w = std::uint16_t(
                        ((qRed(v) >> 3) << 10) | ((qGreen(v) >> 3) << 5) | (qBlue(v) >> 3));
                    EmfBuilder::appendU16(row, w);
                }
                break;
            case 24:
            case 32:
                for (int x = 0; x < 2; ++x) {
                    const QRgb v = px[y][x];
                    row.append(char(qBlue(v))).append(char(qGreen(v))).append(char(qRed(v)));
                    if (c.bitCount == 32)
                        row.append('\0');
                }
                break;
            default:
                break;
        }
        // Uncompressed DIB rows are padded to a multiple of four bytes.
        while (row.size() % 4)
            row.append('\0');
        bits->append(row);
    }
    // The two-entry table replaces the four-entry one, so indices 0 and 1 mean red and white.
    if (c.bitCount == 1) {
        table.clear();
        for (QRgb v : {px[0][0], px[1][1]})
            table.append(char(qBlue(v))).append(char(qGreen(v))).append(char(qRed(v))).append('\0');
    }
    // A negative height marks the top-down row order. Only palette depths pass a table entry count
    // (table.size() / 4 entries of four bytes); all depths pass the byte size of the pixel data.
    QByteArray bmi = EmfBuilder::bitmapInfoHeader(
        2, c.topDown ? -2 : 2, c.bitCount, c.compression,
        c.bitCount <= 8 ? std::uint32_t(table.size() / 4) : 0, std::uint32_t(bits->size()));
    return bmi + table;
}

class Bitmaps : public testing::TestWithParam<DibCase> {};

TEST_P(Bitmaps, DecodeInEveryDepthAndRowOrder) {
    EmfBuilder b = squareBuilder();
    QByteArray bits;
    const QByteArray bmi = bitmapFor(GetParam(), &bits);
    // The 2 by 2 picture is stretched over device 0..400, or image 0..40, so each source pixel
    // covers 20 image pixels. The probes at 5 and 35 sit in the middle of each quarter.
    b.stretchDIBits(QRect(0, 0, 400, 400), 2, 2, bmi, bits);
    emf::PlayResult res;
    const QImage img = render(b.finish(), &res);
    ASSERT_TRUE(res.complete) << res.error.toStdString();
    ASSERT_TRUE(res.warnings.isEmpty()) << res.warnings.join('\n').toStdString();
    const QColor tl = img.pixelColor(5, 5), tr = img.pixelColor(35, 5), bl = img.pixelColor(5, 35),
                 br = img.pixelColor(35, 35);
    if (GetParam().bitCount == 1) {
        EXPECT_EQ(tl, QColor(255, 0, 0));
        EXPECT_EQ(tr, QColor(255, 255, 255));
        EXPECT_EQ(bl, QColor(255, 255, 255));
        EXPECT_EQ(br, QColor(255, 0, 0));
        return;
    }
    // A tolerance of 11 per channel allows for the 16-bit case, where channels are rounded to 5
    // bits.
    auto near = [](QColor a, QColor e) {
        return std::abs(a.red() - e.red()) < 12 && std::abs(a.green() - e.green()) < 12 &&
               std::abs(a.blue() - e.blue()) < 12;
    };
    EXPECT_TRUE(near(tl, Qt::red)) << tl.name().toStdString();
    EXPECT_TRUE(near(tr, Qt::green)) << tr.name().toStdString();
    EXPECT_TRUE(near(bl, Qt::blue)) << bl.name().toStdString();
    EXPECT_TRUE(near(br, Qt::white)) << br.name().toStdString();
    EXPECT_TRUE(isWhite(img, 60, 60));  // nothing outside the destination
}

INSTANTIATE_TEST_SUITE_P(Player, Bitmaps,
                         testing::Values(DibCase{"mono", 1, emf::BI_RGB, false},
                                         DibCase{"bpp4", 4, emf::BI_RGB, false},
                                         DibCase{"bpp8", 8, emf::BI_RGB, false},
                                         DibCase{"bpp16", 16, emf::BI_RGB, false},
                                         DibCase{"bpp24", 24, emf::BI_RGB, false},
                                         DibCase{"bpp32", 32, emf::BI_RGB, false},
                                         DibCase{"bpp24TopDown", 24, emf::BI_RGB, true},
                                         DibCase{"bpp8TopDown", 8, emf::BI_RGB, true},
                                         DibCase{"rle8", 8, emf::BI_RLE8, false},
                                         DibCase{"rle4", 4, emf::BI_RLE4, false}),
                         [](const testing::TestParamInfo<DibCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Player, BitFieldsBitmapUsesItsMasks) {
    // 32-bit pixels with red in the low byte: masks 0xFF, 0xFF00, 0xFF0000.
    QByteArray bmi = EmfBuilder::bitmapInfoHeader(1, 1, 32, emf::BI_BITFIELDS);
    EmfBuilder::appendU32(bmi, 0x000000FF);
    EmfBuilder::appendU32(bmi, 0x0000FF00);
    EmfBuilder::appendU32(bmi, 0x00FF0000);
    QByteArray bits;
    // With red masked to the low byte, this pixel value must come out as pure red, not blue.
    EmfBuilder::appendU32(bits, 0x000000FF);  // pure red
    EmfBuilder b = squareBuilder();
    b.stretchDIBits(QRect(0, 0, 400, 400), 1, 1, bmi, bits);
    const QImage img = render(b.finish());
    EXPECT_TRUE(isRed(img, 20, 20));
}

// Clipping: a red fill over the whole frame, clipped by each case to device 100..300.
class Clipping : public testing::TestWithParam<MappingCase> {};

TEST_P(Clipping, LimitsDrawingToTheClip) {
    EmfBuilder b = squareBuilder();
    redFill(b);
    GetParam().draw(b);
    // The fill covers the whole frame, so only the clip can keep it within 10..30.
    b.rectangle(QRect(QPoint(0, 0), QPoint(1000, 1000)));
    emf::PlayResult res;
    const QImage img = render(b.finish(), &res);
    EXPECT_TRUE(res.complete) << res.error.toStdString();
    EXPECT_TRUE(isRed(img, 12, 12));
    EXPECT_TRUE(isRed(img, 28, 28));
    EXPECT_TRUE(isWhite(img, 8, 8));
    EXPECT_TRUE(isWhite(img, 32, 32));
    // (80, 20) lies in the same rows as the clip but far to the right of it, so a clip lost on one
    // axis shows there.
    EXPECT_TRUE(isWhite(img, 80, 20));
}

QByteArray regionData(const std::vector<QRect>& rects) {
    QByteArray d;
    // The region header: its size, type 1, the rectangle count, the byte size of the rectangles at
    // 16 each, and a zero bounding rectangle.
    EmfBuilder::appendU32(d, emf::kRgnDataHeaderSize);
    EmfBuilder::appendU32(d, 1);
    EmfBuilder::appendU32(d, std::uint32_t(rects.size()));
    EmfBuilder::appendU32(d, std::uint32_t(rects.size() * 16));
    for (int i = 0; i < 4; ++i)
        EmfBuilder::appendU32(d, 0);
    for (const QRect& r : rects) {
        EmfBuilder::appendU32(d, std::uint32_t(r.left()));
        EmfBuilder::appendU32(d, std::uint32_t(r.top()));
        // Region rectangles exclude their right and bottom edges, while QRect::right() includes
        // its own, hence the +1. QRect(100, 100)-(299, 199) is written as 100, 100, 300, 200.
        EmfBuilder::appendU32(d, std::uint32_t(r.right() + 1));
        EmfBuilder::appendU32(d, std::uint32_t(r.bottom() + 1));
    }
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Player, Clipping,
    testing::Values(MappingCase{"intersectRect",
                                [](EmfBuilder& b) {
                                    b.intersectClipRect(QRect(QPoint(100, 100), QPoint(300, 300)));
                                }},
                    MappingCase{
                        "intersectInLogicalUnits",
                        [](EmfBuilder& b) {
                            b.setMapMode(emf::MM_LOMETRIC);  // 0.1 mm, y up: device 100 = 100 units
                            // The clip is converted from logical units when the record plays.
                            // Switching back to MM_TEXT afterwards must not move it, since the
                            // fill that follows is given in device units.
                            b.intersectClipRect(QRect(QPoint(100, -100), QPoint(300, -300)));
                            b.setMapMode(emf::MM_TEXT);
                        }},
                    MappingCase{"excludeRect",
                                [](EmfBuilder& b) {
                                    b.intersectClipRect(QRect(QPoint(0, 0), QPoint(300, 300)));
                                    // The intersection leaves 0..300, and the two excluded strips
                                    // remove x below 100 and y below 100, leaving 100..300.
                                    b.excludeClipRect(QRect(QPoint(0, 0), QPoint(100, 1000)));
                                    b.excludeClipRect(QRect(QPoint(0, 0), QPoint(1000, 100)));
                                }},
                    MappingCase{"selectRegionCopy",
                                [](EmfBuilder& b) {
                                    QByteArray p;
                                    const QByteArray rgn =
                                        regionData({QRect(QPoint(100, 100), QPoint(299, 199)),
                                                    QRect(QPoint(100, 200), QPoint(299, 299))});
                                    EmfBuilder::appendU32(p, std::uint32_t(rgn.size()));
                                    EmfBuilder::appendU32(p, emf::RGN_COPY);
                                    b.raw(emf::EMR_EXTSELECTCLIPRGN, p + rgn);
                                }},
                    MappingCase{"selectClipPath",
                                [](EmfBuilder& b) {
                                    b.record(emf::EMR_BEGINPATH, {});
                                    // The ellipse is centred at 200 with a radius of 400. It holds
                                    // the whole 100..300 square, so only the following rectangle
                                    // narrows the clip.
                                    b.ellipse(QRect(QPoint(-200, -200),
                                                    QPoint(600, 600)));  // covers the square
                                    b.record(emf::EMR_ENDPATH, {});
                                    b.record(emf::EMR_SELECTCLIPPATH, {emf::RGN_COPY});
                                    b.intersectClipRect(QRect(QPoint(100, 100), QPoint(300, 300)));
                                }},
                    MappingCase{"restoreDCBringsBackTheClip",
                                [](EmfBuilder& b) {
                                    b.intersectClipRect(QRect(QPoint(100, 100), QPoint(300, 300)));
                                    b.saveDC();
                                    // This narrower clip would leave (28, 28) white. Restoring the
                                    // saved state must bring back the 100..300 clip.
                                    b.intersectClipRect(QRect(QPoint(100, 100), QPoint(150, 150)));
                                    b.restoreDC(-1);
                                }}),
    [](const testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

TEST(PlayerDamage, RegionRectangleReachingFarBeyondThePageClipsToThePage) {
    // A rectangle from almost -2^31 down to 200: its height is more than an int holds.
    EmfBuilder b = squareBuilder();
    QByteArray p;
    // The top is almost -2^31, so the height 199 - top is greater than INT_MAX. The region must
    // still clip to rows above 200 and columns 100..300.
    const QByteArray rgn = regionData({QRect(QPoint(100, -2147483640), QPoint(299, 199))});
    EmfBuilder::appendU32(p, std::uint32_t(rgn.size()));
    EmfBuilder::appendU32(p, emf::RGN_COPY);
    b.raw(emf::EMR_EXTSELECTCLIPRGN, p + rgn);
    redFill(b);
    b.rectangle(QRect(QPoint(0, 0), QPoint(1000, 1000)));
    emf::PlayResult res;
    const QImage img = render(b.finish(), &res);
    EXPECT_TRUE(res.complete) << res.error.toStdString();
    // (20, 8) is device (200, 80), inside the clip. (20, 30) is below its bottom edge at 200, and
    // (5, 8) is left of its left edge at 100.
    EXPECT_TRUE(isRed(img, 20, 8));
    EXPECT_TRUE(isWhite(img, 20, 30));
    EXPECT_TRUE(isWhite(img, 5, 8));
}

TEST(PlayerDamage, UnknownRecordIsSkippedWithAWarning) {
    EmfBuilder b = squareBuilder();
    // 0x7777 is a type the player does not know; it must cost one warning and nothing else.
    b.record(0x7777, {1, 2, 3});
    redFill(b);
    b.rectangle(QRect(QPoint(100, 100), QPoint(300, 300)));
    emf::PlayResult res;
    const QImage img = render(b.finish(), &res);
    EXPECT_TRUE(res.complete);
    ASSERT_EQ(res.warnings.size(), 1);
    EXPECT_TRUE(res.warnings.first().contains(QStringLiteral("unknown record")))
        << res.warnings.first().toStdString();
    EXPECT_TRUE(isRed(img, 20, 20));
}

TEST(PlayerDamage, InconsistentRecordIsSkippedAndTheRestDrawn) {
    EmfBuilder b = squareBuilder();
    redFill(b);
    // The first four values are the bounds, and the fifth claims a million points, but no point
    // data follows. The record must be skipped with a warning that names it.
    b.record(emf::EMR_POLYGON16, {0, 0, 0, 0, 1000000});  // a million points in an empty record
    b.rectangle(QRect(QPoint(100, 100), QPoint(300, 300)));
    emf::PlayResult res;
    const QImage img = render(b.finish(), &res);
    EXPECT_TRUE(res.complete);
    ASSERT_EQ(res.warnings.size(), 1);
    EXPECT_TRUE(res.warnings.first().contains(QStringLiteral("POLYGON16")))
        << res.warnings.first().toStdString();
    EXPECT_TRUE(isRed(img, 20, 20));
}

TEST(PlayerDamage, BezierToWithoutAWholeSegmentLeavesTheCurrentPosition) {
    // Fewer than three points make no segment; the pen must stay where it was.
    EmfBuilder b = squareBuilder();
    b.createPen(1, emf::PS_SOLID, 20, 0x0000FF);
    b.selectObject(1);
    // With a 20-unit red pen, the line from (200, 100) to (200, 300) is a vertical line at image x
    // 20 from y 10 to 30.
    b.moveTo(200, 100);
    b.poly16(emf::EMR_POLYBEZIERTO16, {{900, 900}});
    b.lineTo(200, 300);
    emf::PlayResult res;
    const QImage img = render(b.finish(), &res);
    EXPECT_TRUE(res.complete);
    EXPECT_TRUE(isRed(img, 20, 20));    // on the line from (200, 100) to (200, 300)
    EXPECT_TRUE(isWhite(img, 60, 60));  // nothing towards (900, 900)
}

TEST(PlayerDamage, BrokenRecordChainKeepsThePictureBeforeIt) {
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> damage;
        const char* expected;
    } cases[] = {
        {"size beyond the end",
         [](EmfBuilder& b) { b.rawBytes(QByteArray::fromHex("2B000000FFFF0000")); },
         "runs past the end"},
        {"size too small",
         [](EmfBuilder& b) { b.rawBytes(QByteArray::fromHex("2B0000000400000000000000")); },
         "too small"},
        {"cut in the middle of a record prefix",
         [](EmfBuilder& b) { b.rawBytes(QByteArray::fromHex("2B000000")); }, "cut off"},
        {"no end-of-file record", [](EmfBuilder&) {}, "without its end-of-file record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b = squareBuilder();
        redFill(b);
        b.rectangle(QRect(QPoint(100, 100), QPoint(300, 300)));
        c.damage(b);
        emf::PlayResult res;
        const QImage img = render(b.finish(false), &res);
        EXPECT_FALSE(res.complete);
        // The error must name both the kind of break and the file, and the picture drawn before
        // the break must remain in the image.
        EXPECT_TRUE(res.error.contains(QLatin1String(c.expected))) << res.error.toStdString();
        EXPECT_TRUE(res.error.contains(QStringLiteral("test.emf"))) << res.error.toStdString();
        EXPECT_TRUE(isRed(img, 20, 20));  // what came before the damage is drawn
    }
}

TEST(PlayerDamage, HugeBitmapIsRefusedNotAllocated) {
    EmfBuilder b = squareBuilder();
    // 100000 by 100000 pixels is 10^10, which the 4 bytes of RLE data cannot describe. The player
    // must refuse it with a single warning and still finish playing.
    const QByteArray bmi = EmfBuilder::bitmapInfoHeader(100000, 100000, 8, emf::BI_RLE8, 0, 4);
    b.stretchDIBits(QRect(0, 0, 400, 400), 100000, 100000, bmi, QByteArray::fromHex("00000001"));
    emf::PlayResult res;
    render(b.finish(), &res);
    EXPECT_TRUE(res.complete);
    ASSERT_EQ(res.warnings.size(), 1);
    EXPECT_TRUE(res.warnings.first().contains(QStringLiteral("not valid")))
        << res.warnings.first().toStdString();
}

}  // namespace
