// The main window in a folder of its own: settings file, language file and current folder
// are a temporary folder, so the tests never touch a real installation.
#include "app/main_window.h"
#include "app/dispatcher.h"
#include "app/window_list_dialog.h"
#include "settings/access_settings.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/modal_dialogs.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"

#include <memory>

namespace {

// These classes exist for their names alone. The dispatcher's closing and batch rules tell windows
// apart by class name, and Q_OBJECT gives each class a name of its own.
class TfrTrend : public QWidget {
    Q_OBJECT
};
class TfrStrip : public QWidget {
    Q_OBJECT
};

// A settings file with two installations, Machine=1 and NrJob=17 under Selected, SET=1, Windows=1
// and Unit=0. Tests patch single keys with replace and compare the whole file, which shows that a
// change wrote only its own key.
const QByteArray kIni =
    "[Machine]\nNAME1=Press 1\nPATH1=/data/press1\nNAME2=Press 2\nPATH2=/data/press2\n"
    "[Selected]\nMachine=1\nNrJob=17\n"
    "[Language]\nSET=1\n"
    "[Settings]\nWindows=1\nUnit=0\n";

// SetUp copies the language file into a temporary program folder and makes that folder current.
// TearDown drops the window first and then restores the earlier current folder.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetDispatcher();
        // OSTREL_SOURCE_DIR is pasted into the literal, so the language file is read from the
        // source tree.
        ASSERT_TRUE(QFile::copy(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"),
                                dir.filePath("OstrelViewer.lng")));
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(oldCurrent);
        resetDispatcher();
    }

    QString iniPath() const { return dir.settingsPath(); }
    void writeIni(const QByteArray& text) { dir.writeSettings(text); }
    QByteArray readIni() const { return dir.settingsBytes(); }

    // A shown main window whose first activation has already run (with no bodies).
    TfrMain& makeWindow() {
        // FormActivate is called before the window is shown. The fixed 1000 x 760 size gives the
        // MDI area room for the arrangement and tiling checks.
        window = std::make_unique<TfrMain>();
        window->FormActivate();
        window->resize(1000, 760);
        window->show();
        ProcessPendingMessages();
        return *window;
    }

    template <class W>
    QMdiSubWindow* addChild(const QString& title) {
        // A fixed 200 x 150 content size keeps unarranged windows narrower than the viewport,
        // which BatchesAreArrangedByTheStandingSetting relies on.
        auto* content = new W;
        content->setWindowTitle(title);
        content->resize(200, 150);
        return ShowAsChildWindow(content);
    }
    QList<QMdiSubWindow*> children() const {
        return window->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    }

    ProgramFolder dir;
    QString oldCurrent;
    std::unique_ptr<TfrMain> window;
};

}  // namespace

// The file selects SET=2, Windows=3 and Unit=1. The test checks the window title, that frMain
// points at this window, what viewerState read, the halftone pattern's 1024 x 480 size, and that
// the menu checks match the file.
TEST_F(MainWindowTest, CreationReadsSettingsAppliesLanguageAndBuildsThePattern) {
    writeIni(QByteArray(kIni)
                 .replace("SET=1", "SET=2")
                 .replace("Windows=1", "Windows=3")
                 .replace("Unit=0", "Unit=1"));
    TfrMain& w = makeWindow();
    EXPECT_EQ(w.windowTitle(), "Ostrel Job Viewer ver.1.0.0");
    EXPECT_EQ(frMain, &w);
    const ViewerState& state = viewerState();
    EXPECT_EQ(state.ExeName, QCoreApplication::applicationFilePath());
    EXPECT_EQ(state.MachineNames, (QStringList{"Press 1", "Press 2"}));
    EXPECT_EQ(state.HalftoneBitmap.size(), QSize(1024, 480));
    // German captions, and the check marks follow the file.
    EXPECT_EQ(w.File1->title(), "&Datei");
    EXPECT_EQ(w.st1->text(), "Maschine:");
    EXPECT_EQ(w.tb3->text(), "Bericht");
    EXPECT_TRUE(w.German2->isChecked());
    EXPECT_FALSE(w.Englis1->isChecked());
    EXPECT_TRUE(w.inch1->isChecked());
    EXPECT_FALSE(w.mm0->isChecked());
    EXPECT_TRUE(w.TileVer3->isChecked());
    EXPECT_FALSE(w.Cascade1->isChecked());
    // No job yet: the job commands are off, Open and the header texts are empty.
    for (QWidget* b : {static_cast<QWidget*>(w.tb1), static_cast<QWidget*>(w.tb5),
                       static_cast<QWidget*>(w.PrintBtn), static_cast<QWidget*>(w.setDisplay)}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    EXPECT_FALSE(w.Print1->isEnabled());
    EXPECT_TRUE(w.Oprn1->isEnabled());
    EXPECT_TRUE(w.SelJobBtn->isEnabled());
    EXPECT_FALSE(w.Close5->isVisible());
    // The first activation's job dialog had no job to open: the first installation's name
    // beside an empty job name.
    EXPECT_EQ(w.stMachine->text(), "Press 1");
    EXPECT_TRUE(w.stJob->text().isEmpty());
}

// Without a settings file, language 1 with English captions, mm and cascade stand.
TEST_F(MainWindowTest, WithoutSettingsFileTheDesignedCaptionsAndCascadeStand) {
    TfrMain& w = makeWindow();
    EXPECT_EQ(viewerState().LanguageNr, 1);
    EXPECT_TRUE(w.Englis1->isChecked());
    EXPECT_TRUE(w.mm0->isChecked());
    EXPECT_TRUE(w.Cascade1->isChecked());
    EXPECT_EQ(w.tb1->text(), "Trend");
    EXPECT_FALSE(QFile::exists(iniPath()));  // reading never creates the file
}

// Triggering German closes every child window, recaptions menus, buttons and labels, and leaves
// the job commands on. It also rewrites the file with only SET changed.
TEST_F(MainWindowTest, LanguageChangeClosesViewsRecaptionsAndWritesOnlyTheLanguage) {
    writeIni(kIni);
    TfrMain& w = makeWindow();
    EnableJobCommands(true);
    addChild<TfrTrend>("t1");
    addChild<TfrStrip>("s1");
    w.German2->trigger();
    ProcessPendingMessages();
    EXPECT_TRUE(children().isEmpty());
    EXPECT_EQ(viewerState().LanguageNr, 2);
    EXPECT_EQ(w.File1->title(), "&Datei");
    EXPECT_EQ(w.Oprn1->text(), QString::fromUtf8("Ö&ffnen"));
    EXPECT_EQ(w.tb2->text(), "Messstreifen");
    EXPECT_EQ(w.st2->text(), "Auftrag:");
    EXPECT_TRUE(w.German2->isChecked());
    EXPECT_FALSE(w.Englis1->isChecked());
    EXPECT_TRUE(w.tb1->isEnabled());  // the job stays open
    // The comparison is over the whole file byte by byte, so any other key that was written or
    // moved would fail it.
    EXPECT_EQ(readIni(), QByteArray(kIni).replace("SET=1", "SET=2"));

    // The French switch that follows rewrites SET again, to 4, and takes the check mark off
    // German.
    w.French4->trigger();
    EXPECT_EQ(w.File1->title(), "&Fichier");
    EXPECT_FALSE(w.German2->isChecked());
    EXPECT_EQ(readIni(), QByteArray(kIni).replace("SET=1", "SET=4"));
}

TEST_F(MainWindowTest, UnitAndArrangementChangesWriteTheirKeyAndMoveTheCheckMark) {
    struct Case {
        const char* item;
        QByteArray from, to;
        const char* unchecked;
    };
    for (const Case& c : {Case{"inch1", "Unit=0", "Unit=1", "mm0"},
                          Case{"TileHor2", "Windows=1", "Windows=2", "Cascade1"},
                          Case{"TileVer3", "Windows=1", "Windows=3", "Cascade1"},
                          Case{"Minim4", "Windows=1", "Windows=4", "Cascade1"}}) {
        SCOPED_TRACE(c.item);
        // Each case first writes the original file, so each comparison is against kIni with
        // exactly one key replaced. For example, TileHor2 turns Windows=1 into Windows=2.
        writeIni(kIni);
        dir.restart();
        TfrMain& w = makeWindow();
        auto* item = w.findChild<QAction*>(c.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(readIni(), QByteArray(kIni).replace(c.from, c.to));
        EXPECT_TRUE(item->isChecked());
        EXPECT_FALSE(w.findChild<QAction*>(c.unchecked)->isChecked());
    }
}

// Switching the unit closes the child windows and sets UnitLength. Switching back to mm resets
// UnitLength to 0 and clears the inch check.
TEST_F(MainWindowTest, UnitChangeClosesTheViewWindowsAndSetsTheUnit) {
    writeIni(kIni);
    TfrMain& w = makeWindow();
    addChild<TfrTrend>("t1");
    w.inch1->trigger();
    ProcessPendingMessages();
    EXPECT_EQ(viewerState().UnitLength, 1);
    EXPECT_TRUE(children().isEmpty());
    w.mm0->trigger();
    EXPECT_EQ(viewerState().UnitLength, 0);
    EXPECT_FALSE(w.inch1->isChecked());
}

TEST_F(MainWindowTest, ArrangementItemsLayOutTheOpenChildWindows) {
    TfrMain& w = makeWindow();
    for (const char* t : {"a", "b", "c"}) {
        addChild<TfrTrend>(t);
    }
    const QSize area = w.mdiArea()->viewport()->size();
    ASSERT_GT(area.width(), 300);

    // Horizontal tiling stacks the three windows at full width from the top, and their heights add
    // up to the viewport height.
    w.TileHor2->trigger();
    int y = 0;
    for (QMdiSubWindow* c : children()) {
        EXPECT_EQ(c->geometry().x(), 0);
        EXPECT_EQ(c->geometry().width(), area.width());
        EXPECT_EQ(c->geometry().y(), y);
        y += c->geometry().height();
    }
    EXPECT_EQ(y, area.height());

    // Vertical tiling lines the windows up at full height from the left, and their widths add up
    // to the viewport width.
    w.TileVer3->trigger();
    int x = 0;
    for (QMdiSubWindow* c : children()) {
        EXPECT_EQ(c->geometry().y(), 0);
        EXPECT_EQ(c->geometry().height(), area.height());
        EXPECT_EQ(c->geometry().x(), x);
        x += c->geometry().width();
    }
    EXPECT_EQ(x, area.width());

    w.Minim4->trigger();
    for (QMdiSubWindow* c : children()) {
        EXPECT_TRUE(c->isMinimized());
    }

    // Cascade restores the minimized windows and places each one lower and further right than the
    // one before, all at the first window's size.
    w.Cascade1->trigger();
    const QList<QMdiSubWindow*> list = children();
    for (int i = 1; i < list.size(); ++i) {
        EXPECT_FALSE(list[i]->isMinimized());
        EXPECT_GT(list[i]->geometry().x(), list[i - 1]->geometry().x());
        EXPECT_GT(list[i]->geometry().y(), list[i - 1]->geometry().y());
        EXPECT_EQ(list[i]->geometry().size(), list[0]->geometry().size());
    }
}

// WindowsSetting decides what follows a batch. Setting 0 leaves the windows at their own size, 2
// tiles them to the viewport's width, and 4 minimizes them.
TEST_F(MainWindowTest, BatchesAreArrangedByTheStandingSetting) {
    TfrMain& w = makeWindow();
    dispatcher().bodies.trendWindows = [&] {
        addChild<TfrTrend>("t1");
        addChild<TfrTrend>("t2");
    };
    viewerState().WindowsSetting = 0;  // no arrangement: windows keep their own size
    ExecuteCommand(kCmdTrend, 1);
    const int unarranged = children().front()->width();
    EXPECT_LT(unarranged, w.mdiArea()->viewport()->width());

    viewerState().WindowsSetting = 2;
    // The second batch replaces the trend windows from the first, so only this run's t1 and t2
    // remain.
    ExecuteCommand(kCmdTrend, 1);
    ASSERT_EQ(children().size(), 2);
    for (QMdiSubWindow* c : children()) {
        EXPECT_EQ(c->width(), w.mdiArea()->viewport()->width());
    }

    viewerState().WindowsSetting = 4;
    ExecuteCommand(kCmdTrend, 1);
    for (QMdiSubWindow* c : children()) {
        EXPECT_TRUE(c->isMinimized());
    }
}

// ArrangeChildren(5) closes every child window and turns the job commands off, while Open stays
// enabled.
TEST_F(MainWindowTest, CloseAllThroughSettingFiveTurnsTheJobCommandsOff) {
    TfrMain& w = makeWindow();
    EnableJobCommands(true);
    addChild<TfrTrend>("t1");
    addChild<TfrStrip>("s1");
    w.ArrangeChildren(5);
    ProcessPendingMessages();
    EXPECT_TRUE(children().isEmpty());
    EXPECT_FALSE(w.tb1->isEnabled());
    EXPECT_FALSE(w.Export1->isEnabled());
    EXPECT_TRUE(w.Oprn1->isEnabled());
}

// With commands enabled, tb5 follows hasHalftoneFields while tb4, Display1 and setDisplay turn on
// either way. Disabling turns tb5 and PrintBtn off in both cases.
TEST_F(MainWindowTest, EnableJobCommandsLetsTb5FollowTheHalftoneFields) {
    TfrMain& w = makeWindow();
    for (bool halftones : {false, true}) {
        dispatcher().bodies.hasHalftoneFields = [halftones] { return halftones; };
        EnableJobCommands(true);
        EXPECT_TRUE(w.tb4->isEnabled());
        EXPECT_TRUE(w.Display1->isEnabled());
        EXPECT_TRUE(w.setDisplay->isEnabled());
        EXPECT_EQ(w.tb5->isEnabled(), halftones);
        EnableJobCommands(false);
        EXPECT_FALSE(w.tb5->isEnabled());
        EXPECT_FALSE(w.PrintBtn->isEnabled());
    }
}

// tb1 is disabled while its body runs and enabled again after the body throws. The exception's
// text is shown as the message, and a throw from the alarm body through tb4 is reported the same
// way.
TEST_F(MainWindowTest, FailingHandlerIsReportedAndTheButtonComesBack) {
    TfrMain& w = makeWindow();
    EnableJobCommands(true);
    bool disabledWhileRunning = false;
    dispatcher().bodies.trendWindows = [&] {
        disabledWhileRunning = !w.tb1->isEnabled();
        throw std::runtime_error("Table A12.DB is damaged at record 3");
    };
    w.tb1->click();
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(w.tb1->isEnabled());
    EXPECT_EQ(takeShownTexts(), QStringList{"Table A12.DB is damaged at record 3"});

    dispatcher().bodies.alarmWindow = [](unsigned) { throw std::runtime_error("no alarm"); };
    w.tb4->click();  // through the same guard, the program goes on
    EXPECT_EQ(takeShownTexts(), QStringList{"no alarm"});
}

TEST_F(MainWindowTest, RefusedSettingsWriteIsReportedAndTheMenuStillShowsTheChoice) {
    writeIni(kIni);
    TfrMain& w = makeWindow();
    // Moving the folder to a path that does not exist makes the next settings write fail. That
    // failure is shown once, starting with "Unable to write to", while the menus and captions
    // still take the new choice.
    dir.moveTo(dir.filePath("missing/folder"));
    w.inch1->trigger();
    QStringList errors = takeShownTexts();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith("Unable to write to")) << errors.front().toStdString();
    EXPECT_TRUE(w.inch1->isChecked());
    EXPECT_FALSE(w.mm0->isChecked());

    w.German2->trigger();
    ASSERT_EQ(takeShownTexts().size(), 1);
    EXPECT_TRUE(w.German2->isChecked());
    EXPECT_FALSE(w.Englis1->isChecked());
    EXPECT_EQ(w.File1->title(), "&Datei");
    EXPECT_EQ(readIni(), kIni);  // the file as it was
}

// The header shows the installation name at index CurrentMachine, so 1 gives "Press 2". It also
// shows the job name, and the status bar's hint gives that installation's path.
TEST_F(MainWindowTest, OpenJobRefreshesTheHeaderWhetherOrNotAJobOpened) {
    writeIni(kIni);
    TfrMain& w = makeWindow();
    dispatcher().bodies.jobDialog = [] {
        viewerState().CurrentMachine = 1;
        viewerState().JobName = "Catalogue 42";
        return true;
    };
    w.Oprn1->trigger();
    EXPECT_EQ(w.stMachine->text(), "Press 2");
    EXPECT_EQ(w.stJob->text(), "Catalogue 42");
    EXPECT_EQ(w.staPanel0->text(), "Press 2");
    EXPECT_EQ(w.staPanel1->text(), "Catalogue 42");
    EXPECT_EQ(w.staBar->toolTip(), "/data/press2");
    EXPECT_TRUE(w.tb1->isEnabled());

    // Cancelled, and an installation index the lists do not hold: empty header, no crash.
    dispatcher().bodies.jobDialog = [] {
        // Index 9 is past the two installations, so the machine name and the path hint come out
        // empty.
        viewerState().CurrentMachine = 9;
        viewerState().JobName.clear();
        return false;
    };
    w.SelJobBtn->click();
    EXPECT_TRUE(w.stMachine->text().isEmpty());
    EXPECT_TRUE(w.staBar->toolTip().isEmpty());
}

// Without a settings file, the first activation opens the installation list, and it opens the job
// dialog only if the list wrote a file. With a file present it goes straight to the job dialog. A
// second FormActivate adds no calls.
TEST_F(MainWindowTest, FirstActivationOpensTheInstallationListWithoutSettingsThenTheJob) {
    struct Case {
        const char* name;
        bool iniBefore;
        bool listSaves;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"no_settings_saved", false, true, {"installations", "job"}},
                          Case{"no_settings_left", false, false, {"installations"}},
                          Case{"settings_present", true, false, {"job"}}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(iniPath());
        if (c.iniBefore) {
            writeIni(kIni);
        }
        std::vector<std::string> calls;
        // The dispatcher is reset and the bodies are installed only after construction, so only
        // the FormActivate calls can record anything.
        resetDispatcher();
        window = std::make_unique<TfrMain>();
        dispatcher().bodies.installationList = [&] {
            calls.push_back("installations");
            if (c.listSaves) {
                writeIni(kIni);
            }
        };
        dispatcher().bodies.jobDialog = [&] {
            calls.push_back("job");
            return false;
        };
        window->FormActivate();
        window->FormActivate();  // once per run
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(MainWindowTest, WindowMenuListsTheChildWindowsAndActivatesTheChosenOne) {
    TfrMain& w = makeWindow();
    QMdiSubWindow* first = addChild<TfrTrend>("Strip 1 Field 2");
    addChild<TfrStrip>("Strip 1");
    // aboutToShow is emitted directly, letting the menu rebuild its entries as it would before
    // opening. Entries with an empty object name are the generated window entries, numbered with
    // an ampersand accelerator.
    emit w.Window1->aboutToShow();
    QAction* entry = nullptr;
    QStringList captions;
    for (QAction* a : w.Window1->actions()) {
        if (!a->isSeparator() && a->isVisible() && a->objectName().isEmpty()) {
            captions << a->text();
            if (a->text().contains("Field 2")) {
                entry = a;
            }
        }
    }
    EXPECT_EQ(captions, (QStringList{"&1 Strip 1 Field 2", "&2 Strip 1"}));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(w.mdiArea()->activeSubWindow(), first);
}

// Past nine windows the menu lists the first nine and the rest are found through the list.
TEST_F(MainWindowTest, WindowMenuListsNineAndTheWindowListFindsTheRest) {
    TfrMain& w = makeWindow();
    for (int k = 1; k <= 12; ++k) {
        addChild<TfrTrend>(QStringLiteral("Strip 1 Field %1").arg(k));
    }
    emit w.Window1->aboutToShow();
    QStringList captions;
    QAction* more = nullptr;
    for (QAction* a : w.Window1->actions()) {
        if (!a->isSeparator() && a->isVisible() && a->objectName().isEmpty()) {
            captions << a->text();
            more = a;
        }
    }
    // Nine window entries plus "More &windows..." make ten, and that last entry is left in more.
    ASSERT_EQ(captions.size(), 10);
    EXPECT_EQ(captions[0], "&1 Strip 1 Field 1");
    EXPECT_EQ(captions[8], "&9 Strip 1 Field 9");
    EXPECT_EQ(captions[9], "More &windows...");

    bool listed = false;
    // onNextModal hands the next modal dialog to the callback. The filter "field 11" picks "Strip
    // 1 Field 11" despite the different case, and activateChosen activates it.
    const auto ran = onNextModal([&](QWidget* dialog) {
        auto* list = qobject_cast<WindowListDialog*>(dialog);
        ASSERT_NE(list, nullptr);
        listed = list->lbWindows->count() == 12;
        list->edFilter->setText("field 11");
        list->activateChosen();
    });
    more->trigger();
    // *ran confirms that the callback ran, so the expectations made inside it were actually
    // checked.
    EXPECT_TRUE(*ran);
    EXPECT_TRUE(listed);
    EXPECT_EQ(childWindowTitle(w.mdiArea()->activeSubWindow()), "Strip 1 Field 11");
}

#include "main_window_test.moc"

// Qt's standard texts and key names follow the selected language, as do the tooltips of the header
// buttons.
TEST_F(MainWindowTest, QtsOwnTextsAndTheHeaderHintsFollowTheLanguage) {
    // Cancel of the standard dialogs, and a key name as a shortcut shows it.
    auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    auto keyName = [] { return QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText); };
    writeIni(QByteArray(kIni).replace("SET=1", "SET=2"));
    TfrMain& w = makeWindow();
    // The streamed text says where to look when Qt's own translation files are missing, since
    // every check of Qt texts here depends on them.
    EXPECT_EQ(cancel(), "Abbrechen") << "Qt's translations (qt6-translations-l10n) not installed?";
    EXPECT_EQ(keyName(), "Entf");
    EXPECT_EQ(w.PrintBtn->toolTip(), "Aktives Fenster drucken");
    EXPECT_EQ(w.SelJobBtn->toolTip(), QString::fromUtf8("Auftrag öffnen"));

    struct Case {
        QAction* item;
        const char* cancel;
        const char* printHint;
    } cases[] = {
        {w.French4, "Annuler", "Imprimer la fenêtre active"},
        {w.Italian5, "Annulla", "Stampa la finestra attiva"},
        {w.Spanish3, "Cancelar", "Imprimir la ventana activa"},
        {w.Englis1, "Cancel", "Print the active window"},
    };
    // Each switch loads that language's Qt texts as well, and switching back to English restores
    // "Cancel" and the key name "Del".
    for (const Case& c : cases) {
        c.item->trigger();
        EXPECT_EQ(cancel(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(w.PrintBtn->toolTip(), QString::fromUtf8(c.printHint));
    }
    EXPECT_EQ(keyName(), "Del");
}
