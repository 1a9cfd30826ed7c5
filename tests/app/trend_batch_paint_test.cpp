// The charts of the trend command's batch paint once as their window appears and again only
// when their own size changes: arranging the batch never paints a chart twice at one size,
// and a window that appears does not repaint the windows already open.
#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/arrange.h"
#include "app/dispatcher.h"
#include "app/main_window.h"
#include "charts/trend_chart.h"
#include "demo_main_window.h"
#include "settings/viewer_state.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"
#include "views/field_selection_dialog.h"
#include "views/trend_window.h"

namespace {

// The sizes at which each chart, and each child window with its frame, was painted, in order.
class ChartPaints : public QObject {
public:
    std::map<const QObject*, std::vector<QSize>> sizes;
    std::map<const QObject*, std::vector<QSize>> frames;

    int total() const {
        int n = 0;
        for (const auto& [chart, list] : sizes) {
            n += int(list.size());
        }
        return n;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->inherits("QCustomPlot")) {
            sizes[watched].push_back(static_cast<QWidget*>(watched)->size());
        } else if (event->type() == QEvent::Paint && watched->inherits("QMdiSubWindow")) {
            frames[watched].push_back(static_cast<QWidget*>(watched)->size());
        }
        return false;
    }
};

struct ArrangementCase {
    const char* name;
    int setting;
};

class TrendBatchPaint : public ::testing::TestWithParam<ArrangementCase> {
protected:
    void SetUp() override {
        window = openDemoMainWindow(3);
        frDisplays->FillFieldLists();
        // Six fields of two strips, a halftone among them on the demo job.
        FieldSelection sel = frDisplays->selection();
        sel.StripChecked = {true, false, true, false};
        sel.FieldChecked = {};
        for (const int f : {0, 1, 4, 9}) {
            sel.FieldChecked[0][std::size_t(f)] = true;
        }
        sel.FieldChecked[2][0] = sel.FieldChecked[2][7] = true;
        frDisplays->setSelection(sel);
    }
    void TearDown() override {
        qApp->removeEventFilter(&paints);
        window.reset();
        resetDispatcher();
        EXPECT_TRUE(takeShownTexts().isEmpty());
    }

    std::vector<QMdiSubWindow*> trendWindows() const {
        std::vector<QMdiSubWindow*> result;
        for (QMdiSubWindow* w : window->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (childWindowClassName(w) == QStringLiteral("TfrTrend")) {
                result.push_back(w);
            }
        }
        return result;
    }

    ProgramFolder program;
    std::unique_ptr<TfrMain> window;
    ChartPaints paints;
};

TEST_P(TrendBatchPaint, EachChartPaintsOnceAtEachOfItsSizes) {
    viewerState().WindowsSetting = GetParam().setting;
    qApp->installEventFilter(&paints);
    window->tb1xClick();
    ProcessPendingMessages();
    const std::vector<QMdiSubWindow*> windows = trendWindows();
    ASSERT_EQ(windows.size(), 6u);
    for (QMdiSubWindow* w : windows) {
        const auto* trend = static_cast<TfrTrend*>(w->widget());
        const QWidget* plot = trend->Chart->findChild<QWidget*>();
        ASSERT_NE(plot, nullptr);
        const std::vector<QSize>& sizes = paints.sizes[plot];
        SCOPED_TRACE(trend->windowTitle().toStdString());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_NE(sizes[i], sizes[j])
                    << "painted twice at " << sizes[i].width() << " x " << sizes[i].height();
            }
        }
        if (GetParam().setting == kMinimizeAll) {
            // Painted as it appeared, then minimized: no paint of a hidden chart.
            EXPECT_EQ(sizes.size(), 1u);
        } else {
            // Painted as it appeared, and at least once at the size the arrangement gave it.
            ASSERT_FALSE(sizes.empty());
            EXPECT_EQ(sizes.back(), plot->size());
        }
    }
    // A frame is painted as its window appears and once more when the window loses the
    // activation to the next one, never again for each window that follows.
    for (QMdiSubWindow* w : windows) {
        const std::vector<QSize>& sizes = paints.frames[w];
        for (const QSize& size : sizes) {
            EXPECT_LE(std::count(sizes.begin(), sizes.end(), size), 2)
                << w->widget()->windowTitle().toStdString() << " at " << size.width() << " x "
                << size.height();
        }
    }
    // Nothing painted again once the batch has settled.
    const int settled = paints.total();
    ProcessPendingMessages();
    EXPECT_EQ(paints.total(), settled);
}

INSTANTIATE_TEST_SUITE_P(Arrangements, TrendBatchPaint,
                         ::testing::Values(ArrangementCase{"None", 0},
                                           ArrangementCase{"Cascade", kCascade},
                                           ArrangementCase{"TileHorizontally", kTileHorizontally},
                                           ArrangementCase{"TileVertically", kTileVertically},
                                           ArrangementCase{"MinimizeAll", kMinimizeAll}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
