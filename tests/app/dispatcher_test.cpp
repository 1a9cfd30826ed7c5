// Routing and kind rules of ExecuteCommand with recording bodies, and the child-window
// routines with real child windows in a frame of their own.
#include "app/dispatcher.h"
#include "app/command_bodies.h"
#include "app/main_window.h"
#include "jobdata/program_state.h"
#include "jobdata/window_refs.h"
#include "views/field_selection_dialog.h"

#include "settings/viewer_state.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "charts/swatch.h"
#include "demo_main_window.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"
#include "views/trend_test_job.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stand-ins for the view windows: only their class names matter here.
class TfrTrend : public QWidget {
    Q_OBJECT
};
class TfrStrip : public QWidget {
    Q_OBJECT
};
class TfrAlarm : public QWidget {
    Q_OBJECT
};

// Each test starts from a reset program state and a reset dispatcher, with a fresh 800 x 600
// frame. TearDown resets the dispatcher first and then drops the frame, and destroying the frame
// also deletes any sub-windows still open in it.
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        resetDispatcher();
        frame = std::make_unique<QMdiArea>();
        frame->resize(800, 600);
        // ShowAsChildWindow and CloseChildWindows place and find their windows in this frame. With
        // no frame set, ShowAsChildWindow returns null and deletes the content, as the last test
        // of this fixture checks.
        dispatcher().frame = frame.get();
    }
    void TearDown() override {
        resetDispatcher();
        frame.reset();
    }

    // Returns the content widget rather than the sub-window that ShowAsChildWindow wraps around
    // it. Tests can then connect to the widget's signals or store it in the window references.
    template <class W>
    W* addChild(const QString& title) {
        auto* content = new W;
        content->setWindowTitle(title);
        ShowAsChildWindow(content);
        return content;
    }

    // The titles come back in creation order, which lets tests check two things: that replaced
    // windows leave the list and that new windows land at its end.
    QStringList childTitles() const {
        QStringList titles;
        for (QMdiSubWindow* w : frame->subWindowList(QMdiArea::CreationOrder)) {
            titles << w->widget()->windowTitle();
        }
        return titles;
    }

    // Every body records its call as "name" or "name:kind".
    void recordAll(bool jobOpened = true, bool selectionConfirmed = true) {
        // The two flags set what the job dialog body and the field selection body report. This
        // lets tests drive the job-then-fields chain and the displays rebuild down their cancel
        // paths.
        CommandBodies& b = dispatcher().bodies;
        b.installationList = [this] { calls.push_back("installations"); };
        b.jobDialog = [this, jobOpened] {
            calls.push_back("job");
            return jobOpened;
        };
        b.fieldSelection = [this, selectionConfirmed] {
            calls.push_back("fields");
            return selectionConfirmed;
        };
        b.trendWindows = [this] { calls.push_back("trends"); };
        b.storedReport = [this] {
            calls.push_back("report");
            return true;
        };
        // The alarm body records the kind it received, so a routing case can tell kind 1 from kind
        // 2, which the cases name density_alarm and dot_area_alarm.
        b.alarmWindow = [this](unsigned kind) { calls.push_back("alarm:" + std::to_string(kind)); };
        b.stripWindows = [this] { calls.push_back("strips"); };
    }

    std::unique_ptr<QMdiArea> frame;
    // Calls are appended in the order they happen, so each expectation also checks the sequence,
    // such as job coming before fields.
    std::vector<std::string> calls;
};

// name labels the generated test, command and kind are passed to ExecuteCommand, and expected is
// the exact list of recorded calls. An empty list means that nothing ran.
struct RouteCase {
    const char* name;
    unsigned command;
    unsigned kind;
    std::vector<std::string> expected;
};

class ExecuteCommandRouting : public DispatcherTest,
                              public ::testing::WithParamInterface<RouteCase> {};

}  // namespace

// Every case installs all the recording bodies, so an empty result can only come from
// ExecuteCommand declining that command or kind.
TEST_P(ExecuteCommandRouting, RunsTheBodyOnlyForTheRequiredKind) {
    recordAll();
    ExecuteCommand(GetParam().command, GetParam().kind);
    EXPECT_EQ(calls, GetParam().expected);
}

// By these cases, commands 1 to 4 and 6 run only for kind 1. Command 5 accepts kinds 1 and 2 and
// passes the kind on to its body. Command 7 ignores the kind. Commands 0, 8 and 0xFFFFFFFF run
// nothing. Command 2, when the job dialog reports an opened job, goes on to the field selection.
INSTANTIATE_TEST_SUITE_P(
    Dispatcher, ExecuteCommandRouting,
    ::testing::Values(RouteCase{"installations", 1, 1, {"installations"}},
                      RouteCase{"installations_kind2", 1, 2, {}},
                      RouteCase{"job_then_fields", 2, 1, {"job", "fields"}},
                      RouteCase{"job_kind0", 2, 0, {}}, RouteCase{"trends", 3, 1, {"trends"}},
                      RouteCase{"trends_kind2", 3, 2, {}}, RouteCase{"report", 4, 1, {"report"}},
                      RouteCase{"report_kind3", 4, 3, {}},
                      RouteCase{"density_alarm", 5, 1, {"alarm:1"}},
                      RouteCase{"dot_area_alarm", 5, 2, {"alarm:2"}},
                      RouteCase{"alarm_kind0", 5, 0, {}}, RouteCase{"alarm_kind3", 5, 3, {}},
                      RouteCase{"strips", 6, 1, {"strips"}}, RouteCase{"strips_kind0", 6, 0, {}},
                      // Command 7 takes any kind; with no view open it only shows the selection.
                      RouteCase{"displays_kind1", 7, 1, {"fields"}},
                      RouteCase{"displays_kind9", 7, 9, {"fields"}},
                      RouteCase{"command0", 0, 1, {}}, RouteCase{"command8", 8, 1, {}},
                      RouteCase{"command_huge", 0xFFFFFFFFu, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the job dialog reporting false the chain stops after "job", so the field selection follows
// only an opened job.
TEST_F(DispatcherTest, CancelledJobDialogShowsNoFieldSelection) {
    recordAll(/*jobOpened=*/false);
    ExecuteCommand(kCmdJob, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"job"}));
}

// No bodies are installed, so every command from 0 to 8 meets an empty body.
// ProcessPendingMessages lets any deferred deletion happen before the titles are read.
TEST_F(DispatcherTest, CommandsWithoutABodyDoNothing) {
    addChild<TfrTrend>("t1");
    for (unsigned command = 0; command <= 8; ++command) {
        ExecuteCommand(command, 1);
    }
    ProcessPendingMessages();
    // In particular command 3 without a body leaves the open trend window alone.
    EXPECT_EQ(childTitles(), QStringList{"t1"});
}

// An alarm window sits between the trend and strip windows. This shows that a batch closes only
// windows of its own class, keeps the others in their order, and appends the new batch at the end.
TEST_F(DispatcherTest, BatchCommandsReplaceOnlyTheirOwnKindOfWindow) {
    addChild<TfrTrend>("t1");
    addChild<TfrStrip>("s1");
    addChild<TfrAlarm>("a1");
    addChild<TfrTrend>("t2");
    QStringList seenByBody;
    dispatcher().bodies.trendWindows = [&] {
        seenByBody = childTitles();  // the old trend windows are gone before new ones load
        addChild<TfrTrend>("t3");
    };
    ExecuteCommand(kCmdTrend, 1);
    // Only s1 and a1 remain, in their original order, so t1 and t2 had already left the list when
    // the body ran.
    EXPECT_EQ(seenByBody, (QStringList{"s1", "a1"}));
    EXPECT_EQ(childTitles(), (QStringList{"s1", "a1", "t3"}));

    dispatcher().bodies.stripWindows = [&] { addChild<TfrStrip>("s2"); };
    // The strip batch then removes only s1, which leaves a1 and t3 ahead of the new s2.
    ExecuteCommand(kCmdStrip, 1);
    EXPECT_EQ(childTitles(), (QStringList{"a1", "t3", "s2"}));
}

// The body records the pointer shape and then throws. The test checks both that the wait cursor
// was set around the body and that no override remains once the exception has left ExecuteCommand.
TEST_F(DispatcherTest, TrendBatchRunsUnderTheBusyPointerAndRestoresItOnFailure) {
    Qt::CursorShape during = Qt::ArrowCursor;
    dispatcher().bodies.trendWindows = [&] {
        // An ASSERT inside the lambda only returns from the body. If the cursor were null,
        // EXPECT_THROW below would then fail instead of the test dereferencing a null cursor.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        during = QGuiApplication::overrideCursor()->shape();
        throw std::runtime_error("load failed");
    };
    EXPECT_THROW(ExecuteCommand(kCmdTrend, 1), std::runtime_error);
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Each mode runs on the same five windows t1, s1, a1, t2 and s2. Mode 1 removes the trend windows,
// mode 2 removes the strip windows, and both mode 0 and mode 7 remove them all.
TEST_F(DispatcherTest, CloseChildWindowsByMode) {
    struct Case {
        int mode;
        QStringList remaining;
    };
    for (const Case& c :
         {Case{1, {"s1", "a1", "s2"}}, Case{2, {"t1", "a1", "t2"}}, Case{0, {}}, Case{7, {}}}) {
        SCOPED_TRACE(c.mode);
        addChild<TfrTrend>("t1");
        addChild<TfrStrip>("s1");
        addChild<TfrAlarm>("a1");
        addChild<TfrTrend>("t2");
        addChild<TfrStrip>("s2");
        CloseChildWindows(c.mode);
        ProcessPendingMessages();
        EXPECT_EQ(childTitles(), c.remaining);
        // Mode 0 clears whatever is left, so the next case starts from an empty frame.
        CloseChildWindows(0);
        ProcessPendingMessages();
    }
}

// Destruction order stands in for closing order: with three trend windows, mode 1 must destroy t3,
// then t2, then t1. The frame is the connection's context, so the connection ends when the frame
// is destroyed.
TEST_F(DispatcherTest, CloseChildWindowsWalksFromTheLastWindowToTheFirst) {
    QStringList closingOrder;
    for (const char* title : {"t1", "t2", "t3"}) {
        TfrTrend* w = addChild<TfrTrend>(title);
        QObject::connect(w, &QObject::destroyed, frame.get(),
                         [&closingOrder, t = QString(title)] { closingOrder << t; });
    }
    CloseChildWindows(1);
    ProcessPendingMessages();
    EXPECT_EQ(closingOrder, (QStringList{"t3", "t2", "t1"}));
}

// The name must match in full and in case, so both "tfrstrip" and the prefix "TfrStri" miss.
TEST_F(DispatcherTest, ChildWindowExistsComparesTheExactClassName) {
    EXPECT_FALSE(ChildWindowExists("TfrTrend"));
    addChild<TfrStrip>("s1");
    EXPECT_TRUE(ChildWindowExists("TfrStrip"));
    EXPECT_FALSE(ChildWindowExists("TfrTrend"));
    EXPECT_FALSE(ChildWindowExists("tfrstrip"));
    EXPECT_FALSE(ChildWindowExists("TfrStri"));
    CloseChildWindows(2);
    // Closed counts as gone even before the window is destroyed.
    EXPECT_FALSE(ChildWindowExists("TfrStrip"));
}

// Closing the density alarm's sub-window, reached through parentWidget, and then running pending
// events must empty that reference. The strip reference stays set.
TEST_F(DispatcherTest, WindowReferenceResetsWhenItsWindowCloses) {
    windowRefs().DensityAlarmWindow = addChild<TfrAlarm>("density");
    windowRefs().StripWindow = addChild<TfrStrip>("strip");
    ASSERT_TRUE(windowRefs().DensityAlarmWindow);
    windowRefs().DensityAlarmWindow->parentWidget()->close();
    ProcessPendingMessages();
    EXPECT_FALSE(windowRefs().DensityAlarmWindow);
    EXPECT_TRUE(windowRefs().StripWindow);
}

// The displays command first shows the field selection. If it is confirmed, the command reopens
// trends before strips, for whichever of the two kinds had a window open. A cancelled selection
// reopens nothing.
TEST_F(DispatcherTest, DisplaysRebuildsTheKindsThatWereOpenTrendsFirst) {
    struct Case {
        const char* name;
        bool trend, strip, confirmed;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"strip_only", false, true, true, {"fields", "strips"}},
                          Case{"both", true, true, true, {"fields", "trends", "strips"}},
                          Case{"trend_only", true, false, true, {"fields", "trends"}},
                          Case{"cancelled", true, true, false, {"fields"}}}) {
        SCOPED_TRACE(c.name);
        // Each case starts with no child windows and an empty call log, so windows opened by an
        // earlier case cannot change its expected calls.
        CloseChildWindows(0);
        ProcessPendingMessages();
        calls.clear();
        recordAll(true, c.confirmed);
        if (c.trend) {
            addChild<TfrTrend>("t");
        }
        if (c.strip) {
            addChild<TfrStrip>("s");
        }
        ExecuteCommand(kCmdDisplays, 1);
        EXPECT_EQ(calls, c.expected);
    }
}

// A view window opens at the size it was made for, whatever its layout would allow, each
// one a step down and to the right of the one before, back at the corner when the next
// would leave the frame.
TEST_F(DispatcherTest, ChildWindowsOpenAtTheirDesignedSizeOneStepApart) {
    // Showing the frame gives its viewport a real size for the bounds checks below.
    frame->show();
    std::vector<QMdiSubWindow*> windows;
    // Twelve windows are more than fit one step apart in the 800 x 600 frame, so placement has to
    // wrap back to the corner at least once; the final check asserts this.
    for (int i = 0; i < 12; ++i) {
        // Made for 597 x 412; its layout would allow far less.
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(new QLabel(QStringLiteral("field")));
        content->resize(597, 412);
        windows.push_back(ShowAsChildWindow(content));
        ASSERT_NE(windows.back(), nullptr);
        // The check is on the content widget rather than the sub-window, because the sub-window
        // adds its own border and title bar around the content.
        EXPECT_EQ(windows.back()->widget()->size(), QSize(597, 412)) << "window " << i;
    }
    // The step is measured between the first two windows, so a wrap between them would make it
    // zero and fail the next check.
    const int step = windows[1]->x() - windows[0]->x();
    EXPECT_GT(step, 0);
    EXPECT_EQ(windows[0]->pos(), QPoint(0, 0));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // right() and bottom() are the last pixel inside the rectangle, which is why they are
        // compared with width - 1 and height - 1.
        EXPECT_LE(windows[i]->geometry().right(), frame->viewport()->width() - 1) << i;
        EXPECT_LE(windows[i]->geometry().bottom(), frame->viewport()->height() - 1) << i;
        // A window at x 0 has wrapped back to the corner, so only the other windows must sit
        // exactly one step down and to the right of their predecessor.
        if (i > 0 && windows[i]->x() != 0) {
            EXPECT_EQ(windows[i]->pos(), windows[i - 1]->pos() + QPoint(step, step)) << i;
        }
    }
    EXPECT_TRUE(std::any_of(windows.begin() + 1, windows.end(),
                            [](QMdiSubWindow* w) { return w->pos() == QPoint(0, 0); }));
}

// The QPointer turns null only because the widget was deleted, which shows that ShowAsChildWindow
// disposes of content it cannot place.
TEST_F(DispatcherTest, ShowAsChildWindowWithoutFrameDeletesTheContent) {
    dispatcher().frame = nullptr;
    QPointer<QWidget> content = new TfrTrend;
    EXPECT_EQ(ShowAsChildWindow(content), nullptr);
    EXPECT_FALSE(content);
}

namespace {

// The real command bodies of a main window on demo job 3 (four strips of 64 fields).
class CommandBodiesTest : public ::testing::Test {
protected:
    // The field lists are filled before any test reads or edits frDisplays' selection.
    void SetUp() override {
        window = openDemoMainWindow(3);
        frDisplays->FillFieldLists();
    }
    // The window is dropped before the dispatcher is reset. Any shown message that a test did not
    // take fails the test here.
    void TearDown() override {
        window.reset();
        resetDispatcher();
        EXPECT_TRUE(takeShownTexts().isEmpty());
    }

    // Titles of the child windows of one class, in creation order.
    QStringList titles(const QString& className) const {
        QStringList result;
        for (QMdiSubWindow* w : window->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (childWindowClassName(w) == className) {
                result << w->widget()->windowTitle();
            }
        }
        return result;
    }

    // Strips 1 and 3 switched on: fields 2 and 5 of strip 1, field 1 of strip 3.
    void selectTwoStrips() {
        // The test starts from the current selection, so members other than the two check lists
        // keep their values. FieldChecked is cleared and then set with zero-based indexes, so
        // [0][1] is field 2 of strip 1 and [2][0] is field 1 of strip 3.
        FieldSelection sel = frDisplays->selection();
        sel.StripChecked = {true, true, true, false};
        sel.FieldChecked = {};
        sel.FieldChecked[0][1] = sel.FieldChecked[0][4] = true;
        sel.FieldChecked[2][0] = true;
        // Strip 2 is switched on without a checked field: it opens nothing.
        frDisplays->setSelection(sel);
    }

    ProgramFolder program;
    std::unique_ptr<TfrMain> window;
};

}  // namespace

// tb1xClick runs the trend command. The titles show one window per checked field, ordered by strip
// and then by field, and the button is enabled again afterwards.
TEST_F(CommandBodiesTest, TrendCommandOpensOneWindowPerCheckedFieldInStripAndFieldOrder) {
    selectTwoStrips();
    window->tb1xClick();
    EXPECT_EQ(titles("TfrTrend"),
              (QStringList{"Strip 1 Field 2", "Strip 1 Field 5", "Strip 3 Field 1"}));
    EXPECT_TRUE(window->tb1->isEnabled());
    // A new batch replaces the old windows.
    FieldSelection sel = frDisplays->selection();
    // With only strip 3 on, the second batch closes the three earlier trend windows and opens the
    // one for field 1 of strip 3.
    sel.StripChecked = {false, false, true, false};
    frDisplays->setSelection(sel);
    window->tb1xClick();
    // Pending events run so that the closed windows leave the list before the titles are read.
    ProcessPendingMessages();
    EXPECT_EQ(titles("TfrTrend"), QStringList{"Strip 3 Field 1"});
}

TEST_F(CommandBodiesTest, TrendWindowThatFailsToLoadNeverAppears) {
    // Job 6 has no measurement table: the error reaches the user once, and no window opens.
    trend_test::openJob(trend_test::demoFolder(), 6);
    frDisplays->FillFieldLists();
    window->tb1xClick();
    ProcessPendingMessages();
    // takeShownTexts also empties the record, so TearDown's check for unread messages still
    // passes.
    EXPECT_EQ(takeShownTexts().size(), 1);
    EXPECT_TRUE(titles("TfrTrend").isEmpty());
    EXPECT_TRUE(window->tb1->isEnabled());
}

// The density window's title equals tb4's caption, and its lbPass label no longer reads "?", which
// shows its status was filled in.
TEST_F(CommandBodiesTest, AlarmWindowOfAKindOpensOnceAndAgainAfterItClosed) {
    ExecuteCommand(kCmdAlarm, kDensityAlarmKind);
    QPointer<QWidget> first = windowRefs().DensityAlarmWindow;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), window->tb4->text());
    const auto* status = first->findChild<QLabel*>("lbPass");
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status->text(), QStringLiteral("?"));

    // A dot-area request opens a second alarm window, and a repeated density request reuses first
    // rather than opening a third. The titles show one window per kind, in creation order.
    ExecuteCommand(kCmdAlarm, kDotAreaAlarmKind);
    ExecuteCommand(kCmdAlarm, kDensityAlarmKind);
    EXPECT_EQ(windowRefs().DensityAlarmWindow, first);
    EXPECT_EQ(titles("TfrAlarm"), (QStringList{window->tb4->text(), window->tb5->text()}));
    // The second request brought the first window to the front.
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), first.data());

    // Closing through the sub-window empties both the QPointer and the density reference once
    // pending events run, while the dot-area reference stays set. A new density request then opens
    // a fresh window with its status filled in, so there are two alarm windows again.
    first->parentWidget()->close();
    ProcessPendingMessages();
    EXPECT_FALSE(first);
    EXPECT_FALSE(windowRefs().DensityAlarmWindow);
    EXPECT_TRUE(windowRefs().DotAreaAlarmWindow);
    ExecuteCommand(kCmdAlarm, kDensityAlarmKind);
    ASSERT_TRUE(windowRefs().DensityAlarmWindow);
    EXPECT_NE(windowRefs().DensityAlarmWindow->findChild<QLabel*>("lbPass")->text(),
              QStringLiteral("?"));
    EXPECT_EQ(titles("TfrAlarm").size(), 2);
}

#include "dispatcher_test.moc"
