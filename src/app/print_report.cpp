/*
 * Prints the frame's active child window: PrintActiveWindow hands the printer, the job name and
 * the open job's output rules to printWithDialog, together with a function that chooses what to
 * print from the window's type. Trend and alarm windows have their chart saved as a picture, and
 * strip windows their fields; both are then printed as the job report with three title lines. The
 * stored report preview prints its stored pages instead. setPrinterChooser and choosePrinter share
 * one function-local printer chooser; when it is empty, Qt's print dialog is used.
 */
#include "app/print_report.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "app/dispatcher.h"
#include "app/main_window.h"
#include "charts/alarm_chart.h"
#include "charts/trend_chart.h"
#include "jobdata/busy_cursor.h"
#include "output/job_report.h"
#include "output/preview_window.h"
#include "output/printing.h"
#include "output/text_export.h"
#include "settings/viewer_state.h"
#include "views/alarm_window.h"
#include "views/strip_window.h"
#include "views/trend_window.h"

namespace {

// Created on first use, so setPrinterChooser works whenever it is called; a default-constructed
// std::function starts empty, which selects the Qt dialog.
PrinterChooser& printerChooser() {
    static PrinterChooser chooser;
    return chooser;
}

bool choosePrinter(QPrinter& printer, QWidget* parent) {
    // An empty std::function converts to false, so a cleared chooser falls through to
    // QPrintDialog.
    if (const PrinterChooser& chooser = printerChooser()) {
        return chooser(printer, parent);
    }
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// The title lines: the main window's "Machine:" and "Job:" labels with their values, and
// the printed window's caption.
report::ReportTitles reportTitles(const QMdiArea* frame, const QWidget* printed) {
    report::ReportTitles titles;
    // When the frame's top-level window is not the main window, the first two titles stay as
    // ReportTitles leaves them and only the caption is filled in.
    if (const auto* main = qobject_cast<const TfrMain*>(frame->window())) {
        titles.title1 = report::titleText(main->st1->text(), main->stMachine->text());
        titles.title2 = report::titleText(main->st2->text(), main->stJob->text());
    }
    titles.title3 = printed->windowTitle();
    return titles;
}

void printReport(const report::ReportTitles& titles, QPrinter& printer) {
    const report::PreparedReport prepared = report::PrepareJobReport(titles);
    report::PrintJobReport(prepared, printer);
}

// Declared here so that PrintActiveWindow's print function can call it; it is defined further
// down.
void printContent(QMdiArea* frame, QWidget* content, QPrinter& printer);

}  // namespace

void setPrinterChooser(PrinterChooser chooser) {
    printerChooser() = std::move(chooser);
}

void SaveChartPicture(const PagedChart& chart) {
    // The chart is laid out at the picture's size only for the recording; the window keeps
    // its own layout, and the chart's background is white on screen as on paper.
    report::SaveChartPicture(
        [&chart](QPainter& painter, const QRect& rect) { chart.renderTo(painter, rect); });
}

void SaveStripPictures(TfrStrip& window) {
    report::DeletePictureFiles();
    // The print image takes the window's background colour: white for paper, then the
    // window's own colour again.
    const QPalette screen = window.palette();
    QPalette paper = screen;
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(paper);
    // Its destructor puts the screen palette back, so the window gets its colours again even when
    // drawing or saving throws; it refers to screen, which is declared earlier and so outlives it.
    struct Restore {
        TfrStrip& window;
        const QPalette& palette;
        ~Restore() { window.setPalette(palette); }
    } restore{window, screen};
    for (const report::StripPictureRange& range :
         report::stripPictureRanges(viewerState().FieldCount(window.StripNo))) {
        window.DrawStripBlock(range.first, range.last);
        report::SaveGraphicAsMetafile(report::picturePath(range.fileName), window.prtBitmap);
    }
}

void PrintActiveWindow() {
    QMdiArea* frame = dispatcher().frame;
    // Without a frame, an active sub-window or a widget inside it, nothing is printed and no
    // dialog is shown.
    QMdiSubWindow* active = frame ? frame->activeSubWindow() : nullptr;
    QWidget* content = active ? active->widget() : nullptr;
    if (content == nullptr) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printWithDialog(printer, frame->window(), viewerState().JobName, openJobOutputRules(),
                    choosePrinter,
                    [frame, content](QPrinter& p) { printContent(frame, content, p); });
}

namespace {

void printContent(QMdiArea* frame, QWidget* content, QPrinter& printer) {
    // The preview prints its stored pages and needs no new pictures or titles.
    if (qobject_cast<TFrmPreview*>(content) != nullptr) {
        PrintStoredReport(printer);
        return;
    }
    const PagedChart* chart = nullptr;
    if (auto* trend = qobject_cast<TfrTrend*>(content)) {
        chart = trend->Chart;
    } else if (auto* alarm = qobject_cast<TfrAlarm*>(content)) {
        chart = alarm->Chart;
    }
    // Any window that is not a preview, trend, alarm or strip window prints nothing.
    if (chart != nullptr) {
        SaveChartPicture(*chart);
        printReport(reportTitles(frame, content), printer);
    } else if (auto* strip = qobject_cast<TfrStrip*>(content)) {
        // The busy cursor stays while the strip blocks are drawn and the report is printed.
        BusyCursor busy;
        SaveStripPictures(*strip);
        printReport(reportTitles(frame, content), printer);
    }
}

}  // namespace
