#pragma once
// Where the export and print-to-file dialogs open and which name they offer: the folder the
// user last chose in either of them during this run, the first time the user's documents
// folder (never the program's own folder, which may not even be writable), and the job's
// name made fit to be a file name. Nothing is stored between runs.

#include <QString>

#include "platform/files/output_road.h"

class QFileDialog;
class QPrinter;
class QWidget;

// The folder to open a save dialog in.
QString lastOutputFolder();
// Remembers the folder of a file the user chose to write.
void rememberOutputFolder(const QString& chosenFile);
// Forgets what this run chose (for tests).
void resetOutputFolder();

// name as a file name: folder separators, control characters and the characters other
// systems refuse in names become "_", blanks and dots at either end are dropped; an empty
// result is "job".
QString safeFileName(const QString& name);

// Before the print dialog: where the printer prints to a file, the name offered is
// lastOutputFolder()/safeFileName(jobName).pdf. A printer the system knows stays the
// default choice unless this run last printed to a file.
void offerPrintFileName(QPrinter& printer, const QString& jobName);
// After printing: a print to a file remembers its folder.
void rememberPrintFile(const QPrinter& printer);

// Shows dialog, opened in lastOutputFolder() with name offered, until the user cancels
// (empty result) or chooses a file that rules allow; a refused file is said in a message to
// parent and the dialog comes again. The chosen file's folder is remembered.
QString chooseOutputFile(QFileDialog& dialog, QWidget* parent, const files::OutputRules& rules,
                         const QString& name);
