#pragma once
// The print command of Job, Print and the print button: the active child window of the
// frame printed as the job report (trend and alarm windows: their chart; strip windows:
// their fields, 13 to a picture) or, for the stored report preview, as its stored pages.

#include <QString>

#include <functional>

class PagedChart;
class QPrinter;
class QWidget;
class TfrStrip;

// Prints the active child window. Nothing happens without an active child window or when
// the print dialog is cancelled; the printer and the copies come from that dialog.
// Raises ostrel::Error when a picture file cannot be written or printing cannot start.
void PrintActiveWindow();

// How the print command asks for the printer: given the printer to set up and the dialog's
// parent, returns false when the user cancels. The default shows Qt's print dialog; an
// empty function puts the default back (tests give a PDF printer instead).
using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setPrinterChooser(PrinterChooser chooser);

// The chart picture: chart rendered at 800 x 500 pixels on white into the picture file
// "chart.emf". The chart on screen keeps its size and colours.
void SaveChartPicture(const PagedChart& chart);

// The strip pictures of window: the picture files deleted first, then fields 1-13, 14-26
// ... of its strip drawn on white into "Strip11.emf" ... "Strip15.emf" through the window's
// print image, which keeps the size of its first picture. The window's background comes
// back afterwards, also when writing a file fails.
void SaveStripPictures(TfrStrip& window);
