#pragma once
// Starting a print job, shared by the job report and the stored report.

class QPainter;
class QPrinter;

// The copies a print must paint itself: 1 when the printer makes the copies, else the
// number asked for (at least 1).
int copiesToPaint(const QPrinter& printer);

// Begins painter on printer; raises ostrel::Error naming the printer (and the output file,
// when printing to one) when printing cannot start.
void beginPrinting(QPainter& painter, QPrinter& printer);
