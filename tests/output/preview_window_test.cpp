/*
 * Tests the preview of a job's stored report: ShowStoredReport looks up the report of the current
 * job and code under the job data path and opens it as one subwindow of a QMdiArea, and
 * PreviewWindow() returns that window, or null once it has been closed. The fixture loads the
 * language file, so warnings can be compared with LanguageText numbers. It points viewerState at a
 * temporary folder for job "Job" with code "C1". The tests drive the page counter, buttons, keys
 * and zoom, and compare the colour at the page centre with pageColour.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

#include "output/preview_window.h"
#include "output/stored_report_fixture.h"
#include "platform/core/error.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"

namespace {

// A closed preview is deleted through a deferred delete. Sending those events between two event
// passes lets the deletion, and whatever it posts, run before a test checks that the window is
// gone.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class PreviewWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        LoadLanguageFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"), 1);
        ViewerState& st = viewerState();
        st.JobDataPath = m_dir.path() + QLatin1Char('/');
        st.JobName = QStringLiteral("Job");
        st.JobCode = QStringLiteral("C1");
        // An installation copied from elsewhere may spell the folders differently.
        QDir(m_dir.path()).mkpath(QStringLiteral("MEAS/qrp"));
        m_frame.resize(1000, 800);
        m_frame.show();
    }
    void TearDown() override {
        m_frame.closeAllSubWindows();
        settle();
    }
    // Folder and file are in lower case while the job is "Job"/"C1", so the preview has to find
    // the report whatever the case.
    QString reportPath() const { return m_dir.filePath(QStringLiteral("MEAS/qrp/job_c1.qrp")); }
    TFrmPreview* window() const { return PreviewWindow(); }
    QString counter() const { return window()->lOPage->text(); }
    void key(int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(window()->rPreview, &press);
    }
    // The colour in the middle of the page as the view shows it.
    QColor shownColour() const {
        const QSize page = window()->rPreview->pageSize();
        const QImage pic =
            window()->rPreview->renderPart(QRect(page.width() / 2, page.height() / 2, 1, 1));
        // An empty page or a failed render gives an invalid QColor, so the comparison fails
        // instead of reading a pixel that is not there.
        return page.isEmpty() || pic.isNull() ? QColor() : pic.pixelColor(0, 0);
    }

    ProgramFolder m_program;
    QTemporaryDir m_dir;
    QMdiArea m_frame;
};

TEST_F(PreviewWindowTest, MissingReportWarnsWithMessage14AndOpensNothing) {
    // Nothing lies at reportPath: exactly one warning with text 14 appears and no subwindow opens.
    EXPECT_FALSE(ShowStoredReport(&m_frame));
    EXPECT_FALSE(LanguageText(14).isEmpty());
    const std::vector<ShownMessage> shown = takeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, LanguageText(14));
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(m_frame.subWindowList().isEmpty());
    EXPECT_EQ(window(), nullptr);
}

// A job name or code from the job table that would lead out of the report folder names no
// report, even where a file lies at the place it points to.
TEST_F(PreviewWindowTest, UnsafeJobNameOrCodeWarnsWithMessage14) {
    QDir(m_dir.path()).mkpath(QStringLiteral("outside"));
    writeStoredReportFile(m_dir.filePath(QStringLiteral("outside/x_C1.QRP")), 1);
    const std::pair<const char*, const char*> cases[] = {{"../../outside/x", "C1"},
                                                         {"Job", "C1/../../../outside/x_C1"}};
    for (const auto& [name, code] : cases) {
        viewerState().JobName = QString::fromLatin1(name);
        viewerState().JobCode = QString::fromLatin1(code);
        // Both pairs would lead to outside/x_C1.QRP, where a valid report file lies.
        // StoredReportPath gives an empty path all the same, and only text 14 is shown.
        EXPECT_TRUE(StoredReportPath().isEmpty()) << name << " " << code;
        EXPECT_FALSE(ShowStoredReport(&m_frame)) << name << " " << code;
        EXPECT_EQ(takeShownTexts(), QStringList{LanguageText(14)}) << name << " " << code;
    }
    EXPECT_TRUE(m_frame.subWindowList().isEmpty());
}

TEST_F(PreviewWindowTest, FivePagesWalkWithButtonsAndKeys) {
    writeStoredReportFile(reportPath(), 5);
    ASSERT_TRUE(ShowStoredReport(&m_frame));
    ASSERT_NE(window(), nullptr);
    ASSERT_EQ(m_frame.subWindowList().size(), 1);
    EXPECT_EQ(counter(), "1/5");
    EXPECT_EQ(shownColour(), pageColour(1));
    // Fitted to the width: the sheet takes 90 % of the view.
    const int view = window()->rPreview->viewport()->width();
    EXPECT_NEAR(window()->rPreview->pageSize().width(), 0.9 * view, 2.0);

    settle();
    window()->grab().save(QStringLiteral(OSTREL_BINARY_DIR "/preview_window.png"));

    for (int i = 2; i <= 5; ++i) {
        window()->btnNextClick();
        EXPECT_EQ(counter(), QStringLiteral("%1/5").arg(i));
        EXPECT_EQ(shownColour(), pageColour(i));
    }
    // Next on the last page keeps 5/5 and the same page.
    window()->btnNextClick();
    EXPECT_EQ(counter(), "5/5");
    EXPECT_EQ(shownColour(), pageColour(5));

    key(Qt::Key_PageUp);
    EXPECT_EQ(counter(), "4/5");
    key(Qt::Key_PageDown);
    EXPECT_EQ(counter(), "5/5");

    const int zoom = window()->zoom();
    // One Plus zooms in a step; two Minus then end below the starting zoom.
    key(Qt::Key_Plus);
    EXPECT_GT(window()->zoom(), zoom);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    EXPECT_LT(window()->zoom(), zoom);
    // After fitPage, the whole page height fits into the viewport.
    window()->fitPage();
    EXPECT_LE(window()->rPreview->pageSize().height(), window()->rPreview->viewport()->height());
    EXPECT_EQ(shownColour(), pageColour(5));

    key(Qt::Key_Home);
    EXPECT_EQ(counter(), "1/5");
    EXPECT_EQ(shownColour(), pageColour(1));
    key(Qt::Key_End);
    EXPECT_EQ(counter(), "5/5");
    EXPECT_EQ(shownColour(), pageColour(5));
    // Escape closes the preview; after settle, PreviewWindow() is null and the frame is empty.
    key(Qt::Key_Escape);
    settle();
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(m_frame.subWindowList().isEmpty());
}

// A page 100 m long is shown a window at a time: what the view draws stays the size of
// the view at every zoom, and the part in sight is the page's. A frame of kilometres is
// not drawn; the view says so.
TEST_F(PreviewWindowTest, LongPagesAreDrawnAWindowAtATimeAndHugeOnesRefused) {
    const QSize longPage(794, 377953);  // 210 mm x 100 m at 96 dpi
    qrp::saveStoredReport(reportPath(), {storedPage(1, longPage)});
    ASSERT_TRUE(ShowStoredReport(&m_frame));
    PreviewPageView* view = window()->rPreview;
    const QSize viewport = view->viewport()->size();
    // Six zoom-outs, then a jump to kMinZoom at step 5, then six zoom-ins. At every zoom, the part
    // drawn stays within the viewport while the page is over 20 viewports tall.
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(window()->zoom());
        (void)window()->grab();
        EXPECT_TRUE(view->message().isEmpty()) << view->message().toStdString();
        EXPECT_GT(view->pageSize().height(), 20 * viewport.height());
        EXPECT_FALSE(view->shownPart().isNull());
        EXPECT_LE(view->shownPart().width(), viewport.width());
        EXPECT_LE(view->shownPart().height(), viewport.height());
        step < 6 ? window()->zoomOut() : window()->zoomIn();
        if (step == 5)
            window()->setZoom(TFrmPreview::kMinZoom);
    }
    // The middle of the long page holds its colour block.
    EXPECT_EQ(shownColour(), pageColour(1));
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 4);
    settle();
    window()->grab().save(QStringLiteral(OSTREL_BINARY_DIR "/preview_long_page.png"));

    m_frame.closeAllSubWindows();
    settle();
    QByteArray huge = storedPage(1);
    const std::int32_t bottom = 0x7FFFFFFF;  // frame bottom: 21 km
    std::memcpy(huge.data() + 36, &bottom, 4);
    qrp::saveStoredReport(reportPath(), {huge});
    ASSERT_TRUE(ShowStoredReport(&m_frame));
    // The oversized frame is refused: the page size is empty and the message starts with text
    // 9430. The counter still reads 1/1, so the window itself opens.
    EXPECT_TRUE(window()->rPreview->pageSize().isEmpty());
    EXPECT_TRUE(window()->rPreview->message().startsWith(LanguageText(9430)))
        << window()->rPreview->message().toStdString();
    EXPECT_FALSE(LanguageText(9430).isEmpty());
    EXPECT_EQ(counter(), "1/1");
    settle();
    window()->grab().save(QStringLiteral(OSTREL_BINARY_DIR "/preview_page_too_large.png"));
}

TEST_F(PreviewWindowTest, PreviousOnTheOnlyPageKeepsOneOfOne) {
    writeStoredReportFile(reportPath(), 1);
    ASSERT_TRUE(ShowStoredReport(&m_frame));
    EXPECT_EQ(counter(), "1/1");
    // On a single page, Previous and Next both keep the counter at 1/1.
    window()->btnPreviousClick();
    EXPECT_EQ(counter(), "1/1");
    window()->btnNextClick();
    EXPECT_EQ(counter(), "1/1");
}

TEST_F(PreviewWindowTest, ReopeningKeepsAnOpenWindowAndClosingResetsTheReference) {
    writeStoredReportFile(reportPath(), 5);
    ASSERT_TRUE(ShowStoredReport(&m_frame));
    TFrmPreview* first = window();
    first->btnNextClick();
    first->btnNextClick();
    ASSERT_EQ(counter(), "3/5");

    // A second call reuses the open window and keeps its page 3 instead of opening another.
    ASSERT_TRUE(ShowStoredReport(&m_frame));
    EXPECT_EQ(window(), first);
    EXPECT_EQ(m_frame.subWindowList().size(), 1);
    EXPECT_EQ(counter(), "3/5");

    m_frame.subWindowList().first()->close();
    settle();
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(m_frame.subWindowList().isEmpty());
    // Closing the window clears the window reference but keeps the loaded report; the next open
    // starts again at page 1.
    ASSERT_NE(StoredReport(), nullptr);

    ASSERT_TRUE(ShowStoredReport(&m_frame));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(counter(), "1/5");
    EXPECT_EQ(shownColour(), pageColour(1));
}

TEST_F(PreviewWindowTest, DamagedReportRaisesAndLeavesNoWindow) {
    QByteArray data = qrp::writeStoredReport({storedPage(1), storedPage(2)});
    // The header claims 3 pages while only two are stored. ShowStoredReport throws, and no
    // half-built window remains.
    data[8] = 3;  // page count
    QFile f(reportPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    EXPECT_THROW(ShowStoredReport(&m_frame), ostrel::Error);
    settle();
    EXPECT_TRUE(m_frame.subWindowList().isEmpty());
    EXPECT_EQ(window(), nullptr);
}

}  // namespace

TEST_F(PreviewWindowTest, PageStaysFittedToTheWidthUntilTheUserZooms) {
    writeStoredReportFile(reportPath(), 2);
    ASSERT_TRUE(ShowStoredReport(&m_frame));
    QMdiSubWindow* sub = m_frame.subWindowList().front();
    // The frame arranges a new preview right after opening it.
    const int before = window()->zoom();
    sub->resize(900, 700);
    settle();
    const int view = window()->rPreview->viewport()->width();
    EXPECT_GT(window()->zoom(), before);
    // While the zoom still comes from fitting, a resize refits it: the zoom equals FitWidthZoom of
    // the new viewport width and the page's pixel width.
    EXPECT_EQ(window()->zoom(), FitWidthZoom(view, window()->pageSizePx().width()));

    window()->zoomIn();
    const int chosen = window()->zoom();
    // Once the user has zoomed in, a later resize keeps the chosen zoom.
    sub->resize(500, 400);
    settle();
    EXPECT_EQ(window()->zoom(), chosen);
}
