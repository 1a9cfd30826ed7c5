#include "output/printing.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <string>

#include "platform/core/error.h"

int copiesToPaint(const QPrinter& printer) {
    return printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
}

void beginPrinting(QPainter& painter, QPrinter& printer) {
    if (!painter.begin(&printer)) {
        throw ostrel::Error("cannot start printing on " + printer.printerName().toStdString() +
                            (printer.outputFileName().isEmpty()
                                 ? std::string()
                                 : " (" + printer.outputFileName().toStdString() + ")"));
    }
}
