#include "app/dispatcher.h"

#include "app/arrange.h"
#include "app/main_window.h"
#include "charts/paged_chart.h"
#include "jobdata/busy_cursor.h"
#include "jobdata/guard.h"
#include "settings/viewer_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSignalBlocker>

#include <vector>

namespace {

DispatcherState& stateStorage() {
    static DispatcherState state;
    return state;
}

void arrangeAfterBatch() {
    const int setting = viewerState().WindowsSetting;
    if (setting > 0 && frMain != nullptr) {
        frMain->ArrangeChildren(setting);
    }
}

QList<QMdiSubWindow*> childWindows() {
    QMdiArea* frame = stateStorage().frame;
    return frame != nullptr ? frame->subWindowList(QMdiArea::CreationOrder)
                            : QList<QMdiSubWindow*>();
}

// Rebuilds run through the main window's button handlers so that their buttons are
// disabled meanwhile; without a main window the command runs directly.
void rebuildTrends() {
    if (frMain != nullptr) {
        frMain->tb1xClick();
    } else {
        ExecuteCommand(kCmdTrend, 1);
    }
}

void rebuildStrips() {
    if (frMain != nullptr) {
        frMain->tb2xClick();
    } else {
        ExecuteCommand(kCmdStrip, 1);
    }
}

// While a new child window shows, the frame deactivates every other child window. Each of
// them then repaints its title bar and border, though only the one that was active changes,
// and the one that was active is raised and so painted again whole, its chart included; the
// new window goes on top at once anyway. With hundreds of windows in a batch that is the bulk
// of the work. The other windows stay quiet meanwhile: no signals to the frame, and no
// updates but for the window that loses the activation.
class QuietSiblings {
public:
    QuietSiblings(QMdiArea* frame, const QMdiSubWindow* shown) {
        for (QMdiSubWindow* other : frame->subWindowList()) {
            if (other == shown) {
                continue;
            }
            m_blocked.emplace_back(other);
            // Set directly: setUpdatesEnabled(true) would repaint the window afterwards.
            if (!other->windowState().testFlag(Qt::WindowActive) &&
                !other->testAttribute(Qt::WA_UpdatesDisabled)) {
                other->setAttribute(Qt::WA_UpdatesDisabled, true);
                m_frozen.emplace_back(other);
            }
        }
    }
    ~QuietSiblings() {
        for (const QPointer<QMdiSubWindow>& w : m_frozen) {
            if (w != nullptr) {
                w->setAttribute(Qt::WA_UpdatesDisabled, false);
            }
        }
    }
    QuietSiblings(const QuietSiblings&) = delete;
    QuietSiblings& operator=(const QuietSiblings&) = delete;

private:
    std::vector<QSignalBlocker> m_blocked;
    std::vector<QPointer<QMdiSubWindow>> m_frozen;
};

}  // namespace

DispatcherState& dispatcher() {
    return stateStorage();
}

void resetDispatcher() {
    stateStorage() = DispatcherState{};
}

void ExecuteCommand(unsigned command, unsigned kind) {
    const CommandBodies& bodies = stateStorage().bodies;
    switch (command) {
        case kCmdInstallations:
            if (kind == 1 && bodies.installationList) {
                bodies.installationList();
            }
            return;
        case kCmdJob:
            if (kind == 1 && bodies.jobDialog && bodies.jobDialog()) {
                EnableJobCommands(true);
                if (bodies.fieldSelection) {
                    bodies.fieldSelection();
                }
            }
            return;
        case kCmdTrend:
            if (kind == 1 && bodies.trendWindows) {
                BusyCursor busy;
                CloseChildWindows(1);
                ProcessPendingMessages();
                bodies.trendWindows();
                arrangeAfterBatch();
            }
            return;
        case kCmdStoredReport:
            if (kind == 1 && bodies.storedReport && bodies.storedReport()) {
                arrangeAfterBatch();
            }
            return;
        case kCmdAlarm:
            if ((kind == kDensityAlarmKind || kind == kDotAreaAlarmKind) && bodies.alarmWindow) {
                bodies.alarmWindow(kind);
                arrangeAfterBatch();
            }
            return;
        case kCmdStrip:
            if (kind == 1 && bodies.stripWindows) {
                BusyCursor busy;
                CloseChildWindows(2);
                ProcessPendingMessages();
                bodies.stripWindows();
                arrangeAfterBatch();
            }
            return;
        case kCmdDisplays: {
            if (!bodies.fieldSelection) {
                return;
            }
            const bool strips = ChildWindowExists(QStringLiteral("TfrStrip"));
            const bool trends = ChildWindowExists(QStringLiteral("TfrTrend"));
            if (!bodies.fieldSelection()) {
                return;  // cancelled: the open windows stay
            }
            // Trends before strips.
            if (trends) {
                rebuildTrends();
            }
            if (strips) {
                rebuildStrips();
            }
            return;
        }
        default:
            return;
    }
}

QString childWindowClassName(const QMdiSubWindow* window) {
    const QObject* content = window->widget() != nullptr
                                 ? static_cast<const QObject*>(window->widget())
                                 : static_cast<const QObject*>(window);
    return QString::fromLatin1(content->metaObject()->className());
}

void CloseChildWindows(int mode) {
    const QList<QMdiSubWindow*> windows = childWindows();
    const QString wanted = mode == 1   ? QStringLiteral("TfrTrend")
                           : mode == 2 ? QStringLiteral("TfrStrip")
                                       : QString();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        if (wanted.isEmpty() || childWindowClassName(windows[i]) == wanted) {
            windows[i]->close();
        }
    }
}

bool ChildWindowExists(const QString& className) {
    const QList<QMdiSubWindow*> windows = childWindows();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        // A window that was closed but not yet destroyed no longer counts.
        if (!windows[i]->isHidden() && childWindowClassName(windows[i]) == className) {
            return true;
        }
    }
    return false;
}

void EnableJobCommands(bool on) {
    if (frMain != nullptr) {
        frMain->EnableJobCommands(on);
    }
}

QMdiSubWindow* ShowAsChildWindow(QWidget* content) {
    QMdiArea* frame = stateStorage().frame;
    if (frame == nullptr) {
        delete content;
        return nullptr;
    }
    // A new window opens at the size its content was made for (not at the smallest its
    // layout allows), one title bar down and to the right of the one opened before it, back
    // at the corner when the next would leave the area: where new child windows open by
    // default, without searching the area for the least covered place.
    const QSize designed = content->size();
    drawChartsAhead(content);
    QMdiSubWindow* window = frame->addSubWindow(content);
    window->resize(designed.grownBy(window->contentsMargins()));
    const int step = cascadeStep(frame);
    const int run = cascadeRun(window->size(), frame->viewport()->size(), step);
    const int offset = int(frame->subWindowList().size() - 1) % run * step;
    window->move(offset, offset);
    window->setAttribute(Qt::WA_DeleteOnClose);
    {
        const QuietSiblings quiet(frame, window);
        window->show();
    }
    ProcessPendingMessages();
    return window;
}

void ProcessPendingMessages() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
