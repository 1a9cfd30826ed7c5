#pragma once
// The job report's template as a layout in millimetres: where the titles, rules, pictures
// and footer of each page lie, which pictures a print shows, and the strip pictures a strip
// of a given field count is cut into. No painter here: the report painter and the tests
// read the frames.
//
// Page: A4 portrait, 210 x 297 mm; left and right margins 10 mm, top and bottom 0, so the
// printable width is 190 mm. All frames are in page coordinates, millimetres from the
// page's top-left corner.

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <vector>

namespace report {

inline constexpr double kPageWidth = 210;
inline constexpr double kPageHeight = 297;
inline constexpr double kMarginLeft = 10;
inline constexpr double kPrintableWidth = 190;

inline constexpr double kHeaderHeight = 55;        // page header band, from the page top
inline constexpr double kHeaderRules[] = {3, 47};  // rules across the width, in the header
inline constexpr double kTitleTops[] = {12, 22, 32};
inline constexpr double kTitleWidth = 180;
inline constexpr double kTitleHeight = 5;
inline constexpr double kTitlePoints = 12;  // bold

inline constexpr double kPictureAreaTop = kHeaderHeight;
inline constexpr double kPictureAreaHeight = 151;
inline constexpr double kPictureHeight = 45;
inline constexpr double kPictureTops[] = {0, 52, 104};  // within the picture area

inline constexpr double kFooterHeight = 32;  // at the page bottom; a rule along its top
inline constexpr double kFooterTop = kPageHeight - kFooterHeight;
inline constexpr double kFooterTextTop = 2;  // date and time, 10 pt
inline constexpr double kFooterTextPoints = 10;
inline constexpr double kFooterTextWidth[] = {76, 188};  // page 1, page 2
inline constexpr double kFooterPictureTop = 4;           // the fixed picture, centred
inline constexpr int kFooterPictureWidthPx = 100;
inline constexpr int kFooterPictureHeightPx = 30;

// The chart picture's frame is 800 report pixels high at 96 pixels per inch.
inline constexpr double kChartFrameHeight = 800.0 / 96.0 * 25.4;

// Names of the picture files a print passes from the views to the report, in the order the
// report looks for them.
inline constexpr const char* kChartPictureFile = "chart.emf";
inline constexpr std::array<const char*, 5> kStripPictureFiles = {
    "Strip11.emf", "Strip12.emf", "Strip13.emf", "Strip14.emf", "Strip15.emf"};

// A block of fields first..last (1-based, inclusive) of a strip, drawn into one picture file.
struct StripPictureRange {
    int first = 0;
    int last = 0;
    const char* fileName = nullptr;
};
// The pictures of a strip of fieldCount fields: 13 fields to a picture; the first always
// (it may be empty, last < first, for a strip without fields), the others only when the
// strip reaches their range. fieldCount is bounded to 64.
std::vector<StripPictureRange> stripPictureRanges(int fieldCount);

// Which picture files existed when the report was prepared.
struct PictureFiles {
    bool chart = false;
    std::array<bool, 5> strips{};
};

// One of the five picture frames: Picture1..3 on page 1, Picture4..5 on page 2.
struct ReportPicture {
    int page = 1;
    QRectF frame;                    // millimetres, page coordinates
    bool visible = false;            // printed (and loaded from its file)
    const char* fileName = nullptr;  // the file loaded into it, when visible
};

struct ReportLayout {
    bool page2Visible = false;
    std::array<ReportPicture, 5> pictures;
    int pageCount() const { return page2Visible ? 2 : 1; }
};

// The fill rules: a chart picture takes Picture1 at 800 report pixels high and nothing else
// is shown; otherwise the strip pictures fill Picture1..5, Picture1 (Picture4) stretched
// over the whole picture area of its page when the picture below it is not shown, and page
// 2 appears with the fourth strip picture. Without any file Picture1 stays visible and
// empty, as in the template.
ReportLayout fillReportLayout(const PictureFiles& files);

// The rectangle a picture of size picture takes in frame: scaled to fit with its aspect
// ratio kept and centred. An empty picture or frame gives an empty rectangle at the frame's
// centre.
QRectF fitCentred(const QSizeF& picture, const QRectF& frame);

// "Title1" text: a label, three blanks and its value (the header's "Machine:" and name).
QString titleText(const QString& label, const QString& value);

}  // namespace report
