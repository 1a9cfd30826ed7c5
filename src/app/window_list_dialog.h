#pragma once
// The list of every child window, opened from the Window menu when it holds more windows
// than the menu lists: a filter field above the windows' titles; Enter or a double-click
// activates the chosen window and closes the list.

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;

// The child windows the user can see (a closed window waits for its deletion hidden), in the
// order they were created.
QList<QMdiSubWindow*> listedChildWindows(const QMdiArea* area);
// The caption a child window is listed with.
QString childWindowTitle(const QMdiSubWindow* window);
// Brings window to the front as the active child window, restoring it when minimized.
void activateChildWindow(QMdiArea* area, QMdiSubWindow* window);

class WindowListDialog : public QDialog {
    Q_OBJECT
public:
    explicit WindowListDialog(QMdiArea* area, QWidget* parent = nullptr);

    QLineEdit* edFilter = nullptr;
    QListWidget* lbWindows = nullptr;

    // Activates the current entry of the list (if any) and closes the dialog.
    void activateChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();

    QMdiArea* m_area;
};
