#pragma once
// The command dispatcher and the child-window routines of the main window's frame.
//
// ExecuteCommand(command, kind) owns the routing and the rules around each command: which
// kind it accepts, the busy pointer, closing the previous batch of windows, processing
// pending messages, switching the job commands on and arranging the child windows by the
// standing arrangement setting afterwards. What a command actually opens (a dialog, a set
// of view windows) is supplied by the module that owns that window, as a body in
// dispatcher().bodies. A command whose body is not supplied does nothing.
//
// Commands and the kinds they accept:
//   1 installation list                    kind 1
//   2 job dialog, then field selection     kind 1
//   3 trend windows of the chosen fields   kind 1
//   4 stored report preview                kind 1
//   5 alarm window                         kind 1 density, 2 dot area
//   6 strip windows of the chosen strips   kind 1
//   7 field selection, then rebuild        any kind
// Any other command, or a kind a command does not accept, does nothing.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

enum Command : unsigned {
    kCmdInstallations = 1,
    kCmdJob = 2,
    kCmdTrend = 3,
    kCmdStoredReport = 4,
    kCmdAlarm = 5,
    kCmdStrip = 6,
    kCmdDisplays = 7,
};

// Kinds of command 5.
enum AlarmCommandKind : unsigned { kDensityAlarmKind = 1, kDotAreaAlarmKind = 2 };

// The bodies of the commands, filled by the modules that own the windows.
struct CommandBodies {
    // 1: shows the installation list modally (into InstallationDialog) and destroys it.
    std::function<void()> installationList;
    // 2: shows the job dialog modally (into JobDialog) and destroys it; true when a job was
    // opened. The frame then switches the job commands on and runs fieldSelection.
    std::function<bool()> jobDialog;
    // Shows the field selection dialog modally; true when it was confirmed. Used by
    // commands 2 (result ignored) and 7.
    std::function<bool()> fieldSelection;
    // Whether the open job has halftone fields (enables tb5 in EnableJobCommands(true)).
    std::function<bool()> hasHalftoneFields;
    // 3: creates, loads and shows one trend window per chosen field. Before it runs, the
    // frame has set the busy pointer, closed the old trend windows and let them go; after
    // it, the frame arranges the child windows.
    std::function<void()> trendWindows;
    // 4: shows the stored report in the preview window; false when nothing was shown (the
    // job has no stored report), which skips the arrangement.
    std::function<bool()> storedReport;
    // 5: shows (creating and loading when needed) the alarm window of kind 1 or 2; the
    // frame arranges afterwards.
    std::function<void(unsigned kind)> alarmWindow;
    // 6: creates, loads and shows one strip window per chosen strip; the frame has closed
    // the old strip windows before and arranges afterwards.
    std::function<void()> stripWindows;

    // Not dispatched commands, but supplied the same way: the print command of Job, Print
    // and the print button, and the text export of Job, Export.
    std::function<void()> printActiveWindow;
    std::function<void()> exportJobText;
};

// The dispatcher's own state: the command bodies and the frame the windows go into. The
// references to the windows themselves are windowRefs() (jobdata/window_refs.h).
struct DispatcherState {
    CommandBodies bodies;
    QPointer<QMdiArea> frame;  // the main window's frame; set by TfrMain
};

DispatcherState& dispatcher();
// A fresh state: no bodies, no frame (tests).
void resetDispatcher();

void ExecuteCommand(unsigned command, unsigned kind);

// Closes the child windows of one kind: 1 every "TfrTrend", 2 every "TfrStrip", any other
// mode every child window; walks from the last child window to the first. A window is
// destroyed once pending messages are processed (ProcessPendingMessages).
void CloseChildWindows(int mode);

// True when a child window's class name equals className exactly. The class name of a
// child window is that of its content widget (QMdiSubWindow::widget()), or that of the
// sub-window itself when it has none.
bool ChildWindowExists(const QString& className);

// Switches the main window's job commands on or off (tb1..tb4, PrintBtn, setDisplay and
// the Job items Print, Export and Displays); tb5 follows hasHalftoneFields when on.
// Does nothing without a main window.
void EnableJobCommands(bool on);

// Makes content a child window of the frame and shows it: the sub-window destroys itself
// (and content) when closed. Processes pending messages so that it paints at once.
// Returns the sub-window, nullptr when there is no frame (content is then deleted).
QMdiSubWindow* ShowAsChildWindow(QWidget* content);

// Lets queued window messages run and destroys windows that were closed meanwhile.
void ProcessPendingMessages();

// The class name ChildWindowExists and CloseChildWindows compare.
QString childWindowClassName(const QMdiSubWindow* window);
