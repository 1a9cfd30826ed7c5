#pragma once
// The main window: a frame of child windows (QMdiArea) with the menu, a header showing the
// open installation and job, a toolbar of five view buttons and a status bar. Every
// command it offers goes to ExecuteCommand (dispatcher.h), to the print command or to the
// text export; its handlers decide which command runs and what the frame does around it.

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <array>

class TfrMain;

// The one main window of the running program; nullptr before it is created and after it
// is destroyed.
extern TfrMain* frMain;

class TfrMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs the creation steps: reads the settings file, loads and applies the language
    // table, sets the check marks and builds HalftoneBitmap.
    explicit TfrMain(QWidget* parent = nullptr);
    ~TfrMain() override;

    QMdiArea* mdiArea() const { return m_mdi; }

    // Check mark of the language item LanguageNr (1..5); no item for other values.
    void CheckLanguageItem(bool checked);
    // Check mark of the unit item UnitLength (0 mm, 1 inch).
    void CheckUnitItem(bool checked);
    // Check marks of the four arrangement items.
    void ClearWindowChecks(bool checked);
    // 1 cascade, 2 tile horizontally, 3 tile vertically, 4 minimize all, 5 Close All;
    // other values do nothing.
    void ArrangeChildren(int setting);
    // Body of the global EnableJobCommands.
    void EnableJobCommands(bool on);
    // Header and status bar from the open job of the viewer state.
    void refreshJobHeader();

    // Handlers. Each is also reachable from the menu or a button, through the handler guard.
    void FormActivate();  // the first-activation steps; later calls do nothing
    // Marks the first activation as done without running it (measurements of start-up).
    void skipFirstActivation() { m_firstActivationDone = true; }
    void Oprn1Click();
    void Print1Click();
    void Export1Click();
    void setDisplayClick();
    void OstrelinstallationsClick();
    void tb1xClick();
    void tb2xClick();
    void tb3xClick();
    void tb4xClick();
    void tb5xClick();
    void Englis1Click(QAction* item);      // one of the five language items
    void mm0Click(QAction* item);          // mm0 or inch1
    void arrangementClick(QAction* item);  // Cascade1, TileHor2, TileVer3 or Minim4
    void WindowClose1Execute();
    void FileExit1Execute();
    void InfoExecute();

    // Components, named as the language table and the other windows know them.
    QFrame* Panel1 = nullptr;
    QToolButton* SelJobBtn = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* setDisplay = nullptr;
    QLabel* st1 = nullptr;
    QLabel* st2 = nullptr;
    QLabel* stMachine = nullptr;
    QLabel* stJob = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image3 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* tb1 = nullptr;
    QToolButton* tb2 = nullptr;
    QToolButton* tb3 = nullptr;
    QToolButton* tb4 = nullptr;
    QToolButton* tb5 = nullptr;
    QToolButton* tbOverview = nullptr;  // the job overview of an installation
    QStatusBar* staBar = nullptr;
    QLabel* staPanel0 = nullptr;  // machine name
    QLabel* staPanel1 = nullptr;  // job name

    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* FileExitItem = nullptr;
    QMenu* Job = nullptr;
    QAction* Oprn1 = nullptr;
    QAction* JobOverview1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* Export1 = nullptr;
    QAction* Display1 = nullptr;
    QMenu* Option = nullptr;
    QAction* Ostrelinstallations = nullptr;
    QMenu* Unitlength = nullptr;
    QAction* mm0 = nullptr;
    QAction* inch1 = nullptr;
    QMenu* Settings = nullptr;
    QAction* Englis1 = nullptr;
    QAction* German2 = nullptr;
    QAction* Spanish3 = nullptr;
    QAction* French4 = nullptr;
    QAction* Italian5 = nullptr;
    QMenu* Window1 = nullptr;
    QAction* Cascade1 = nullptr;
    QAction* TileHor2 = nullptr;
    QAction* TileVer3 = nullptr;
    QAction* Minim4 = nullptr;
    QAction* Close5 = nullptr;
    QMenu* N2 = nullptr;
    QAction* Info1 = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildHeader(QWidget* host);
    void buildToolBar();
    void buildStatusBar();
    void buildMenu();
    void fillWindowList();
    void showWindowList();

    QMdiArea* m_mdi = nullptr;
    QAction* m_windowListSeparator = nullptr;
    std::array<QAction*, 5> m_languageItems{};
    std::array<QAction*, 2> m_unitItems{};
    bool m_firstActivationDone = false;
    bool m_firstActivationQueued = false;
};

// The designed caption; the version text follows it in the running caption.
inline constexpr const char* kMainCaption = "Ostrel Job Viewer ver.";
