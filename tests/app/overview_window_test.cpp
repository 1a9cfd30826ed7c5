#include "app/overview_window.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "settings/viewer_state.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/demo_main_window.h"
#include "charts/overview_chart.h"
#include "support/modal_dialogs.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"

namespace {

// The summary stores of a test go to a private cache folder: each test builds its own.
class OverviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_CACHE_HOME", cache.path().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    QTemporaryDir cache;
    ProgramFolder program;
};

int gridRowOf(const OverviewWindow& w, std::int32_t nr) {
    for (int r = 0; r < w.shown->rowCount(); ++r) {
        if (w.shown->index(r, kOvNr).data().toInt() == nr) {
            return r;
        }
    }
    return -1;
}

}  // namespace

// Enter on a row opens that job as the job dialog's OK does (the job state names it, the
// field selection dialog comes up), and the overview stays open on its installation.
TEST_F(OverviewWindowTest, EnterOpensTheJobAndTheOverviewStaysOpen) {
    auto main = openDemoMainWindow(1);
    ASSERT_EQ(viewerState().JobNr, 1);
    auto* w = new OverviewWindow(main.get());
    w->show();
    w->loadInstallation();
    const int row = gridRowOf(*w, 3);
    ASSERT_GE(row, 0);
    w->grid->setCurrentIndex(w->shown->index(row, 0));
    w->grid->setFocus();

    const auto fieldSelection = onNextModal([](QWidget* dialog) { dialog->close(); });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->grid, &enter);

    EXPECT_TRUE(*fieldSelection);
    EXPECT_EQ(viewerState().JobNr, 3);
    EXPECT_EQ(viewerState().SelectedJobNr, 3);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(takeShownTexts().isEmpty()) << takeShownTexts().join("; ").toStdString();
    delete w;
}

// A change of length unit or language closes the overview with the view windows; it opens
// again with lengths and texts of the new choice.
TEST_F(OverviewWindowTest, UnitAndLanguageChangesCloseTheOverview) {
    auto main = openDemoMainWindow(1);
    for (QAction* change : {main->inch1, main->Englis1}) {
        showOverviewWindow(main.get());
        ASSERT_EQ(main->findChildren<OverviewWindow*>().size(), 1);
        change->trigger();
        ProcessPendingMessages();
        EXPECT_TRUE(main->findChildren<OverviewWindow*>().isEmpty());
    }
    showOverviewWindow(main.get());
    EXPECT_EQ(main->findChildren<OverviewWindow*>().size(), 1);
    closeOverviewWindow();
    EXPECT_TRUE(takeShownTexts().isEmpty()) << takeShownTexts().join("; ").toStdString();
}

// Cancelling the first build keeps the jobs computed so far in the list; opening the
// overview again computes the rest.
TEST_F(OverviewWindowTest, CancelKeepsWhatWasComputed) {
    auto main = openDemoMainWindow(1);
    auto* w = new OverviewWindow(main.get());
    w->show();
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [w] {
        if (QProgressDialog* p = w->progressDialog(); p && p->value() >= 2) {
            p->cancel();
        }
    });
    canceller.start(0);
    w->loadInstallation();
    canceller.stop();
    const int kept = w->model->rowCount();
    EXPECT_GE(kept, 2);
    for (int i = 0; i < kept; ++i) {
        EXPECT_TRUE(w->model->row(i).hasFigures()) << w->model->row(i).reason.toStdString();
    }

    w->loadInstallation();
    const int all = w->model->rowCount();
    EXPECT_GT(all, kept);
    EXPECT_EQ(w->progressDialog(), nullptr);
    delete w;
}

// The filter narrows list and chart alike; hovering the chart names the job; the export
// writes the rows as shown under ostrel-cli overview's header.
TEST_F(OverviewWindowTest, FilterChartAndExportFollowTheShownRows) {
    auto main = openDemoMainWindow(1);
    auto* w = new OverviewWindow(main.get());
    w->resize(1000, 700);
    w->show();
    w->loadInstallation();
    ASSERT_GT(w->shown->rowCount(), 2);
    w->edFilter->setText("wine");
    ASSERT_EQ(w->shown->rowCount(), 1);
    ASSERT_EQ(w->chart->points().size(), 1u);
    QApplication::processEvents();
    EXPECT_TRUE(w->chart->readOutAt(w->chart->pointPosition(0)).contains("Wine Labels"));
    EXPECT_TRUE(w->chart->readOutAt(w->chart->pointPosition(0) + QPoint(40, 40)).isEmpty());

    QTemporaryDir out;
    const QString path = out.filePath("list.tsv");
    w->exportTo(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("nr\tjob\tcode\tcustomer\tstart\tsheets\tlength\trows\t"));
    EXPECT_EQ(lines[1].split('\t').value(1), "Wine Labels");
    EXPECT_EQ(lines[1].split('\t').size(), kOvColumns);

    // The list, like every output, never lands among the installation's tables.
    const QString installation =
        viewerState().MachinePaths.value(w->cbInstallation->currentIndex());
    const QString refused = files::resolveNoCase(installation, "Data") + "/list.tsv";
    EXPECT_THROW(w->exportTo(refused), ostrel::Error);
    EXPECT_FALSE(QFile::exists(refused));
    delete w;
}
