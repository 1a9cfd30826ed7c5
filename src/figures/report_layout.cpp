/*
 * Builds the report's picture layout from the header's constants. A frame is placed by its slot
 * within its page's picture area. Strip pictures fill Picture1..5 in turn. The stretch and page-2
 * decisions are read from the visibility that the earlier show calls set, so their order matters.
 * A strip's fields are split into pictures of 13 fields each, and fitCentred scales a picture into
 * its frame.
 */
#include "figures/report_layout.h"

#include <algorithm>

namespace report {

namespace {

QRectF pictureFrame(int slotOnPage, double height) {
    // Slot 1, for example, lies at 55 + 52 = 107 mm from the page top.
    return QRectF(kMarginLeft, kPictureAreaTop + kPictureTops[slotOnPage], kPrintableWidth, height);
}

}  // namespace

std::vector<StripPictureRange> stripPictureRanges(int fieldCount) {
    const int n = std::clamp(fieldCount, 0, 64);
    std::vector<StripPictureRange> ranges;
    // For 30 fields this gives 1..13, 14..26 and 27..30.
    ranges.push_back({1, std::min(n, 13), kStripPictureFiles[0]});
    for (int k = 1; k < 5; ++k) {
        const int first = 13 * k + 1;
        // For k = 2, first is 27, so a strip of 27 or more fields gets this range.
        if (n > first - 1) {
            ranges.push_back({first, std::min(n, 13 * (k + 1)), kStripPictureFiles[k]});
        }
    }
    return ranges;
}

ReportLayout fillReportLayout(const PictureFiles& files) {
    ReportLayout layout;
    // The template: every frame 45 mm at its place, Picture1 and Picture4 visible.
    for (int i = 0; i < 5; ++i) {
        ReportPicture& p = layout.pictures[i];
        p.page = i < 3 ? 1 : 2;
        // Frames 3 and 4 reuse slots 0 and 1 on page 2.
        p.frame = pictureFrame(i < 3 ? i : i - 3, kPictureHeight);
    }
    layout.pictures[0].visible = true;
    layout.page2Visible = false;

    if (files.chart) {
        layout.pictures[0].frame = pictureFrame(0, kChartFrameHeight);
        layout.pictures[0].fileName = kChartPictureFile;
        return layout;
    }
    const auto show = [&](int i) {
        layout.pictures[i].visible = true;
        layout.pictures[i].fileName = kStripPictureFiles[i];
    };
    if (files.strips[0]) {
        show(0);
    }
    if (files.strips[1]) {
        show(1);
    }
    if (files.strips[2]) {
        show(2);
    }
    // This is tested after show(1), so Picture1 is stretched only when Picture2 is not shown.
    if (!layout.pictures[1].visible) {
        layout.pictures[0].frame = pictureFrame(0, kPictureAreaHeight);
    }
    if (files.strips[3]) {
        layout.page2Visible = true;
        show(3);
    }
    if (files.strips[4]) {
        show(4);
    }
    // Picture4 is visible in the template; it prints only with page 2.
    layout.pictures[3].visible = layout.page2Visible;
    if (!layout.pictures[4].visible) {
        layout.pictures[3].frame = pictureFrame(0, kPictureAreaHeight);
    }
    return layout;
}

QRectF fitCentred(const QSizeF& picture, const QRectF& frame) {
    if (picture.isEmpty() || frame.isEmpty()) {
        // A zero-size rectangle at the centre keeps the painter's position defined without any
        // scaling.
        return QRectF(frame.center(), QSizeF(0, 0));
    }
    const QSizeF size = picture.scaled(frame.size(), Qt::KeepAspectRatio);
    QRectF r(QPointF(0, 0), size);
    r.moveCenter(frame.center());
    return r;
}

QString titleText(const QString& label, const QString& value) {
    return label + QStringLiteral("   ") + value;
}

}  // namespace report
