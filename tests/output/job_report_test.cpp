#include "output/job_report.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/emf/metafile_writer.h"

using namespace report;

#include "support/pdf_file.h"

namespace {

QImage solidPicture(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

bool anyPictureFile() {
    if (QFile::exists(picturePath(kChartPictureFile)))
        return true;
    for (const char* name : kStripPictureFiles) {
        if (QFile::exists(picturePath(name)))
            return true;
    }
    return false;
}

// Page rendered at 2 pixels per millimetre.
QImage renderPage(const PreparedReport& report, int page) {
    QImage image(420, 594, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(2, 2);
    PaintReportPage(report, page, painter);
    painter.end();
    return image;
}

}  // namespace

TEST(JobReport, PicturesOfAStripFillTheirFramesAndTheFilesAreGone) {
    DeletePictureFiles();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta};
    // 40 fields: four pictures, all of the first picture's size.
    for (int k = 0; k < 4; ++k) {
        SaveGraphicAsMetafile(picturePath(kStripPictureFiles[k]),
                              solidPicture(QSize(990, 273), colours[k]));
    }
    const PreparedReport report = PrepareJobReport({"Machine:   M1", "Job:   J7", "Strip 1"});
    EXPECT_FALSE(anyPictureFile());
    ASSERT_EQ(report.layout.pageCount(), 2);

    const QImage page1 = renderPage(report, 1);
    // Picture1..3 are 45 mm frames at 55, 107 and 159 mm; the pictures (aspect 3.63) are
    // 45 mm high and centred, so the middle of each frame shows its colour.
    const int centreX = 210;  // 105 mm
    EXPECT_EQ(page1.pixelColor(centreX, 2 * (55 + 22)), QColor(Qt::red));
    EXPECT_EQ(page1.pixelColor(centreX, 2 * (107 + 22)), QColor(Qt::green));
    EXPECT_EQ(page1.pixelColor(centreX, 2 * (159 + 22)), QColor(Qt::blue));
    // Page 2: Picture4 alone, stretched over the whole area and centred in it.
    const QImage page2 = renderPage(report, 2);
    EXPECT_EQ(page2.pixelColor(centreX, 2 * (55 + 75)), QColor(Qt::magenta));
    EXPECT_EQ(page2.pixelColor(centreX, 2 * (55 + 5)), QColor(Qt::white));
}

TEST(JobReport, ChartReportPrintsOnePageToPdf) {
    DeletePictureFiles();
    SaveGraphicAsMetafile(picturePath(kChartPictureFile), solidPicture(QSize(800, 500), Qt::red));
    const PreparedReport report = PrepareJobReport({"a", "b", "Trend"});
    EXPECT_FALSE(anyPictureFile());
    EXPECT_EQ(report.layout.pageCount(), 1);
    EXPECT_EQ(report.titles.title3, "Trend");

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("report.pdf"));
    PrintJobReport(report, printer);
    EXPECT_EQ(pdfPageCount(dir.filePath("report.pdf")), 1);
}

// A chart records a clip around its plot; at the page's millimetre scale the clip must still
// cover the whole picture, not a corner of it.
// Small figures on a strip picture must reach the page without lossy compression.
TEST(JobReport, StripPicturesReachThePdfLosslessly) {
    DeletePictureFiles();
    QImage picture(990, 273, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, ((x ^ y) * 5) & 255));
        }
    }
    SaveGraphicAsMetafile(picturePath(kStripPictureFiles[0]), picture);
    const PreparedReport report = PrepareJobReport({"a", "b", "Strip 1"});

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("strip.pdf"));
    PrintJobReport(report, printer);
    QFile pdf(dir.filePath("strip.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));
    EXPECT_FALSE(bytes.contains("/DCTDecode"));
}

TEST(JobReport, ClippedChartPictureAppearsWholeOnThePage) {
    DeletePictureFiles();
    {
        emf::MetafileDevice device(QSize(800, 500));
        QPainter painter(&device);
        painter.setClipRect(QRect(0, 0, 800, 500));
        painter.fillRect(QRect(0, 0, 800, 500), Qt::red);
        painter.end();
        device.save(picturePath(kChartPictureFile));
    }
    const QImage page = renderPage(PrepareJobReport({"a", "b", "Trend"}), 1);
    // 190 x 118.75 mm, centred in the chart frame of 211.7 mm below the header at 55 mm:
    // from 101.5 to 220.2 mm.
    for (const QPointF mm : {QPointF(12, 104), QPointF(105, 160), QPointF(198, 218)}) {
        EXPECT_EQ(page.pixelColor((2 * mm).toPoint()), QColor(Qt::red)) << mm.x() << "," << mm.y();
    }
    EXPECT_EQ(page.pixelColor(210, 2 * 99), QColor(Qt::white));
}

TEST(JobReport, DamagedPictureFileIsReportedAndStillDeleted) {
    DeletePictureFiles();
    QFile file(picturePath(kStripPictureFiles[0]));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no metafile");
    file.close();
    EXPECT_ANY_THROW(PrepareJobReport({}));
    EXPECT_FALSE(anyPictureFile());
}
