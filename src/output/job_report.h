#pragma once
// The printed job report: the picture files through which the views hand their pictures to
// the report, preparing the report from whichever files exist, and painting its pages on a
// printer or into a PDF file.
//
// The picture files ("chart.emf", "Strip11.emf" ... "Strip15.emf") live in a folder private
// to the running program (created with mode 0700 on first use), not in the process's
// current folder, which may be unwritable or shared with other users. Their names, format
// and the order in which they are written, loaded and deleted are those of the report.

#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "figures/report_layout.h"
#include "platform/emf/metafile.h"

class QPainter;
class QPrinter;
class QRect;

namespace report {

// The folder of the picture files, with a trailing separator. Raises ostrel::Error when it
// cannot be made.
QString pictureFolder();
// Full name of a picture file (one of the names of figures/report_layout.h).
QString picturePath(const char* fileName);
// Deletes the six picture files; a missing file is no error.
void DeletePictureFiles();
// Writes picture as an enhanced metafile of its own width and height, drawn at (0, 0).
// Raises ostrel::Error naming the file when it cannot be written.
void SaveGraphicAsMetafile(const QString& fileName, const QImage& picture);

// The chart picture of a trend or alarm window: paint draws the chart into the rectangle it
// is given, (0, 0, 800, 500), on white; the result is saved as "chart.emf". Raises
// ostrel::Error naming the file when it cannot be written.
void SaveChartPicture(const std::function<void(QPainter& painter, const QRect& rect)>& paint);

// The three title lines of page 1; page 2 repeats them.
struct ReportTitles {
    QString title1;  // "Machine:", three blanks, installation
    QString title2;  // "Job:", three blanks, job name
    QString title3;  // caption of the printed window
};

struct PreparedReport {
    ReportTitles titles;
    ReportLayout layout;
    std::array<std::optional<emf::Metafile>, 5> pictures;  // loaded into Picture1..5
    QDateTime printedAt;
};

// Prepares the report from the picture files that exist now (fill rules of the template),
// then deletes all six files, also when loading one of them fails (the error is raised
// after the files are gone).
PreparedReport PrepareJobReport(const ReportTitles& titles);

// Prints the prepared pages on printer (A4 portrait, full page; the copies the printer
// was given). Raises ostrel::Error when printing cannot start.
void PrintJobReport(const PreparedReport& report, QPrinter& printer);

// Paints one page (1 or 2) of the report; the painter's coordinates are millimetres of the
// page (0, 0 at the page's top-left corner). Used for printing and by tests.
void PaintReportPage(const PreparedReport& report, int page, QPainter& painter);

// The fixed footer picture: 100 x 30 pixels of the viewer's own mark.
QImage footerPicture();

}  // namespace report
