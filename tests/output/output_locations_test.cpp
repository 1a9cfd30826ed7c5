// Where the export and print-to-file dialogs open and the names they offer.
#include "output/output_locations.h"
#include "output/text_export.h"

#include <QDir>
#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings/viewer_state.h"
#include "support/modal_dialogs.h"

namespace {

TEST(OutputLocations, JobNamesBecomeFileNames) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"Magazine 11/2026", "Magazine 11_2026"},
        {"a:b*c?d\"e<f>g|h\\i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there", "tab_here"},
        {" ..hidden. ", "hidden"},
        {"Poster ... final", "Poster ... final"},
        {"", "job"},
        {"..", "job"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safeFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
    }
}

TEST(OutputLocations, FirstTheDocumentsFolderThenTheFolderLastChosenWhileItExists) {
    resetOutputFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString first = lastOutputFolder();
    // The first choice is the documents location, but the test also accepts the home folder, since
    // the two can differ by platform.
    EXPECT_TRUE(first == documents || first == QDir::homePath()) << first.toStdString();

    auto chosen = std::make_unique<QTemporaryDir>();
    // rememberOutputFolder takes a file path and keeps only its folder. Once that folder is
    // deleted, lastOutputFolder returns to the first choice.
    rememberOutputFolder(chosen->filePath("report.txt"));
    EXPECT_EQ(lastOutputFolder(), chosen->path());
    chosen.reset();  // the folder is gone: back to the first choice
    EXPECT_EQ(lastOutputFolder(), first);
    resetOutputFolder();
}

TEST(OutputLocations, ExportDialogOpensInTheLastFolderWithTheJobsSafeName) {
    resetOutputFolder();
    QTemporaryDir last;
    rememberOutputFolder(last.filePath("earlier.pdf"));
    viewerState().JobName = QStringLiteral("Magazine 11/2026");
    QString folder;
    QStringList offered;
    // The hook catches the next modal widget. Rejecting the file dialog ends the export without
    // writing anything, and ran shows the dialog really appeared.
    const auto ran = onNextModal([&](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            folder = dialog->directory().absolutePath();
            offered = dialog->selectedFiles();
            dialog->reject();
        }
    });
    ExportJobTextWithDialog(nullptr);
    EXPECT_TRUE(*ran);
    EXPECT_EQ(folder, QDir(last.path()).absolutePath());
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(QFileInfo(offered.first()).fileName(), QStringLiteral("Magazine 11_2026.txt"));
    viewerState().JobName.clear();
    resetOutputFolder();
}

TEST(OutputLocations, PrintToFileOffersTheJobNameInTheLastFolder) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: it stays the dialog's first choice";
    resetOutputFolder();
    QTemporaryDir last;
    rememberOutputFolder(last.filePath("earlier.txt"));
    QPrinter printer;
    // The printer's output file is set to the safe job name plus ".pdf", placed in the last
    // remembered folder.
    offerPrintFileName(printer, QStringLiteral("Magazine 11/2026"));
    EXPECT_EQ(printer.outputFileName(), QDir(last.path()).filePath("Magazine 11_2026.pdf"));

    // Printing to a file elsewhere makes that the folder of the next dialog.
    QTemporaryDir elsewhere;
    printer.setOutputFileName(elsewhere.filePath("chosen.pdf"));
    // rememberPrintFile keeps the folder of the printer's current output file for the next dialog.
    rememberPrintFile(printer);
    EXPECT_EQ(lastOutputFolder(), elsewhere.path());
    resetOutputFolder();
}

}  // namespace
