// The field selection dialog and the inking-unit dialog: filling the lists from the open
// job, the quick selections, checks that switch a strip on, Cancel, the unit selection and
// the swatches the lists draw.

#include "charts/swatch.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "views/field_selection_dialog.h"
#include "views/field_selection_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/modal_dialogs.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

// The pattern the main window builds at start: 2 x 2 black blocks on white, checkerboard.
void setStrip(ViewerState& st, int s, int count, std::uint8_t equal = 0) {
    // FieldCountArr and EqualStripeArr are indexed by strip; FullFieldArr is field-major with four
    // strips per field, so strip s, field f sits at (f-1)*4 + (s-1), e.g. strip 2, field 3 at 9.
    st.FieldCountArr[std::size_t(s - 1)] = std::uint8_t(count);
    st.EqualStripeArr[std::size_t(s - 1)] = equal;
    for (int f = 1; f <= ViewerState::kFields; ++f) {
        // All kFields fields are set, not only the first count, so fields beyond the count hold
        // values too (the "halftone beyond FieldCount" case relies on that).
        st.FullFieldArr[std::size_t((f - 1) * 4 + (s - 1))] = f;  // every field its own solid
    }
}
// Makes field f of strip s a halftone of solid, at the same index setStrip uses.
void setSolidOf(ViewerState& st, int s, int f, int solid) {
    st.FullFieldArr[std::size_t((f - 1) * 4 + (s - 1))] = solid;
}
void setUnit(ViewerState& st, int s, int u, int field) {
    // SysFieldArr is strip-major with 64 units per strip: unit u of strip s, at (s-1)*64 + (u-1),
    // holds the field the unit names; e.g. strip 3, unit 2 is index 129.
    st.SysFieldArr[std::size_t((s - 1) * 64 + (u - 1))] = std::uint8_t(field);
}
void setColor(ViewerState& st, int s, int f, std::int32_t c) {
    // 64 colour slots per strip, indexed by field: strip 1, field 5 is index 4.
    st.StripeColorArr[std::size_t((s - 1) * 64 + (f - 1))] = c;
}

// A job with strip 1: 1, 2 and 5 solids, 3 and 4 halftones of 1 and 2, 6 a halftone of 5;
// strip 2: three halftones of a solid it does not list; strip 3 absent; strip 4: two solids.
void loadMixedJob() {
    // Starts from the defaults; the halftone bitmap gives halftone swatches a pattern to draw.
    resetViewerState();
    ViewerState& st = viewerState();
    st.HalftoneBitmap = buildHalftoneBitmap();
    st.StripeColorArr.fill(-1);
    setStrip(st, 1, 6);
    setSolidOf(st, 1, 3, 1);
    setSolidOf(st, 1, 4, 2);
    setSolidOf(st, 1, 6, 5);
    setStrip(st, 2, 3);
    for (int f = 1; f <= 3; ++f) {
        setSolidOf(st, 2, f, 9);
    }
    setStrip(st, 3, 0);
    setStrip(st, 4, 2);
    // The inks repeat every four fields: field 1 gets the first, field 5 the first again, so field
    // 3 of strip 1 gets the one named yellow, which the swatch test expects.
    const std::int32_t inks[] = {0x00FFFF00 /*cyan*/, 0x00FF00FF /*magenta*/, 0x0000FFFF /*yellow*/,
                                 0x00000000 /*black*/};
    for (int s = 1; s <= 4; ++s) {
        for (int f = 1; f <= 64; ++f) {
            setColor(st, s, f, inks[(f - 1) % 4]);
        }
    }
}

// displays takes a pointer to unit, so unit is declared first; members are destroyed in reverse
// order, so displays goes before the dialog it points to.
struct Dialogs {
    TfrAllunit unit;
    TfrDisplays displays{&unit};
};

// Strip switch and checked fields of every strip, as the dispatcher reads them.
struct StripState {
    bool on;
    std::vector<int> fields;
    // Defaulted equality compares the switch and the field list in order, so CheckedFields must
    // come back in the same order as expected.
    bool operator==(const StripState&) const = default;
};
// One entry per strip 1 to 4, whether the strip is present or not.
std::vector<StripState> readSelection(const TfrDisplays& d) {
    std::vector<StripState> out;
    for (int s = 1; s <= 4; ++s) {
        out.push_back({d.StripChecked(s), d.CheckedFields(s)});
    }
    return out;
}

// Failure text such as "strip 1 on { 1 2 } strip 2 off { } ".
std::string describe(const std::vector<StripState>& sel) {
    std::string text;
    for (std::size_t i = 0; i < sel.size(); ++i) {
        text += "strip " + std::to_string(i + 1) + (sel[i].on ? " on {" : " off {");
        for (int f : sel[i].fields) {
            text += " " + std::to_string(f);
        }
        text += " } ";
    }
    return text;
}

// Writes a small tab-separated language file with an English and a German column into its own
// temporary folder, loads column languageNr, and frees the table when it goes out of scope.
class LanguageFile {
public:
    explicit LanguageFile(int languageNr) {
        path_ = dir_.filePath(QStringLiteral("OstrelViewer.lng"));
        QFile f(path_);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const char* lines[] = {
            "Id\tTag\tKind\tEnglish\tGerman",
            "m\t13\tMSG\tField\tFeld",
            "w\t7000\tC\tDisplays\tAnzeigen",
            "w\t7001\tC\tStrip &1\tStreifen &1",
            "w\t7002\tC\tStrip &2\tStreifen &2",
            "w\t7003\tC\tStrip &3\tStreifen &3",
            "w\t7004\tC\tStrip &4\tStreifen &4",
            "w\t7006\tC\tAll of &inking unit x\tAlle von Farb&zone x",
            "w\t7007\tC\tAll s&olids\tAlle &Volltöne",
            "w\t7008\tC\tAll &halftones\tAlle &Rastertöne",
            "w\t7009\tC\t&Activate all\tAlle &aktivieren",
            "w\t7010\tC\t&Deactivate all\tAlle &deaktivieren",
            "w\t7011\tC\tAll of strip 1\tGanzer Streifen 1",
            "w\t7012\tC\tAll of strip 2\tGanzer Streifen 2",
            "w\t7013\tC\tAll of strip 3\tGanzer Streifen 3",
            "w\t7014\tC\tAll of strip 4\tGanzer Streifen 4",
            "w\t50\tC\tOK\tOK",
            "w\t51\tC\tCancel\tAbbrechen",
        };
        for (const char* line : lines) {
            // Each line goes out as Latin-1, so "ö" takes one byte, and ends with CR LF.
            f.write(QString::fromUtf8(line).toLatin1() + "\r\n");
        }
        f.close();
        // A failed load only marks the test failed; the test carries on.
        EXPECT_TRUE(LoadLanguageFile(path_, languageNr));
    }
    ~LanguageFile() { FreeLanguageTable(true); }

private:
    QTemporaryDir dir_;
    QString path_;
};

class FieldSelectionTest : public ::testing::Test {
protected:
    // Every test starts from the mixed job; TearDown resets so the next test does not see it.
    void SetUp() override { loadMixedJob(); }
    void TearDown() override { resetViewerState(); }
};

TEST_F(FieldSelectionTest, FillFieldListsShowsPresentStripsFullyChecked) {
    LanguageFile language(1);
    // Drops the mixed job: only strips 1 and 2 are set, 12 fields each, each its own solid; the
    // checks below expect strips 3 and 4 to be absent.
    resetViewerState();
    setStrip(viewerState(), 1, 12);
    setStrip(viewerState(), 2, 12);
    Dialogs d;
    d.displays.FillFieldLists();

    for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        const bool present = s <= 2;
        EXPECT_EQ(!d.displays.stripSwitch(s)->isHidden(), present);
        EXPECT_EQ(!d.displays.fieldList(s)->isHidden(), present);
        EXPECT_EQ(!d.displays.stripButton(s)->isHidden(), present);
        EXPECT_EQ(d.displays.StripChecked(s), present);
        EXPECT_EQ(d.displays.fieldList(s)->count(), present ? 12 : 0);
        EXPECT_EQ(d.displays.CheckedFields(s).size(), present ? 12u : 0u);
    }
    // The name shows message 13; the part after the tab is the key.
    EXPECT_EQ(d.displays.LB2->item(6)->text(), QStringLiteral("Field 7\t7"));
    // Every field is its own solid, so there is no halftone.
    EXPECT_FALSE(d.displays.HasHalftoneFields);
}

TEST_F(FieldSelectionTest, CaptionsFollowTheLanguageAtEachShowingItemNamesAtFilling) {
    Dialogs d;
    {
        LanguageFile english(1);
        // Filled and shown under English; the table is freed when the block ends, before German is
        // loaded.
        d.displays.FillFieldLists();
        d.displays.show();
        EXPECT_EQ(d.displays.windowTitle(), QStringLiteral("Displays"));
        d.displays.hide();
    }
    LanguageFile german(2);
    // Showing again retitles the dialog without a new FillFieldLists.
    d.displays.show();
    EXPECT_EQ(d.displays.windowTitle(), QStringLiteral("Anzeigen"));
    EXPECT_EQ(d.displays.pbAllSolid->text(), QStringLiteral("Alle &Volltöne"));
    // The marker is removed before comparing because the dialog may place one itself (see the
    // mnemonic test below).
    EXPECT_EQ(d.displays.btCancel->text().remove('&'), QStringLiteral("Abbrechen"));
    // The names of the lists were given when the job opened; they follow the language too.
    EXPECT_EQ(d.displays.LB1->item(0)->text(), QStringLiteral("Feld 1\t1"));
    d.displays.hide();
    d.displays.FillFieldLists();
    // Filling again after hiding gives the same German name.
    EXPECT_EQ(d.displays.LB1->item(0)->text(), QStringLiteral("Feld 1\t1"));
}

TEST_F(FieldSelectionTest, FillFieldListsReplacesThePreviousJobAndCapsTheCount) {
    Dialogs d;
    d.displays.FillFieldLists();
    // All switched off first, so the refill must switch strips on by itself.
    d.displays.pbDeactiveClick();
    // Strip 1 is capped at 64; strip 2 now has 0 fields, so it is hidden and off; strip 3, absent
    // in the mixed job, now lists 3 fields and comes back switched on.
    viewerState().FieldCountArr = {200, 0, 3, 0};  // a count above 64 lists 64 fields
    d.displays.FillFieldLists();
    EXPECT_EQ(d.displays.LB1->count(), 64);
    EXPECT_TRUE(d.displays.LB2->isHidden());
    EXPECT_FALSE(d.displays.StripChecked(2));
    EXPECT_FALSE(d.displays.LB3->isHidden());
    EXPECT_EQ(readSelection(d.displays)[0].fields.size(), 64u);
    EXPECT_TRUE(d.displays.StripChecked(3));
}

TEST_F(FieldSelectionTest, EveryButtonGetsAMnemonicOfItsOwnInEachLanguage) {
    Dialogs d;
    // All four strips present, so each strip's switch and button take part.
    viewerState().FieldCountArr = {12, 12, 12, 12};
    d.displays.FillFieldLists();
    // Captions are set at showing, so the dialog is shown in each language before the buttons are
    // read.
    for (int languageNr : {1, 2}) {
        LanguageFile language(languageNr);
        d.displays.show();
        QSet<QChar> keys;
        for (const QAbstractButton* b : d.displays.findChildren<QAbstractButton*>()) {
            const QString text = b->text();
            const qsizetype amp = text.indexOf('&');
            ASSERT_GE(amp, 0) << text.toStdString();
            ASSERT_LT(amp + 1, text.size());
            // Lowercased, so "&A" and "&a" count as the same key.
            const QChar key = text[amp + 1].toLower();
            EXPECT_FALSE(keys.contains(key))
                << "second " << QString(key).toStdString() << " in " << text.toStdString();
            keys.insert(key);
        }
        d.displays.hide();
    }
}

TEST_F(FieldSelectionTest, AnEnlargedDialogShowsMoreOfALongStrip) {
    Dialogs d;
    // 64 fields in strip 1, more rows than the list can show.
    viewerState().FieldCountArr = {64, 0, 0, 0};
    d.displays.FillFieldLists();
    d.displays.show();
    // The rows a list shows whole at its current size.
    auto visibleRows = [](QListWidget* list) {
        // A row counts only when its whole rectangle lies inside the viewport; the layout is
        // redone first so the rectangles match the current size.
        list->doItemsLayout();
        const QRect viewport = list->viewport()->rect();
        int rows = 0;
        for (int i = 0; i < list->count(); ++i)
            rows += viewport.contains(list->visualItemRect(list->item(i))) ? 1 : 0;
        return rows;
    };
    // Lets pending layout and resize events run before measuring.
    QCoreApplication::processEvents();
    const int designed = visibleRows(d.displays.LB1);
    EXPECT_GE(designed, 11);
    EXPECT_LE(designed, 12);
    // Grown by 300 by 500 pixels, more than 30 rows must fit and the list must be wider than 121.
    d.displays.resize(d.displays.width() + 300, d.displays.height() + 500);
    QCoreApplication::processEvents();
    EXPECT_GT(visibleRows(d.displays.LB1), 30);
    EXPECT_GT(d.displays.LB1->width(), 121);
    d.displays.hide();
}

TEST_F(FieldSelectionTest, HasHalftoneFieldsLooksOnlyAtListedFields) {
    struct Row {
        const char* name;
        std::function<void(ViewerState&)> setup;
        bool expected;
    };
    const Row rows[] = {
        {"every field its own solid", [](ViewerState&) {}, false},
        {"one halftone in strip 2", [](ViewerState& st) { setSolidOf(st, 2, 3, 1); }, true},
        {"halftone beyond FieldCount", [](ViewerState& st) { setSolidOf(st, 2, 5, 1); }, false},
        {"halftone in an absent strip", [](ViewerState& st) { setSolidOf(st, 3, 1, 2); }, false},
    };
    // One dialog for all rows: each FillFieldLists must recompute the flag, so a true left from
    // row 2 would fail row 3.
    Dialogs d;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetViewerState();
        setStrip(viewerState(), 1, 4);
        setStrip(viewerState(), 2, 4);
        setStrip(viewerState(), 3, 0);
        row.setup(viewerState());
        d.displays.FillFieldLists();
        EXPECT_EQ(d.displays.HasHalftoneFields, row.expected);
        EXPECT_EQ(computeHasHalftoneFields(viewerState()), row.expected);
    }
}

TEST_F(FieldSelectionTest, SelectionButtons) {
    struct Row {
        const char* name;
        bool startDeactivated;  // press "Deactivate all" first
        // A pointer to member, so each row names the button it clicks on a fresh dialog.
        QPushButton* TfrDisplays::*button;
        std::vector<StripState> expected;
    };
    // The selection right after filling the mixed job: every listed field checked and every
    // present strip on; strip 3 is absent and off.
    const std::vector<StripState> all = {
        {true, {1, 2, 3, 4, 5, 6}}, {true, {1, 2, 3}}, {false, {}}, {true, {1, 2}}};
    // Traced on the mixed job: all solids leaves 1, 2, 5 of strip 1 and both fields of strip 4,
    // while strip 2 has only halftones (of solid 9) and goes off; all halftones is the reverse,
    // and strip 4, with no halftone, goes off.
    const Row rows[] = {
        {"all solids",
         false,
         &TfrDisplays::pbAllSolid,
         {{true, {1, 2, 5}}, {false, {}}, {false, {}}, {true, {1, 2}}}},
        {"all halftones",
         false,
         &TfrDisplays::pbAllHalftones,
         {{true, {3, 4, 6}}, {true, {1, 2, 3}}, {false, {}}, {false, {}}}},
        {"activate all", true, &TfrDisplays::pbActive, all},
        {"deactivate all",
         false,
         &TfrDisplays::pbDeactive,
         {{false, {}}, {false, {}}, {false, {}}, {false, {}}}},
        {"all of strip 2",
         true,
         &TfrDisplays::pbAllS2,
         {{false, {}}, {true, {1, 2, 3}}, {false, {}}, {false, {}}}},
        {"all of strip 4",
         true,
         &TfrDisplays::pbAllS4,
         {{false, {}}, {false, {}}, {false, {}}, {true, {1, 2}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Dialogs d;
        d.displays.FillFieldLists();
        // Fails the row unless filling gave the full selection, so any difference comes from the
        // button alone.
        ASSERT_EQ(readSelection(d.displays), all);
        // Starting from all off shows that activate and the strip buttons switch strips on, not
        // merely leave them on.
        if (row.startDeactivated) {
            d.displays.pbDeactive->click();
        }
        (d.displays.*row.button)->click();
        EXPECT_EQ(readSelection(d.displays), row.expected) << describe(readSelection(d.displays));
    }
}

TEST_F(FieldSelectionTest, ActivateAndDeactivateLeaveAnAbsentStripAlone) {
    Dialogs d;
    d.displays.FillFieldLists();
    d.displays.cb3->setChecked(true);  // the hidden switch of the absent strip
    d.displays.pbDeactive->click();
    EXPECT_TRUE(d.displays.StripChecked(3));
    d.displays.cb3->setChecked(false);
    d.displays.pbActive->click();
    EXPECT_FALSE(d.displays.StripChecked(3));
}

TEST_F(FieldSelectionTest, CheckingAnItemSwitchesItsStripOnUncheckingNeverOff) {
    Dialogs d;
    d.displays.FillFieldLists();
    d.displays.pbDeactive->click();
    QListWidget* lb = d.displays.LB2;

    // Space on the current item, as the keyboard user does.
    lb->setCurrentRow(1);
    // Row 1 is field 2 of strip 2.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(lb, &space);
    // Checking field 2 switched strip 2 on; strip 1 stays off, so only the item's own strip is
    // affected.
    EXPECT_EQ(d.displays.CheckedFields(2), std::vector<int>{2});
    EXPECT_TRUE(d.displays.StripChecked(2));
    EXPECT_FALSE(d.displays.StripChecked(1));

    // A click on the check box of item 3 with the mouse.
    d.displays.resize(d.displays.sizeHint());
    // Shown at its size hint so the item has a real rectangle; checkRect gives where the delegate
    // draws the check box.
    d.displays.show();
    const QRect r = lb->visualItemRect(lb->item(2));
    const QPoint p = FieldItemDelegate::checkRect(r, lb).center();
    // Press with the left button held, then release with none held, both sent to the viewport as a
    // real click arrives.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(p), lb->viewport()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(lb->viewport(), &e);
    }
    // Field 3 is added; field 2 stays checked.
    EXPECT_EQ(d.displays.CheckedFields(2), (std::vector<int>{2, 3}));

    // Unchecking keeps the switch on; a switched-off strip keeps its checks.
    QApplication::sendEvent(lb, &space);
    // The current row is still 1, so space unchecked field 2.
    EXPECT_EQ(d.displays.CheckedFields(2), (std::vector<int>{3}));
    EXPECT_TRUE(d.displays.StripChecked(2));
    // Switching the strip off does not clear its checks: CheckedFields still reports field 3.
    d.displays.cb2->setChecked(false);
    EXPECT_EQ(d.displays.CheckedFields(2), (std::vector<int>{3}));
    d.displays.hide();
}

TEST_F(FieldSelectionTest, CancelRestoresTheSelectionTakenAtShowingOkKeepsIt) {
    Dialogs d;
    int closedViews = 0;
    d.displays.setCloseViewsCallback([&] { ++closedViews; });
    d.displays.FillFieldLists();
    d.displays.pbAllSolid->click();  // strip 2 ends switched off
    // before is the selection that show() will copy and Cancel must bring back.
    const std::vector<StripState> before = readSelection(d.displays);

    d.displays.show();
    d.displays.pbAllHalftones->click();
    d.displays.LB4->item(0)->setCheckState(Qt::Checked);  // switches strip 4 back on
    d.displays.LB1->item(0)->setCheckState(Qt::Unchecked);
    ASSERT_NE(readSelection(d.displays), before);
    // Cancel hides the dialog, restores the copy and does not call the close-views callback.
    d.displays.btCancel->click();
    EXPECT_FALSE(d.displays.isVisible());
    EXPECT_EQ(readSelection(d.displays), before) << describe(readSelection(d.displays));
    EXPECT_EQ(closedViews, 0);

    // Showing again takes a new copy; OK keeps the edits and closes the views first.
    d.displays.show();
    EXPECT_EQ(readSelection(d.displays), before);
    d.displays.pbDeactive->click();
    // OK calls the callback once and keeps the all-off selection.
    d.displays.btOk->click();
    EXPECT_EQ(d.displays.result(), QDialog::Accepted);
    EXPECT_EQ(closedViews, 1);
    EXPECT_EQ(readSelection(d.displays), (std::vector<StripState>(4, StripState{false, {}})));

    // Escape (and so the close box) restores as Cancel does.
    d.displays.show();
    d.displays.pbActive->click();
    // Escape rejects the dialog and restores the all-off copy taken at this showing, not before.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d.displays, &esc);
    EXPECT_EQ(d.displays.result(), QDialog::Rejected);
    EXPECT_EQ(readSelection(d.displays), (std::vector<StripState>(4, StripState{false, {}})));
}

// --- inking units -----------------------------------------------------------------------

struct UnitCase {
    const char* name;
    std::function<void(ViewerState&)> setup;
    std::vector<int> tickUnits;  // units ticked in the dialog
    std::vector<StripState> expected;
};

// gtest prints a failing parameter by its name.
void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitSelectionTest : public ::testing::TestWithParam<UnitCase> {
protected:
    void TearDown() override { resetViewerState(); }
};

// Strips 1 and 2 with 10 fields each, strip 3 with 4, strip 4 absent. Before the unit
// dialog the user had field 1 of strip 1 and field 2 of strip 3 checked and strip 3 on.
void unitJob(ViewerState& st) {
    resetViewerState();
    // Every colour slot gets one value, so swatches play no part in these cases.
    st.StripeColorArr.fill(0x00FF0000);
    setStrip(st, 1, 10);
    setStrip(st, 2, 10);
    setStrip(st, 3, 4);
    setStrip(st, 4, 0);
}

TEST_P(UnitSelectionTest, TickedUnitsSelectTheirSolidsAndHalftones) {
    const UnitCase& c = GetParam();
    unitJob(viewerState());
    c.setup(viewerState());
    Dialogs d;
    d.displays.FillFieldLists();
    d.displays.pbDeactive->click();
    // Checking these items switches strips 1 and 3 on; the expected rows show that OK in the unit
    // dialog switches every strip off and back on only for strips a ticked unit selects, while
    // earlier checks stay.
    d.displays.LB1->item(0)->setCheckState(Qt::Checked);
    d.displays.LB3->item(1)->setCheckState(Qt::Checked);

    // Queued now, it runs once pbAllOfInking has opened the unit dialog modally; an ASSERT inside
    // only leaves the lambda.
    const auto shown = onNextModal([&](QWidget* w) {
        ASSERT_EQ(w, &d.unit);
        for (int i = 0; i < d.unit.LB1->count(); ++i) {
            QListWidgetItem* item = d.unit.LB1->item(i);
            // An item's text starts with its unit number, then a tab.
            const int unit = itemTextParts(item->text()).at(0).toInt();
            // A unit in tickUnits ticks every item with that number, e.g. unit 2 of strips 1 and
            // 2.
            for (int u : c.tickUnits) {
                if (u == unit) {
                    item->setCheckState(Qt::Checked);
                }
            }
        }
        d.unit.btOk->click();
    });
    d.displays.pbAllOfInking->click();
    // Proves the dialog opened; otherwise the selection checks would test nothing.
    EXPECT_TRUE(*shown);
    EXPECT_EQ(readSelection(d.displays), c.expected) << describe(readSelection(d.displays));
}

// Case 1: unit 2 names field 5, and fields 6 and 7 are its halftones, so strip 1 gets 5, 6 and 7
// besides 1. Case 3: unit 3 names field 4 in strip 1 and field 3 in strip 3, so strip 3 gets 3
// besides its earlier 2. Case 5: every named field lies outside its strip's list, so all end off.
INSTANTIATE_TEST_SUITE_P(
    Units, UnitSelectionTest,
    ::testing::Values(UnitCase{"solid with its halftones, earlier checks kept",
                               [](ViewerState& st) {
                                   setUnit(st, 1, 2, 5);
                                   setSolidOf(st, 1, 6, 5);
                                   setSolidOf(st, 1, 7, 5);
                               },
                               {2},
                               {{true, {1, 5, 6, 7}}, {false, {}}, {false, {2}}, {false, {}}}},
                      UnitCase{"a repeating strip follows with its own halftones",
                               [](ViewerState& st) {
                                   st.EqualStripeArr[1] = 1;
                                   setUnit(st, 1, 2, 5);
                                   setUnit(st, 2, 2, 9);  // not offered: strip 2 repeats strip 1
                                   setSolidOf(st, 1, 6, 5);
                                   setSolidOf(st, 2, 8, 5);
                               },
                               {2},
                               {{true, {1, 5, 6}}, {true, {5, 8}}, {false, {2}}, {false, {}}}},
                      UnitCase{"units of two strips",
                               [](ViewerState& st) {
                                   setUnit(st, 1, 3, 4);
                                   setUnit(st, 3, 3, 3);
                                   setUnit(st, 3, 1, 1);
                               },
                               {3},
                               {{true, {1, 4}}, {false, {}}, {true, {2, 3}}, {false, {}}}},
                      UnitCase{"no units on offer: OK switches everything off",
                               [](ViewerState&) {},
                               {},
                               {{false, {1}}, {false, {}}, {false, {2}}, {false, {}}}},
                      UnitCase{"a unit naming a field the strip does not list selects nothing",
                               [](ViewerState& st) {
                                   setUnit(st, 3, 1, 60);   // strip 3 lists 4 fields
                                   setUnit(st, 4, 2, 1);    // strip 4 is absent
                                   setUnit(st, 1, 5, 200);  // beyond any strip
                               },
                               {1, 2, 5},
                               {{false, {1}}, {false, {}}, {false, {2}}, {false, {}}}}),
    [](const ::testing::TestParamInfo<UnitCase>& info) {
        // Case names contain spaces, so tests are named by index.
        return "case" + std::to_string(info.index);
    });

// Plain TEST with no fixture, so it builds its job itself and resets at the end.
TEST(UnitDialog, CancelLeavesTheSelectionAlone) {
    unitJob(viewerState());
    setUnit(viewerState(), 1, 1, 3);
    Dialogs d;
    d.displays.FillFieldLists();
    d.displays.pbDeactive->click();
    const auto shown = onNextModal([&](QWidget*) {
        d.unit.LB1->item(0)->setCheckState(Qt::Checked);
        d.unit.btCancel->click();
    });
    d.displays.pbAllOfInking->click();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(readSelection(d.displays), (std::vector<StripState>(4, StripState{false, {}})));
    resetViewerState();
}

TEST(UnitDialog, ListIsSortedByUnitAndEachItemKeepsItsEntry) {
    unitJob(viewerState());
    ViewerState& st = viewerState();
    setUnit(st, 1, 10, 7);
    setUnit(st, 1, 2, 5);
    setUnit(st, 3, 1, 4);
    setUnit(st, 3, 2, 2);
    // Entries are built strip by strip, units ascending within a strip; the list then sorts by
    // unit.
    TfrAllunit unit;
    unit.FillUnitList();
    // Entries in build order: (1,5,u2), (1,7,u10), (3,4,u1), (3,2,u2).
    ASSERT_EQ(unit.entries().size(), 4u);
    EXPECT_EQ(unit.entries()[1].unit, 10);
    QStringList shown;
    for (int i = 0; i < unit.LB1->count(); ++i) {
        shown << unit.LB1->item(i)->text();
    }
    // Each text is unit, tab, index of the entry in build order: unit 1 is entry 2 (strip 3), unit
    // 2 entries 0 and 3, unit 10 entry 1.
    EXPECT_EQ(shown, (QStringList{"1\t2", "2\t0", "2\t3", "10\t1"}));
    // The item's swatch and what ticking it selects name the same entry.
    EXPECT_EQ(unit.LB1->item(3)->data(kItemStripRole).toInt(), 1);
    EXPECT_EQ(unit.LB1->item(3)->data(kItemFieldRole).toInt(), 7);
    // The last item in the list is entry 1, so tickedEntries follows build order, not list order.
    unit.LB1->item(3)->setCheckState(Qt::Checked);
    EXPECT_EQ(unit.tickedEntries(), (std::vector<bool>{false, true, false, false}));
    // The title shares the button's caption but shows no accelerator marker.
    LanguageFile language(1);
    // The title is taken from message 7006 at showing, so the language loaded just before applies.
    unit.show();
    EXPECT_EQ(unit.windowTitle(), QStringLiteral("All of inking unit x"));
    unit.hide();
    // Rebuilding starts with nothing ticked.
    unit.FillUnitList();
    // Rebuilding clears the tick set above.
    EXPECT_EQ(unit.tickedEntries(), (std::vector<bool>(4, false)));
    resetViewerState();
}

// --- drawing ----------------------------------------------------------------------------

// Counts pixels of one colour inside rect of image.
int countColor(const QImage& img, const QRect& rect, QRgb color) {
    // Bounds are inclusive, and only the low 24 bits are compared, so alpha is ignored.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            n += (img.pixel(x, y) & 0xFFFFFFu) == (color & 0xFFFFFFu);
        }
    }
    return n;
}

TEST_F(FieldSelectionTest, ListDrawsPlainAndPatternedSwatches) {
    Dialogs d;
    d.displays.FillFieldLists();
    d.displays.show();
    QListWidget* lb = d.displays.LB1;
    const QImage img = lb->viewport()->grab().toImage();
    // The grabbed image is in device pixels, so logical positions are scaled by the ratio.
    const qreal dpr = img.devicePixelRatio();
    // Item 1 is a solid cyan, item 3 a halftone of yellow (inks cycle cyan, magenta, yellow,
    // black).
    const auto swatchOf = [&](int row) {
        const QRect r = lb->visualItemRect(lb->item(row));
        // The swatch is taken as 12 by 10 logical pixels, 21 to the right of and 5 below the
        // item's corner.
        return QRect(int((r.left() + 21) * dpr), int((r.top() + 5) * dpr), int(12 * dpr),
                     int(10 * dpr));
    };
    const QRect solid = swatchOf(0);
    // The solid swatch must be cyan in every pixel.
    EXPECT_EQ(countColor(img, solid, qRgb(0, 255, 255)), solid.width() * solid.height());
    const QRect tint = swatchOf(2);
    const int yellow = countColor(img, tint, qRgb(255, 255, 0));
    const int white = countColor(img, tint, qRgb(255, 255, 255));
    // The halftone must be more than a quarter yellow and more than a quarter white, with no other
    // colour.
    EXPECT_GT(yellow, tint.width() * tint.height() / 4);
    EXPECT_GT(white, tint.width() * tint.height() / 4);
    EXPECT_EQ(yellow + white, tint.width() * tint.height());
    d.displays.hide();
}

}  // namespace

namespace {

// With the shipped language file, in each of its languages, every button shows its whole
// caption at the size the dialog opens with.
TEST_F(FieldSelectionTest, NoCaptionIsCutInAnyLanguage) {
    // A fresh dialog per language, and the table is freed after each, so every language starts
    // clean.
    for (int languageNr = 1; languageNr <= kLanguageCount; ++languageNr) {
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"),
                                     languageNr));
        Dialogs d;
        d.displays.FillFieldLists();
        d.displays.show();
        QApplication::processEvents();
        for (const QAbstractButton* b : d.displays.findChildren<QAbstractButton*>()) {
            // Hidden buttons, such as those of the absent strip 3, are skipped.
            if (b->isVisible()) {
                // A width at least the size hint's means the whole caption fits.
                EXPECT_GE(b->width(), b->sizeHint().width())
                    << b->text().toStdString() << " in language " << languageNr;
            }
        }
        d.displays.hide();
        FreeLanguageTable(true);
    }
}

}  // namespace
