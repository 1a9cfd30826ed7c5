/*
 * Builds the program's main window and turns its menu items, header buttons and toolbar buttons
 * into commands, most of them through ExecuteCommand and a few through the print and export bodies
 * of the dispatcher. The constructor builds the header, the toolbar, the frame of child windows,
 * the status bar and the menu. It then reads the settings and the language into the shared viewer
 * state and sets the check marks from that state. The first show or activation posts FormActivate
 * once, which opens the installation and job dialogs. Handlers change the viewer state, write it
 * to the settings file and refresh the header and check marks from it. The Window menu rebuilds
 * its list of child windows each time it opens.
 */
#include "app/main_window.h"

#include "app/arrange.h"
#include "app/artwork.h"
#include "app/dispatcher.h"
#include "app/overview_window.h"
#include "app/splash_window.h"
#include "app/window_list_dialog.h"
#include "charts/swatch.h"
#include "jobdata/guard.h"
#include "settings/access_settings.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// Set by the constructor and cleared by the destructor only while it still points to that window.
TfrMain* frMain = nullptr;

namespace {

constexpr int kHeaderHeight = 74;
constexpr qsizetype kWindowMenuEntries = 9;
constexpr int kMoreWindowsText = 9520;
constexpr int kPictureButton = 68;
constexpr int kPanel2Width = 276;
constexpr QSize kToolButtonSize(180, 25);
constexpr QSize kDesignedSize(628, 477);

// The number an item stands for is the last character of its component name.
int lastDigit(const QString& name, int fallback) {
    // Only the final character counts, so "Spanish3" gives 3, "inch1" gives 1 and "Cascade1" gives
    // 1; a name ending in a non-digit yields the fallback.
    if (!name.isEmpty() && name.back().isDigit()) {
        return name.back().digitValue();
    }
    return fallback;
}

QAction* makeAction(QObject* owner, QMenu* menu, const char* name, const QString& caption,
                    int tag) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    // A tag of 0 leaves the item untagged; the two unit items are built that way.
    if (tag != 0) {
        setTag(action, tag);
    }
    menu->addAction(action);
    return action;
}

QMenu* makeMenu(QWidget* parent, const char* name, const QString& caption, int tag) {
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QLatin1String(name));
    if (tag != 0) {
        setTag(menu, tag);
    }
    return menu;
}

QLabel* boldLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

TfrMain::TfrMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frMain"));
    frMain = this;
    resize(kDesignedSize);
    setMinimumSize(560, 400);

    // One column holds the header, the toolbar and the frame, and only the frame takes the extra
    // height (stretch 1).
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // buildHeader creates Panel1, so it must run before Panel1 is added to the column; the same
    // holds for buildToolBar and ToolBar1.
    buildHeader(central);
    column->addWidget(Panel1);
    buildToolBar();
    column->addWidget(ToolBar1);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("frame"));
    m_mdi->setBackground(QColor(192, 192, 192));  // silver
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_mdi, 1);
    setCentralWidget(central);
    buildStatusBar();
    buildMenu();
    // Hands the frame to the dispatcher, so commands run through ExecuteCommand can place their
    // child windows in it.
    dispatcher().frame = m_mdi;

    // Creation steps.
    setWindowTitle(QLatin1String(kMainCaption) + QLatin1String(kVersionText));
    stMachine->clear();
    stJob->clear();
    ViewerState& state = viewerState();
    state.ExeName = QCoreApplication::applicationFilePath();
    // Emptied so that the settings read fills both lists from nothing, keeping names and paths
    // index-aligned.
    state.MachineNames.clear();
    state.MachinePaths.clear();
    // Each step has its own guard, so a failing settings read does not skip loading the language.
    // The lambda reads LanguageNr only when called, after the settings read has filled it.
    guarded(this, [] { AccessSettings(kReadSettings); });
    guarded(this, [&] { LoadLanguageFile(languageFilePath(), state.LanguageNr); });
    LoadQtTranslations(state.LanguageNr);
    // Applied only after the table is loaded, so the widgets built above get their texts in the
    // chosen language.
    ApplyLanguage(this);
    CheckLanguageItem(true);
    CheckUnitItem(true);
    // Only one arrangement item is checked; any setting not matched here, the cascade one
    // included, checks Cascade1.
    switch (state.WindowsSetting) {
        case kTileHorizontally:
            TileHor2->setChecked(true);
            break;
        case kTileVertically:
            TileVer3->setChecked(true);
            break;
        case kMinimizeAll:
            Minim4->setChecked(true);
            break;
        default:
            Cascade1->setChecked(true);
            break;
    }
    // Built once and kept in the viewer state, so a second window does not rebuild an existing
    // bitmap.
    if (state.HalftoneBitmap.isNull()) {
        state.HalftoneBitmap = buildHalftoneBitmap();
    }
}

TfrMain::~TfrMain() {
    ViewerState& state = viewerState();
    state.MachineNames.clear();
    state.MachinePaths.clear();
    // The language table and the machine lists live in the shared viewer state, so they are
    // released here rather than left for the next window.
    FreeLanguageTable(false);
    if (frMain == this) {
        frMain = nullptr;
    }
}

void TfrMain::buildHeader(QWidget* host) {
    Panel1 = new QFrame(host);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);

    auto pictureButton = [this](const char* name, const QIcon& face, QSize size) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QLatin1String(name));
        b->setIcon(face);
        // The icon is 12 pixels smaller than its button each way: a 68 by 68 button gets a 56 by
        // 56 icon.
        b->setIconSize(size - QSize(12, 12));
        b->setFixedSize(size);
        b->setAutoRaise(true);  // highlights under the mouse
        return b;
    };
    SelJobBtn = pictureButton("SelJobBtn", openJobFace(), QSize(kPictureButton, kPictureButton));
    PrintBtn = pictureButton("PrintBtn", printFace(), QSize(kPictureButton, kPictureButton));
    setDisplay = pictureButton("setDisplay", displaysFace(), QSize(36, 23));
    // The 36 by 23 button would get only a 24 by 11 icon from the lambda, so its icon size is set
    // again afterwards.
    setDisplay->setIconSize(QSize(30, 19));
    SelJobBtn->setToolTip(QStringLiteral("Open a job"));
    PrintBtn->setToolTip(QStringLiteral("Print the active window"));
    setDisplay->setToolTip(QStringLiteral("Choose the fields to show"));
    setTag(SelJobBtn, 9510);
    setTag(PrintBtn, 9511);
    setTag(setDisplay, 9512);
    // Print and field choice need an open job; EnableJobCommands switches them on.
    PrintBtn->setEnabled(false);
    setDisplay->setEnabled(false);
    row->addWidget(SelJobBtn);
    row->addWidget(PrintBtn);
    row->addSpacing(6);

    auto* names = new QGridLayout();
    names->setHorizontalSpacing(8);
    names->setVerticalSpacing(6);
    st1 = boldLabel(QStringLiteral("Machine:"), "st1", Panel1);
    st2 = boldLabel(QStringLiteral("Job:"), "st2", Panel1);
    setTag(st1, 100);
    setTag(st2, 101);
    stMachine = boldLabel(QStringLiteral("??"), "stMachine", Panel1);
    stJob = boldLabel(QStringLiteral("??"), "stJob", Panel1);
    // Selectable, so the installation and job names can be copied from the header.
    stMachine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stJob->setTextInteractionFlags(Qt::TextSelectableByMouse);
    names->addWidget(st1, 0, 0);
    names->addWidget(stMachine, 0, 1);
    names->addWidget(st2, 1, 0);
    names->addWidget(stJob, 1, 1);
    // Only the value column stretches, so long machine or job names take the room and the captions
    // stay narrow.
    names->setColumnStretch(1, 1);
    auto* namesColumn = new QVBoxLayout();
    namesColumn->addStretch(1);
    namesColumn->addLayout(names);
    namesColumn->addStretch(1);
    auto* displayColumn = new QVBoxLayout();
    displayColumn->addStretch(1);
    displayColumn->addWidget(setDisplay);
    displayColumn->addStretch(1);
    row->addLayout(displayColumn);
    row->addSpacing(4);
    // Left to right, the row holds the two picture buttons, the display button, the name grid,
    // which takes all spare width, and the picture panel.
    row->addLayout(namesColumn, 1);

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The pictures need 110 + 8 + 141 = 259 pixels, so the fixed 276 leaves 17 pixels of stretch
    // to the left of the logo.
    Panel2->setFixedWidth(kPanel2Width);
    auto* pictures = new QHBoxLayout(Panel2);
    pictures->setContentsMargins(0, 0, 0, 0);
    pictures->setSpacing(8);
    Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(110, 35);
    Image1->setPixmap(headerLogo());
    Image3 = new QLabel(Panel2);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setFixedSize(141, 71);
    Image3->setScaledContents(true);
    // Lets the header strip's transparent parts show the sunken panel behind it.
    Image3->setAttribute(Qt::WA_TranslucentBackground);
    Image3->setPixmap(headerStrip());
    pictures->addStretch(1);
    pictures->addWidget(Image1, 0, Qt::AlignVCenter);
    pictures->addWidget(Image3, 0, Qt::AlignVCenter);
    row->addWidget(Panel2);

    // The header buttons and the matching Job menu items call the same handlers.
    connectGuarded(SelJobBtn, &QToolButton::clicked, this, [this] { Oprn1Click(); });
    connectGuarded(PrintBtn, &QToolButton::clicked, this, [this] { Print1Click(); });
    connectGuarded(setDisplay, &QToolButton::clicked, this, [this] { setDisplayClick(); });
}

void TfrMain::buildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    // Every toolbar button starts disabled; EnableJobCommands switches the job buttons on once a
    // job is open.
    auto button = [this](const char* name, int tag, const QString& caption, const QIcon& glyph) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        setTag(b, tag);
        b->setText(caption);
        b->setIcon(glyph);
        b->setIconSize(QSize(18, 18));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(false);  // framed, so the five buttons read as a row of equal keys
        // At least the designed size; a longer caption in another language widens it.
        b->setMinimumSize(kToolButtonSize);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        b->setEnabled(false);
        ToolBar1->addWidget(b);
        return b;
    };
    tb1 = button("tb1", 1010, QStringLiteral("Trend"), trendGlyph());
    tb2 = button("tb2", 1011, QStringLiteral("Strip"), stripGlyph());
    tb3 = button("tb3", 1012, QStringLiteral("Report"), reportGlyph());
    tb4 = button("tb4", 1013, QStringLiteral("Density Alarm Trend"), densityAlarmGlyph());
    tb5 = button("tb5", 1014, QStringLiteral("Dot Area Alarm Trend"), dotAreaAlarmGlyph());
    // tb1 and tb2 guard themselves (they re-enable their button also on failure).
    connect(tb1, &QToolButton::clicked, this, [this] { tb1xClick(); });
    connect(tb2, &QToolButton::clicked, this, [this] { tb2xClick(); });
    connectGuarded(tb3, &QToolButton::clicked, this, [this] { tb3xClick(); });
    connectGuarded(tb4, &QToolButton::clicked, this, [this] { tb4xClick(); });
    connectGuarded(tb5, &QToolButton::clicked, this, [this] { tb5xClick(); });
    // The overview belongs to an installation, not to the open job: always available.
    tbOverview = button("tbOverview", 9601, QStringLiteral("Job overview"),
                        style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The lambda disabled it like the others, so it is switched on again here.
    tbOverview->setEnabled(true);
    connectGuarded(tbOverview, &QToolButton::clicked, this, [this] { showOverviewWindow(this); });
}

void TfrMain::buildStatusBar() {
    staBar = new QStatusBar(this);
    staBar->setObjectName(QStringLiteral("staBar"));
    staPanel0 = new QLabel(staBar);
    staPanel0->setObjectName(QStringLiteral("staPanel0"));
    staPanel0->setMinimumWidth(100);
    staPanel1 = new QLabel(staBar);
    staPanel1->setObjectName(QStringLiteral("staPanel1"));
    staPanel1->setMinimumWidth(50);
    // Panel 0 shows the machine and panel 1 the job; refreshJobHeader fills both.
    staBar->addWidget(staPanel0);
    staBar->addWidget(staPanel1);
    setStatusBar(staBar);
}

void TfrMain::buildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    File1 = makeMenu(MainMenu1, "File1", QStringLiteral("&File"), 20);
    FileExitItem = makeAction(this, File1, "FileExitItem", QStringLiteral("E&xit"), 21);
    FileExitItem->setShortcut(QKeySequence::Quit);
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));

    Job = makeMenu(MainMenu1, "Job", QStringLiteral("&Job"), 22);
    Oprn1 = makeAction(this, Job, "Oprn1", QStringLiteral("&Open"), 23);
    Oprn1->setShortcut(QKeySequence::Open);
    Print1 = makeAction(this, Job, "Print1", QStringLiteral("&Print"), 24);
    Print1->setShortcut(QKeySequence::Print);
    Export1 = makeAction(this, Job, "Export1", QStringLiteral("&Export"), 25);
    Display1 = makeAction(this, Job, "Display1", QStringLiteral("&Displays"), 26);
    JobOverview1 = makeAction(this, Job, "JobOverview1", QStringLiteral("Job o&verview"), 9600);
    Print1->setEnabled(false);
    Export1->setEnabled(false);
    Display1->setEnabled(false);

    Option = makeMenu(MainMenu1, "Option", QStringLiteral("&Options"), 27);
    Ostrelinstallations =
        makeAction(this, Option, "Ostrelinstallations", QStringLiteral("&Ostrel Installation"), 28);
    // The unit and language submenus are added to Options right after their creation, so they
    // appear after the installation item.
    Unitlength = makeMenu(Option, "Unitlength", QStringLiteral("Unit length"), 52);
    Option->addMenu(Unitlength);
    mm0 = makeAction(this, Unitlength, "mm0", QStringLiteral("mm"), 0);
    inch1 = makeAction(this, Unitlength, "inch1", QStringLiteral("inch"), 0);
    // The index in this array is the UnitLength value: 0 is mm0 and 1 is inch1.
    m_unitItems = {mm0, inch1};
    Settings = makeMenu(Option, "Settings", QStringLiteral("&Settings"), 29);
    Option->addMenu(Settings);
    // Menu order is LanguageNr 1..5; the Tags follow the alphabetical English names.
    Englis1 = makeAction(this, Settings, "Englis1", QStringLiteral("Englis"), 30);
    German2 = makeAction(this, Settings, "German2", QStringLiteral("German"), 32);
    Spanish3 = makeAction(this, Settings, "Spanish3", QStringLiteral("Spanish"), 34);
    French4 = makeAction(this, Settings, "French4", QStringLiteral("French"), 31);
    Italian5 = makeAction(this, Settings, "Italian5", QStringLiteral("Italian"), 33);
    // The index in this array is LanguageNr - 1, so LanguageNr 4 checks French4.
    m_languageItems = {Englis1, German2, Spanish3, French4, Italian5};

    Window1 = makeMenu(MainMenu1, "Window1", QStringLiteral("&Window"), 37);
    Cascade1 = makeAction(this, Window1, "Cascade1", QStringLiteral("&Cascade"), 38);
    TileHor2 = makeAction(this, Window1, "TileHor2", QStringLiteral("Tile &Horizontally"), 39);
    TileVer3 = makeAction(this, Window1, "TileVer3", QStringLiteral("Tile &Vertically"), 40);
    Minim4 = makeAction(this, Window1, "Minim4", QStringLiteral("&Minimize All"), 41);
    Close5 = makeAction(this, Window1, "Close5", QStringLiteral("C&lose All"), 42);
    // Close All is kept out of sight, but its handler is still connected; ArrangeChildren with
    // kCloseAll reaches the same steps.
    Close5->setEnabled(false);
    Close5->setVisible(false);
    // Everything after this separator is the list of child windows, rebuilt by fillWindowList.
    m_windowListSeparator = Window1->addSeparator();
    m_windowListSeparator->setVisible(false);
    // Rebuilt on every opening, so the list matches the windows open at that moment.
    connect(Window1, &QMenu::aboutToShow, this, &TfrMain::fillWindowList);

    N2 = makeMenu(MainMenu1, "N2", QStringLiteral("?"), 35);
    Info1 = makeAction(this, N2, "Info1", QStringLiteral("Info"), 36);

    for (QMenu* menu : {File1, Job, Option, Window1, N2}) {
        MainMenu1->addMenu(menu);
    }
    // The unit, language and arrangement items show their state as check marks; Close All and the
    // commands do not.
    for (QAction* item : {mm0, inch1, Englis1, German2, Spanish3, French4, Italian5, Cascade1,
                          TileHor2, TileVer3, Minim4}) {
        item->setCheckable(true);
    }

    connectGuarded(FileExitItem, &QAction::triggered, this, [this] { FileExit1Execute(); });
    connectGuarded(Oprn1, &QAction::triggered, this, [this] { Oprn1Click(); });
    connectGuarded(Print1, &QAction::triggered, this, [this] { Print1Click(); });
    connectGuarded(Export1, &QAction::triggered, this, [this] { Export1Click(); });
    connectGuarded(Display1, &QAction::triggered, this, [this] { setDisplayClick(); });
    connectGuarded(JobOverview1, &QAction::triggered, this, [this] { showOverviewWindow(this); });
    connectGuarded(Ostrelinstallations, &QAction::triggered, this,
                   [this] { OstrelinstallationsClick(); });
    for (QAction* item : m_unitItems) {
        // Each item passes itself, so one handler serves the whole group and reads the chosen
        // value from the item's name.
        connectGuarded(item, &QAction::triggered, this, [this, item] { mm0Click(item); });
    }
    for (QAction* item : m_languageItems) {
        connectGuarded(item, &QAction::triggered, this, [this, item] { Englis1Click(item); });
    }
    for (QAction* item : {Cascade1, TileHor2, TileVer3, Minim4}) {
        connectGuarded(item, &QAction::triggered, this, [this, item] { arrangementClick(item); });
    }
    connectGuarded(Close5, &QAction::triggered, this, [this] { WindowClose1Execute(); });
    connectGuarded(Info1, &QAction::triggered, this, [this] { InfoExecute(); });
}

void TfrMain::fillWindowList() {
    const QList<QAction*> items = Window1->actions();
    // The entries of the previous opening follow the separator; they are removed and deleted
    // later, once control is back in the event loop.
    const qsizetype first = items.indexOf(m_windowListSeparator) + 1;
    for (qsizetype i = first; i < items.size(); ++i) {
        Window1->removeAction(items[i]);
        items[i]->deleteLater();
    }
    const QList<QMdiSubWindow*> windows = listedChildWindows(m_mdi);
    // Nine entries with their digit as the accelerator; beyond them a menu becomes a wall of
    // columns, so the rest are reached through the window list.
    const qsizetype listed = std::min<qsizetype>(windows.size(), kWindowMenuEntries);
    for (qsizetype i = 0; i < listed; ++i) {
        QMdiSubWindow* w = windows[i];
        QAction* item =
            Window1->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(childWindowTitle(w)));
        item->setCheckable(true);
        item->setChecked(w == m_mdi->activeSubWindow());
        // The window may close while the menu is still open; the guarded pointer then becomes null
        // and the item does nothing.
        QPointer<QMdiSubWindow> target(w);
        connect(item, &QAction::triggered, this, [this, target] {
            if (target) {
                activateChildWindow(m_mdi, target);
            }
        });
    }
    if (windows.size() > listed) {
        QString caption = QStringLiteral("More &windows...");
        LanguageText(kMoreWindowsText, caption);
        QAction* more = Window1->addAction(caption);
        connectGuarded(more, &QAction::triggered, this, [this] { showWindowList(); });
    }
    // Without child windows, the separator is hidden as well, leaving no empty section at the
    // menu's end.
    m_windowListSeparator->setVisible(!windows.isEmpty());
}

void TfrMain::showWindowList() {
    // The dialog is modal and lives only as long as this call.
    WindowListDialog list(m_mdi, this);
    list.exec();
}

bool TfrMain::event(QEvent* event) {
    // Activation normally follows the first show; without a window manager it may never
    // come, so the first show counts as well.
    const bool activation =
        event->type() == QEvent::WindowActivate || event->type() == QEvent::Show;
    // Show and WindowActivate both arrive on start, and m_firstActivationQueued keeps the second
    // one from posting FormActivate again.
    if (activation && !m_firstActivationDone && !m_firstActivationQueued) {
        // Posted, so that the dialogs it opens do not run inside the activation itself.
        m_firstActivationQueued = true;
        QTimer::singleShot(0, this, [this] { guarded(this, [this] { FormActivate(); }); });
    }
    return QMainWindow::event(event);
}

void TfrMain::closeEvent(QCloseEvent* event) {
    // The base class decides whether the close is accepted, so quitting is only tested after it.
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        // Ends the program also while the start-up splash is still up.
        QCoreApplication::quit();
    }
}

void TfrMain::CheckLanguageItem(bool checked) {
    const int nr = viewerState().LanguageNr;
    // Values outside 1..5 touch no item, so an out-of-range LanguageNr from the settings file
    // leaves all language items unchecked.
    if (nr >= 1 && nr <= static_cast<int>(m_languageItems.size())) {
        m_languageItems[static_cast<size_t>(nr - 1)]->setChecked(checked);
    }
}

void TfrMain::CheckUnitItem(bool checked) {
    const int unit = viewerState().UnitLength;
    // UnitLength 0 selects mm0 and 1 selects inch1; any other value leaves both unchanged.
    if (unit >= 0 && unit < static_cast<int>(m_unitItems.size())) {
        m_unitItems[static_cast<size_t>(unit)]->setChecked(checked);
    }
}

void TfrMain::ClearWindowChecks(bool checked) {
    for (QAction* item : {Cascade1, TileHor2, TileVer3, Minim4}) {
        item->setChecked(checked);
    }
}

void TfrMain::ArrangeChildren(int setting) {
    // Close All is not an arrangement, so it takes the same path as its menu item.
    if (setting == kCloseAll) {
        WindowClose1Execute();
    } else {
        arrangeSubWindows(m_mdi, setting);
    }
}

void TfrMain::EnableJobCommands(bool on) {
    // tb5 and tbOverview are left out of this list: the overview stays on, and tb5 has its own
    // rule below.
    for (QWidget* w : {static_cast<QWidget*>(tb1), static_cast<QWidget*>(tb2),
                       static_cast<QWidget*>(tb3), static_cast<QWidget*>(tb4),
                       static_cast<QWidget*>(PrintBtn), static_cast<QWidget*>(setDisplay)}) {
        w->setEnabled(on);
    }
    Print1->setEnabled(on);
    Export1->setEnabled(on);
    Display1->setEnabled(on);
    const auto& halftones = dispatcher().bodies.hasHalftoneFields;
    // The dot-area alarm button needs an open job and a set hasHalftoneFields body that returns
    // true; when the body is empty, the button stays off.
    tb5->setEnabled(on && halftones && halftones());
}

void TfrMain::refreshJobHeader() {
    const ViewerState& state = viewerState();
    // value() gives an empty text when CurrentMachine does not index the lists.
    const QString machine = state.MachineNames.value(state.CurrentMachine);
    const QString path = state.MachinePaths.value(state.CurrentMachine);
    staPanel0->setText(machine);
    // The path of the installation is shown as the status bar's tooltip, next to its name.
    staBar->setToolTip(path);
    staPanel1->setText(state.JobName);
    stMachine->setText(machine);
    stJob->setText(state.JobName);
}

void TfrMain::FormActivate() {
    // Runs once; skipFirstActivation sets the same flag to leave it out entirely.
    if (m_firstActivationDone) {
        return;
    }
    m_firstActivationDone = true;
    // Looks where the settings file is actually read and written, not in the current folder.
    if (!QFile::exists(settingsFilePath())) {
        OstrelinstallationsClick();
    }
    // Tested again after the installation dialog: if the user closed it without saving, no
    // settings file exists yet and the job dialog is not opened.
    if (QFile::exists(settingsFilePath())) {
        Oprn1Click();
    }
}

void TfrMain::Oprn1Click() {
    // The header follows the viewer state whether a job was opened or the dialog cancelled.
    struct Refresh {
        TfrMain* w;
        // The refresh runs in a destructor, so it also happens when ExecuteCommand throws.
        ~Refresh() { w->refreshJobHeader(); }
    } refresh{this};
    ExecuteCommand(kCmdJob, 1);
}

void TfrMain::Print1Click() {
    // Each body may be unset, in which case the command does nothing.
    if (const auto& print = dispatcher().bodies.printActiveWindow) {
        print();
    }
}

void TfrMain::Export1Click() {
    if (const auto& exportText = dispatcher().bodies.exportJobText) {
        exportText();
    }
}

void TfrMain::setDisplayClick() {
    ExecuteCommand(kCmdDisplays, 1);
}
void TfrMain::OstrelinstallationsClick() {
    ExecuteCommand(kCmdInstallations, 1);
}

void TfrMain::tb1xClick() {
    // Disabled while the command runs, so another click cannot start it a second time; because the
    // command is inside guarded, the re-enable after it still runs.
    tb1->setEnabled(false);
    guarded(this, [] { ExecuteCommand(kCmdTrend, 1); });
    tb1->setEnabled(true);
}

void TfrMain::tb2xClick() {
    tb2->setEnabled(false);
    guarded(this, [] { ExecuteCommand(kCmdStrip, 1); });
    tb2->setEnabled(true);
}

void TfrMain::tb3xClick() {
    ExecuteCommand(kCmdStoredReport, 1);
}
void TfrMain::tb4xClick() {
    ExecuteCommand(kCmdAlarm, kDensityAlarmKind);
}
void TfrMain::tb5xClick() {
    ExecuteCommand(kCmdAlarm, kDotAreaAlarmKind);
}

void TfrMain::Englis1Click(QAction* item) {
    // Child windows and the overview are closed before the language changes, so none of them stays
    // open across the switch.
    CloseChildWindows(0);
    closeOverviewWindow();
    // Clears the old check mark while LanguageNr still names the old item.
    CheckLanguageItem(false);
    ViewerState& state = viewerState();
    // The digit at the end of the item name is the language number: German2 gives 2.
    state.LanguageNr = lastDigit(item->objectName(), 1);
    // The frame shows the chosen item and whatever table is loaded even when reading the
    // language file or writing the settings file fails; the error reaches the user through
    // the guard.
    struct Show {
        TfrMain* w;
        QAction* item;
        ~Show() {
            ApplyLanguage(w);
            item->setChecked(true);
        }
    } show{this, item};
    // The Qt translations, the language file and the settings write run in that order; if one of
    // them throws, the later ones are skipped but Show still runs.
    LoadQtTranslations(state.LanguageNr);
    LoadLanguageFile(languageFilePath(), state.LanguageNr);
    AccessSettings(kWriteLanguage);
}

void TfrMain::mm0Click(QAction* item) {
    CloseChildWindows(0);
    closeOverviewWindow();
    CheckUnitItem(false);
    // mm0 gives 0 and inch1 gives 1, the indexes of m_unitItems.
    viewerState().UnitLength = static_cast<std::uint8_t>(lastDigit(item->objectName(), 0));
    struct Check {
        QAction* item;
        // Checked in a destructor, so the new unit is marked even when writing the settings fails.
        ~Check() { item->setChecked(true); }
    } check{item};
    AccessSettings(kWriteUnit);
}

void TfrMain::arrangementClick(QAction* item) {
    ClearWindowChecks(false);
    // Cascade1 gives 1, TileHor2 2, TileVer3 3 and Minim4 4, which are the values ArrangeChildren
    // takes.
    const int setting = lastDigit(item->objectName(), 1);
    viewerState().WindowsSetting = setting;
    item->setChecked(true);
    ArrangeChildren(setting);
    // The chosen arrangement is stored before it is written, so a failing write still leaves it in
    // effect for this run.
    AccessSettings(kWriteArrangement, static_cast<unsigned>(setting));
}

void TfrMain::WindowClose1Execute() {
    ::EnableJobCommands(false);
    CloseChildWindows(0);
}

void TfrMain::FileExit1Execute() {
    // Goes through closeEvent, which quits the application once the close is accepted.
    close();
}

void TfrMain::InfoExecute() {
    showInfoSplash(this);
}
