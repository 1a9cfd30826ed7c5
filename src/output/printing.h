#pragma once
// Starting a print job, shared by the job report and the stored report, and printing into
// a file through the program's one output road.

#include <QByteArray>
#include <QString>

#include <functional>

#include "platform/files/output_road.h"

class QPainter;
class QPrinter;
class QWidget;

namespace files {
class OutputRoad;
}

// The copies a print must paint itself: 1 when the printer makes the copies, else the
// number asked for (at least 1).
int copiesToPaint(const QPrinter& printer);

// Begins painter on printer; raises ostrel::Error naming the printer (and the output file,
// when printing to one) when printing cannot start.
void beginPrinting(QPainter& painter, QPrinter& printer);

// Why the PDF file at systemPath is not whole (it stops short of its cross-reference table,
// as a write that failed leaves it), with the system's reason where a write there fails
// now; empty when the file is whole.
QString incompletePdf(const QByteArray& systemPath);

// Makes printer write a PDF into road: its output file becomes road's producer file, which
// road checks with incompletePdf() when it is committed.
void printInto(QPrinter& printer, files::OutputRoad& road);

// Asks for a printer (or a file) with choose, as a print dialog does; false when cancelled.
using PrintDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;

// The viewer's printing around its print dialog: the dialog offers jobName as the file to
// print to (offerPrintFileName), comes again with a message while the user names a file
// the viewer may not write (rules), and print then paints onto printer; a print to a file
// reaches it through the output road. Nothing happens when the dialog is cancelled.
void printWithDialog(QPrinter& printer, QWidget* parent, const QString& jobName,
                     files::OutputRules rules, const PrintDialog& choose,
                     const std::function<void(QPrinter&)>& print);
