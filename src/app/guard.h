#pragma once
// The one guard every menu, button and timer handler of the viewer runs its body through:
// no exception crosses the Qt event loop. A failure is shown to the user and the program
// goes on.

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

#include "jobdata/busy_cursor.h"

// Shows a failure of a handler to the user. The default opens QMessageBox::critical with
// parent; tests install one that records the text instead of blocking in a modal box.
using ErrorPresenter = std::function<void(QWidget* parent, const QString& message)>;
void setErrorPresenter(ErrorPresenter presenter);  // empty = the default again
void presentError(QWidget* parent, const QString& message);

// Runs f(); an exception it raises is shown through presentError and swallowed.
// Returns true when f finished normally.
template <class F>
bool guarded(QWidget* parent, F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& e) {
        presentError(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        presentError(parent, QStringLiteral("An unexpected error stopped the command."));
    }
    return false;
}
