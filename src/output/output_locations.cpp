/*
 * Keeps two things for this run only, in one function-local static that resetOutputFolder clears
 * at once: the folder of the last file the user chose to write, and whether the last print went to
 * a PDF file. lastOutputFolder falls back to the documents folder, then the home folder, when
 * nothing is remembered or the remembered folder is gone. offerPrintFileName runs before a print
 * dialog and rememberPrintFile after it; chooseOutputFile repeats a save dialog until the user
 * cancels or picks a file the output rules accept.
 */
#include "output/output_locations.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "jobdata/guard.h"

namespace {

struct Locations {
    QString folder;
    bool printedToFile = false;
};

// One instance for the whole process, created on first use.
Locations& locations() {
    static Locations l;
    return l;
}

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}  // namespace

QString lastOutputFolder() {
    const QString& folder = locations().folder;
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : documentsFolder();
}

void rememberOutputFolder(const QString& chosenFile) {
    if (!chosenFile.isEmpty())
        locations().folder = QFileInfo(chosenFile).absolutePath();
}

void resetOutputFolder() {
    locations() = Locations{};
}

QString safeFileName(const QString& name) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    // Each refused or control character becomes "_". Example: " ..a/b:c.. " becomes " ..a_b_c.. ",
    // and trimming then gives "a_b_c".
    for (const QChar c : name)
        out += c.category() == QChar::Other_Control || refused.contains(c) ? QChar('_') : c;
    qsizetype first = 0;
    qsizetype last = out.size();
    while (first < last && (out[first].isSpace() || out[first] == QLatin1Char('.')))
        ++first;
    while (last > first && (out[last - 1].isSpace() || out[last - 1] == QLatin1Char('.')))
        --last;
    out = out.mid(first, last - first);
    // A name made only of blanks and dots, such as "...", trims to nothing and so becomes "job".
    return out.isEmpty() ? QStringLiteral("job") : out;
}

void offerPrintFileName(QPrinter& printer, const QString& jobName) {
    // Naming a file makes the printer print to it; with a printer installed that stays the
    // user's choice to make in the dialog.
    if (!QPrinterInfo::availablePrinterNames().isEmpty() && !locations().printedToFile)
        return;
    printer.setOutputFileName(
        QDir(lastOutputFolder()).filePath(safeFileName(jobName) + QStringLiteral(".pdf")));
}

void rememberPrintFile(const QPrinter& printer) {
    // Only PDF output with a file name counts as a print to a file; a print to a printer clears
    // the flag.
    const bool toFile =
        printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    locations().printedToFile = toFile;
    if (toFile)
        rememberOutputFolder(printer.outputFileName());
}

QString chooseOutputFile(QFileDialog& dialog, QWidget* parent, const files::OutputRules& rules,
                         const QString& name) {
    dialog.setDirectory(lastOutputFolder());
    dialog.selectFile(name);
    // A refused file shows its reason to parent and reopens the same dialog, which keeps its
    // folder and entered name.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            return QString();
        if (const auto why = files::outputRefusal(chosen.first(), rules)) {
            showMessage(parent, *why);
            continue;
        }
        rememberOutputFolder(chosen.first());
        return chosen.first();
    }
}
