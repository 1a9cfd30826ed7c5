// The strip window on a job table written for the test: the patches and the halftone
// pattern at their pixels, the texts, a missing job row, a bad table header, the print
// blocks and the hover read-out.

#include "views/strip_window.h"
#include "charts/strip_picture.h"
#include "charts/swatch.h"
#include "figures/strip_model.h"
#include "jobdata/data_module.h"
#include "jobdata/strip_rows.h"
#include "platform/core/error.h"
#include "platform/paradox/table.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/shown_messages.h"

namespace {

using paradox::FieldType;
using paradox::Value;

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

struct JobMemos {
    int nr;
    std::array<const char*, 4> memos;
};

// Data/job.db with the job number and the four strip memos, as the press writes them.
void writeJobTable(const QString& folder, const std::vector<JobMemos>& jobs) {
    QDir().mkpath(folder + "/Data");
    std::vector<paradox::WriteField> fields = {{"Nr", FieldType::Long}};
    for (int s = 1; s <= 4; ++s) {
        fields.push_back({"Stripecolor" + std::to_string(s), FieldType::Memo, 20});
    }
    paradox::TableWriter writer((folder + "/Data/job.db").toStdString(), fields,
                                {1252, kTablePassword});
    for (const JobMemos& j : jobs) {
        std::vector<Value> row = {Value::ofInteger(j.nr)};
        for (const char* memo : j.memos) {
            row.push_back(Value::ofText(memo));
        }
        writer.addRow(row);
    }
    writer.finish();
}

// Strip 1: field 1 a red solid, field 2 a yellow halftone of field 1.
constexpr const char* kStrip1 =
    "255\r\n65535\r\n-1\r\n|4|19|\r\n"
    "|1|2|1|K|100|50|1.2|123 m|2.5||1.45|0.031||||0.10|0.20|1.50|590 nm|\r\n"
    "|1|2|2|K|40|50|||||41.0 %|1.2||||3 %|5 %|40 %|590 nm|\r\n";

class StripWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(
            LoadLanguageFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"), 1));
        writeJobTable(
            dir.filePath("job"),
            {{1, {kStrip1, "", "", ""}}, {2, {"16711680\r\n|x|19|\r\n|1|2|1|\r\n", "", "", ""}}});
        ViewerState& st = viewerState();
        st.JobDataPath = dir.filePath("job") + "/";
        st.JobNr = 1;
        st.HalftoneBitmap = buildHalftoneBitmap();
        st.FieldCountArr = {2, 0, 0, 0};
        st.FullFieldArr.fill(-1);
        st.FullFieldArr[0 * 4 + 0] = 1;  // field 1 of strip 1: a solid
        st.FullFieldArr[1 * 4 + 0] = 1;  // field 2: a halftone of field 1
        st.SysFieldArr[1] = 1;           // inking unit 2 prints field 1
        CreateDataModule();
    }

    ProgramFolder dir;
};

}  // namespace

TEST_F(StripWindowTest, PatchesOfASolidAndATintAtTheirPixels) {
    TfrStrip w;
    w.ShowStrip(1);
    EXPECT_EQ(w.windowTitle(), "Strip 1");
    EXPECT_EQ(w.StripNo, 1);
    const QImage img = w.Strip1->picture().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(2 * 63 + 4, 273));
    const QRgb bg = w.palette().color(QPalette::Window).rgba();

    struct Pixel {
        const char* what;
        int x, y;
        QRgb expected;
    };
    for (const Pixel& p : {
             Pixel{"solid inside", 1, 91, kRed},
             Pixel{"solid inside, pattern not applied", 3, 91, kRed},
             Pixel{"solid inside, lower right", 62, 181, kRed},
             Pixel{"solid border top-left", 0, 90, kBlack},
             Pixel{"shared border column", 63, 120, kBlack},
             Pixel{"solid border bottom", 30, 182, kBlack},
             Pixel{"below the patch", 30, 183, bg},
             Pixel{"above the patch", 30, 89, bg},
             // Field 2's inside starts at (64, 91), where the pattern's corner lies.
             Pixel{"tint, black pattern pixel", 64, 91, kYellow},
             Pixel{"tint, white pattern pixel", 66, 91, kWhite},
             Pixel{"tint, shifted row", 66, 93, kYellow},
             Pixel{"tint, shifted row white", 64, 93, kWhite},
             Pixel{"tint border right", 126, 100, kBlack},
             Pixel{"right of the last patch", 128, 100, bg},
         }) {
        EXPECT_EQ(img.pixel(p.x, p.y), p.expected) << p.what;
    }
}

TEST_F(StripWindowTest, TextsAndColoursOfTheLoad) {
    viewerState().UnitLength = 1;
    TfrStrip w;
    w.ShowStrip(1);
    EXPECT_EQ(StripColors().at(1, 1), 255);
    EXPECT_EQ(StripColors().at(1, 3), -1);
    const std::vector<StripFieldFigures>& f = w.Strip1->figures();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].texts, (std::array<QString, 8>{"1.50", "590 nm", "0.10", "0.20", "1.45", "0.031",
                                                  "404 ft", "2.5"}));
    // A field without the figures in its row shows empty texts.
    EXPECT_EQ(f[1].texts[6], "");
    EXPECT_EQ(w.StatText(kColAverage, 1, 2), "41.0 %");
}

TEST_F(StripWindowTest, MissingJobRowWarnsAndKeepsTheLastColours) {
    {
        TfrStrip first;
        first.ShowStrip(1);
    }
    viewerState().JobNr = 99;
    TfrStrip w;
    w.ShowStrip(1);
    const std::vector<ShownMessage> shown = takeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(shown[0].text, "99 is missing from the job table.");
    EXPECT_EQ(w.windowTitle(), "Strip 1");
    // Drawn with the colours of the last load and without texts.
    const QImage img = w.Strip1->picture();
    EXPECT_EQ(img.pixel(1, 91), kRed);
    EXPECT_EQ(w.Strip1->figures()[0].texts[0], "");
}

TEST_F(StripWindowTest, MissingJobRowBeforeAnyLoadDrawsBlack) {
    viewerState().JobNr = 99;
    TfrStrip w;
    w.ShowStrip(1);
    EXPECT_EQ(takeShownMessages().size(), 1u);
    EXPECT_EQ(w.Strip1->picture().pixel(1, 91), kBlack);
}

TEST_F(StripWindowTest, HeaderThatIsNotNumericEndsTheLoad) {
    viewerState().JobNr = 2;
    TfrStrip w;
    EXPECT_THROW(w.ShowStrip(1), ostrel::Error);
    // The colour list came before the table.
    EXPECT_EQ(StripColors().at(1, 1), 16711680);
}

TEST_F(StripWindowTest, PrintBlocksKeepTheSizeOfTheFirstBlock) {
    viewerState().FieldCountArr[0] = 13;
    TfrStrip w;
    w.ShowStrip(1);
    EXPECT_EQ(w.Strip1->width(), 823);
    w.DrawStripBlock(1, 13);
    ASSERT_EQ(w.prtBitmap.size(), QSize(990, 273));
    const QImage first = w.prtBitmap;
    // Field 1's patch starts after the 170 pixels of row titles.
    EXPECT_EQ(first.pixel(171, 91), kRed);
    EXPECT_EQ(first.pixel(170, 91), kBlack);
    w.DrawStripBlock(2, 2);
    EXPECT_EQ(w.prtBitmap.size(), QSize(990, 273));
    EXPECT_EQ(w.prtBitmap.pixel(171, 91), kYellow);  // field 2 now stands first
    EXPECT_NE(w.prtBitmap.pixel(300, 91), kRed);     // nothing left of the earlier block
}

TEST_F(StripWindowTest, DenseScreensGetTheSamePictureAtTwiceThePixels) {
    TfrStrip w;
    w.ShowStrip(1);
    StripPaintStyle style;
    style.background = Qt::white;
    style.textFont = stripTextFont();
    style.halftone = viewerState().HalftoneBitmap;
    const QImage img = stripImage(w.Strip1->figures(), style, 2.0);
    ASSERT_EQ(img.size(), QSize(2 * 130, 2 * 273));
    // Every pattern pixel becomes a 2 x 2 block: field 2's inside starts at (128, 182).
    for (const auto& [x, y, rgb] :
         {std::tuple{128, 182, kYellow}, std::tuple{129, 183, kYellow},
          std::tuple{132, 182, kWhite}, std::tuple{133, 183, kWhite}, std::tuple{0, 180, kBlack},
          std::tuple{1, 181, kBlack}, std::tuple{2, 182, kRed}}) {
        EXPECT_EQ(img.pixel(x, y), rgb) << x << "," << y;
    }
}

TEST_F(StripWindowTest, HoverShowsTheReadOutOfThePatch) {
    TfrStrip w;
    w.resize(783, 329);
    w.show();
    w.ShowStrip(1);
    const QString tint = w.fieldReadOut(2);
    for (const char* part : {"Field 2", "halftone of field 1", "Inking unit 2",
                             "Colour: RGB 255, 255, 0", "Average value", "41.0 %"}) {
        EXPECT_TRUE(tint.contains(part)) << part << " in " << tint.toStdString();
    }
    EXPECT_TRUE(w.fieldReadOut(1).contains("solid"));
    EXPECT_EQ(w.fieldReadOut(3), "");

    const QPoint inPatch(63 + 30, 120);
    QMouseEvent move(QEvent::MouseMove, inPatch, w.Strip1->mapToGlobal(inPatch), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.Strip1, &move);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), tint);
    QToolTip::hideText();
}

// The wheel moves along the strip, never up or down, so every figure stays beside its title,
// and the box shows the strip's whole height above its scroll bar.
TEST_F(StripWindowTest, WheelMovesAlongTheStripAndTheTitlesStayBesideTheirRows) {
    TfrStrip w;
    w.resize(250, 329);  // narrower than the strip: the horizontal bar appears
    w.show();
    w.ShowStrip(1);
    QApplication::processEvents();
    QScrollBar* along = w.sclBo1->horizontalScrollBar();
    ASSERT_GT(along->maximum(), 0);
    const QRect strip(w.Strip1->mapTo(w.sclBo1->viewport(), QPoint(0, 0)), w.Strip1->size());
    EXPECT_LE(strip.bottom(), w.sclBo1->viewport()->rect().bottom()) << "last row clipped";

    const int titleY = w.lb[7]->mapTo(&w, QPoint(0, 0)).y();
    const int stripY = w.Strip1->mapTo(&w, QPoint(0, 0)).y();
    const QPointF at(20, 100);
    for (const QPoint delta : {QPoint(0, -120), QPoint(0, -120), QPoint(0, 120), QPoint(-120, 0)}) {
        QWheelEvent wheel(at, w.sclBo1->viewport()->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.sclBo1->viewport(), &wheel);
        EXPECT_EQ(w.Strip1->mapTo(&w, QPoint(0, 0)).y(), stripY);
        EXPECT_EQ(w.lb[7]->mapTo(&w, QPoint(0, 0)).y(), titleY);
    }
    EXPECT_GT(along->value(), 0);
}
