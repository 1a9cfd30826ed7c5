#include "output/printing.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jobdata/guard.h"
#include "output/output_locations.h"
#include "platform/core/error.h"
#include "platform/files/output_road.h"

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

namespace {

// Reads size bytes at offset; shorter when the file ends first.
QByteArray readAt(int fd, off_t offset, std::size_t size) {
    QByteArray bytes(qsizetype(size), '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size, offset);
    bytes.resize(n < 0 ? 0 : qsizetype(n));
    return bytes;
}

// The reason a further byte cannot be written at the end of the file, as the printer met
// it; empty when it can (the byte is taken back).
QString writeReason(int fd, off_t size) {
    if (::pwrite(fd, "\n", 1, size) == 1) {
        if (::ftruncate(fd, size) != 0) {
            // The byte stays: a PDF reader ignores white space after the end marker.
        }
        return {};
    }
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QString incompletePdf(const QByteArray& systemPath) {
    const int fd = ::open(systemPath.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        // A whole PDF ends with "startxref <offset> %%EOF", and its cross-reference table
        // stands at that offset; a failed write loses the end or shifts what follows it.
        const off_t tailAt = std::max<off_t>(0, st.st_size - 1024);
        const QByteArray tail = readAt(fd, tailAt, std::size_t(st.st_size - tailAt));
        const qsizetype at = tail.lastIndexOf("startxref");
        bool whole = false;
        if (at >= 0 && tail.trimmed().endsWith("%%EOF")) {
            const QByteArray number = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed();
            bool ok = false;
            const qint64 offset = number.toLongLong(&ok);
            whole =
                ok && offset >= 0 && offset < st.st_size && readAt(fd, off_t(offset), 4) == "xref";
        }
        if (!whole) {
            why = writeReason(fd, st.st_size);
            if (why.isEmpty())
                why = QStringLiteral("the PDF was not written whole");
        }
    }
    ::close(fd);
    return why;
}

void printInto(QPrinter& printer, files::OutputRoad& road) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(road.producerFile());
    road.setProducerCheck(&incompletePdf);
}

void printWithDialog(QPrinter& printer, QWidget* parent, const QString& jobName,
                     files::OutputRules rules, const PrintDialog& choose,
                     const std::function<void(QPrinter&)>& print) {
    offerPrintFileName(printer, jobName);
    rules.binary = true;
    for (;;) {
        if (!choose(printer, parent))
            return;
        const QString file = printer.outputFileName();
        const std::optional<QString> why =
            file.isEmpty() ? std::nullopt : files::outputRefusal(file, rules);
        if (!why)
            break;
        showMessage(parent, *why);
    }
    rememberPrintFile(printer);
    // Printing to a file takes the program's output road, as every other output does.
    std::optional<files::OutputRoad> road;
    if (!printer.outputFileName().isEmpty()) {
        road.emplace(printer.outputFileName(), rules);
        printInto(printer, *road);
    }
    print(printer);
    if (road)
        road->commit();
}
