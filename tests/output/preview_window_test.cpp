#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "output/preview_window.h"
#include "output/stored_report_fixture.h"
#include "platform/core/error.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"

namespace {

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
    QString reportPath() const { return m_dir.filePath(QStringLiteral("MEAS/qrp/job_c1.qrp")); }
    TFrmPreview* window() const { return PreviewWindow(); }
    QString counter() const { return window()->lOPage->text(); }
    void key(int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(window()->rPreview, &press);
    }
    // The colour in the middle of the page as the view shows it.
    QColor shownColour() const {
        const QImage& pic = window()->rPreview->picture();
        return pic.isNull() ? QColor() : pic.pixelColor(pic.width() / 2, pic.height() / 2);
    }

    ProgramFolder m_program;
    QTemporaryDir m_dir;
    QMdiArea m_frame;
};

TEST_F(PreviewWindowTest, MissingReportWarnsWithMessage14AndOpensNothing) {
    EXPECT_FALSE(ShowStoredReport(&m_frame));
    EXPECT_FALSE(LanguageText(14).isEmpty());
    const std::vector<ShownMessage> shown = takeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, LanguageText(14));
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(m_frame.subWindowList().isEmpty());
    EXPECT_EQ(window(), nullptr);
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
    EXPECT_NEAR(window()->rPreview->picture().width(), 0.9 * view, 2.0);

    settle();
    window()->grab().save(QStringLiteral(OSTREL_BINARY_DIR "/preview_window.png"));

    for (int i = 2; i <= 5; ++i) {
        window()->btnNextClick();
        EXPECT_EQ(counter(), QStringLiteral("%1/5").arg(i));
        EXPECT_EQ(shownColour(), pageColour(i));
    }
    window()->btnNextClick();
    EXPECT_EQ(counter(), "5/5");
    EXPECT_EQ(shownColour(), pageColour(5));

    key(Qt::Key_PageUp);
    EXPECT_EQ(counter(), "4/5");
    key(Qt::Key_PageDown);
    EXPECT_EQ(counter(), "5/5");

    const int zoom = window()->zoom();
    key(Qt::Key_Plus);
    EXPECT_GT(window()->zoom(), zoom);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    EXPECT_LT(window()->zoom(), zoom);
    window()->fitPage();
    const QImage& pic = window()->rPreview->picture();
    EXPECT_LE(pic.height(), window()->rPreview->viewport()->height());
    EXPECT_EQ(shownColour(), pageColour(5));
}

TEST_F(PreviewWindowTest, PreviousOnTheOnlyPageKeepsOneOfOne) {
    writeStoredReportFile(reportPath(), 1);
    ASSERT_TRUE(ShowStoredReport(&m_frame));
    EXPECT_EQ(counter(), "1/1");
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

    ASSERT_TRUE(ShowStoredReport(&m_frame));
    EXPECT_EQ(window(), first);
    EXPECT_EQ(m_frame.subWindowList().size(), 1);
    EXPECT_EQ(counter(), "3/5");

    m_frame.subWindowList().first()->close();
    settle();
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(m_frame.subWindowList().isEmpty());
    ASSERT_NE(StoredReport(), nullptr);

    ASSERT_TRUE(ShowStoredReport(&m_frame));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(counter(), "1/5");
    EXPECT_EQ(shownColour(), pageColour(1));
}

TEST_F(PreviewWindowTest, DamagedReportRaisesAndLeavesNoWindow) {
    QByteArray data = qrp::writeStoredReport({storedPage(1), storedPage(2)});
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
    EXPECT_EQ(window()->zoom(), FitWidthZoom(view, window()->pageSizePx().width()));

    window()->zoomIn();
    const int chosen = window()->zoom();
    sub->resize(500, 400);
    settle();
    EXPECT_EQ(window()->zoom(), chosen);
}
