#include "output/job_report.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "jobdata/busy_cursor.h"
#include "output/printing.h"
#include "platform/core/error.h"
#include "platform/emf/metafile_writer.h"

namespace report {

namespace {

// Removed with everything in it when the program ends.
std::unique_ptr<QTemporaryDir>& pictureDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

QFont reportFont(double points, bool bold) {
    // The template's face; fontconfig maps it onto a metric-compatible face where it is
    // not installed, and the list names the usual ones in case no such alias exists.
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Helvetica")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The pages are painted in millimetres, but QPainter sizes a point-sized font in device
// pixels before the millimetre scale applies: give the font the size that comes out at its
// point size on paper.
QFont scaledFont(const QPainter& painter, double points, bool bold) {
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    return reportFont(points * 25.4 / dpi, bold);
}

void drawRule(QPainter& painter, double y) {
    QPen pen(Qt::black);
    pen.setWidthF(0.3);
    painter.setPen(pen);
    painter.drawLine(QPointF(kMarginLeft, y), QPointF(kMarginLeft + kPrintableWidth, y));
}

// Plays picture into target. The player gets the target in device coordinates on an
// untransformed painter: it lays its clip regions out in the device's pixels, so a chart's
// clipping stays where the chart put it at the page's millimetre scale too.
void drawPicture(const emf::Metafile& picture, QPainter& painter, const QRectF& target) {
    const QTransform toDevice = painter.transform();
    painter.save();
    painter.resetTransform();
    emf::play(picture, painter, toDevice.mapRect(target));
    painter.restore();
}

}  // namespace

QString pictureFolder() {
    auto& dir = pictureDir();
    if (!dir) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/ostrel-report-XXXXXX"));
        if (!dir->isValid()) {
            const QString why = dir->errorString();
            dir.reset();
            throw ostrel::Error("cannot create a folder for the report's pictures in " +
                                base.toStdString() + ": " + why.toStdString());
        }
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir->path() + QLatin1Char('/');
}

QString picturePath(const char* fileName) {
    return pictureFolder() + QString::fromLatin1(fileName);
}

void DeletePictureFiles() {
    QFile::remove(picturePath(kChartPictureFile));
    for (const char* name : kStripPictureFiles) {
        QFile::remove(picturePath(name));
    }
}

void SaveGraphicAsMetafile(const QString& fileName, const QImage& picture) {
    emf::MetafileDevice device(picture.size());
    QPainter painter(&device);
    painter.drawImage(QPointF(0, 0), picture);
    painter.end();
    device.save(fileName);
}

void SaveChartPicture(const std::function<void(QPainter& painter, const QRect& rect)>& paint) {
    const QRect rect(0, 0, 800, 500);
    emf::MetafileDevice device(rect.size());
    QPainter painter(&device);
    painter.fillRect(rect, Qt::white);
    paint(painter, rect);
    painter.end();
    device.save(picturePath(kChartPictureFile));
}

PreparedReport PrepareJobReport(const ReportTitles& titles) {
    PreparedReport report;
    report.titles = titles;
    report.printedAt = QDateTime::currentDateTime();
    PictureFiles files;
    files.chart = QFile::exists(picturePath(kChartPictureFile));
    for (int k = 0; k < 5; ++k) {
        files.strips[k] = QFile::exists(picturePath(kStripPictureFiles[k]));
    }
    report.layout = fillReportLayout(files);
    try {
        for (int i = 0; i < 5; ++i) {
            const ReportPicture& p = report.layout.pictures[i];
            if (p.visible && p.fileName != nullptr) {
                report.pictures[i] = emf::Metafile::fromFile(picturePath(p.fileName));
            }
        }
    } catch (...) {
        DeletePictureFiles();
        throw;
    }
    DeletePictureFiles();
    return report;
}

QImage footerPicture() {
    QImage image(kFooterPictureWidthPx, kFooterPictureHeightPx, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Three overlapping ink discs and the program's name: the viewer's own mark.
    const QColor inks[] = {QColor(0, 160, 220), QColor(220, 0, 120), QColor(250, 210, 0)};
    for (int i = 0; i < 3; ++i) {
        QColor c = inks[i];
        c.setAlpha(200);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(3 + i * 7, 7 + (i == 1 ? 4 : 0), 12, 12));
    }
    QFont font = reportFont(7, true);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(28, 0, 72, 30), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("OstrelViewer"));
    return image;
}

void PaintReportPage(const PreparedReport& report, int page, QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A strip picture carries figures a few pixels high; a lossy encoding of it (what a PDF
    // printer would choose for a many-coloured image) blurs them.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // Page header: rules and the three titles.
    for (double y : kHeaderRules) {
        drawRule(painter, y);
    }
    painter.setFont(scaledFont(painter, kTitlePoints, true));
    painter.setPen(Qt::black);
    const QString titles[] = {report.titles.title1, report.titles.title2, report.titles.title3};
    for (int i = 0; i < 3; ++i) {
        const QRectF frame(kMarginLeft, kTitleTops[i], kTitleWidth, kTitleHeight);
        const QString text =
            QFontMetricsF(painter.font()).elidedText(titles[i], Qt::ElideRight, frame.width());
        painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    // Pictures of this page.
    for (int i = 0; i < 5; ++i) {
        const ReportPicture& p = report.layout.pictures[i];
        if (p.page != page || !p.visible || !report.pictures[i]) {
            continue;
        }
        const emf::Metafile& picture = *report.pictures[i];
        QSizeF size = picture.frameSizeMm();
        if (size.isEmpty()) {
            size = QSizeF(picture.header().bounds.size());
        }
        const QRectF target = fitCentred(size, p.frame);
        if (!target.isEmpty()) {
            drawPicture(picture, painter, target);
        }
    }

    // Footer: rule, date and time, the fixed picture.
    drawRule(painter, kFooterTop);
    painter.setFont(scaledFont(painter, kFooterTextPoints, false));
    painter.setPen(Qt::black);
    const QLocale locale;
    const QString stamp = locale.toString(report.printedAt.date(), QLocale::ShortFormat) +
                          QLatin1Char(' ') +
                          locale.toString(report.printedAt.time(), QLocale::LongFormat);
    painter.drawText(
        QRectF(kMarginLeft, kFooterTop + kFooterTextTop, kFooterTextWidth[page - 1], 5),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, stamp);
    // 100 x 30 pixels at 96 per inch.
    const QSizeF mark(kFooterPictureWidthPx * 25.4 / 96, kFooterPictureHeightPx * 25.4 / 96);
    const QRectF markRect(kMarginLeft + (kPrintableWidth - mark.width()) / 2,
                          kFooterTop + kFooterPictureTop, mark.width(), mark.height());
    painter.drawImage(markRect, footerPicture());
    painter.restore();
}

void PrintJobReport(const PreparedReport& report, QPrinter& printer) {
    BusyCursor busy;
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    const int copies = copiesToPaint(printer);
    QPainter painter;
    beginPrinting(painter, printer);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double scale = paper.width() / kPageWidth;
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = 1; page <= report.layout.pageCount(); ++page) {
            if (!first) {
                printer.newPage();
            }
            first = false;
            painter.resetTransform();
            painter.scale(scale, scale);
            PaintReportPage(report, page, painter);
        }
    }
    painter.end();
}

}  // namespace report
