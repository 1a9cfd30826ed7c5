#pragma once
// The stored report of the open job: the holder of its file name and page list, the rule
// that picks the paper for printing its pages, and the printing itself.

#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/emf/metafile.h"
#include "platform/qrp/stored_report_file.h"

class QPrinter;

// Holds ReportFileName and the pages of that file. Pages are read from the file when asked
// for, never all at once.
class TQuickReport1 : public QObject {
    Q_OBJECT
public:
    explicit TQuickReport1(QObject* parent = nullptr);

    QString ReportFileName;

    // Loads the pages of ReportFileName, replacing the page list; an empty name clears it.
    // Raises ostrel::Error naming the file when it cannot be read or breaks the format.
    void load();
    bool isLoaded() const { return m_file.has_value(); }
    int pageCount() const;  // 0 when nothing is loaded
    // Page n (1-based) as a metafile; raises ostrel::Error when it cannot be read.
    emf::Metafile page(int n) const;
    // Size of page n in millimetres, from its metafile frame.
    QSizeF pageSizeMm(int n) const;
    const std::optional<qrp::StoredReportFile>& file() const { return m_file; }

private:
    std::optional<qrp::StoredReportFile> m_file;
};

// The paper a stored report is printed on, picked from the size of its first page.
struct StoredPaper {
    int paper = 0;           // standard paper 1..26 (1 Letter .. 26 E sheet); 0 = no match
    bool landscape = false;  // the page matched the paper with width and height exchanged
    QSizeF paperMm;          // the standard paper's portrait size, millimetres
    QPageSize pageSize() const;
};

// Paper for a page of pageMm (width x height, millimetres), seen on a screen of screenDpi:
// the page's size is taken in whole screen pixels and turned back into millimetres; that
// and each standard paper (taken the same way) are divided by 4 and cut to whole numbers,
// and the first paper (1..26) that matches in portrait, or else with width and height
// exchanged, is taken.
StoredPaper StoredPaperSize(const QSizeF& pageMm, double screenDpi = 96.0);

// Longest page side that is drawn, millimetres. A page frame beyond it (real report pages
// stay well under two metres; a damaged or hostile file may claim kilometres) is not drawn
// at all: the preview and the printing say so instead.
inline constexpr double kMaxDrawnPageSideMm = 1000.0 * 1000.0;
bool PageTooLargeToDraw(const QSizeF& pageMm);
// "page 3 of <file> is 210 x 2000000 mm, too large to draw", for a page of pageMm.
QString PageTooLargeMessage(const TQuickReport1& report, int page, const QSizeF& pageMm);

// Prints every page of report, 1 to the page count in order, on printer: the paper follows
// the first page by StoredPaperSize (without a match the printer's paper stays), and the
// printer's copy count is honoured (printed here when the printer cannot make copies).
// onPage, when given, is told each page number as it is printed. A page that cannot be
// drawn whole (damage in its metafile, a frame too large to draw) is printed as far as it
// goes and reported in the returned list, one message per page naming it; the other pages
// are printed all the same. Raises ostrel::Error when a page cannot be read or the printer
// cannot start.
QStringList PrintStoredPages(const TQuickReport1& report, QPrinter& printer,
                             const std::function<void(int page)>& onPage = {});
