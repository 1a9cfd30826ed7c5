#pragma once
// The one guard every menu, button, key and timer handler of the viewer runs its body
// through, in every window and modal dialog: no exception crosses the Qt event loop. A
// failure is shown to the user and the program goes on.
//
// The same presenter shows the program's numbered messages (job data missing, no stored
// report), so that every box the program opens on its own has one title and one road.

#include <QObject>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

// How a message is shown: as an error (a failure, or a numbered message that stops what
// the user asked for) or as a warning.
enum class MessageIcon { Error, Warning };

// Shows one message to the user. The default opens a message box over parent with the
// program's name as its title; tests install one that records the message instead.
using MessagePresenter =
    std::function<void(QWidget* parent, MessageIcon icon, const QString& message)>;
void setMessagePresenter(MessagePresenter presenter);  // empty = the default again

// Shows message through the presenter. The busy pointer, if one is set, gives way to the
// arrow while the box is up.
void showMessage(QWidget* parent, const QString& message, MessageIcon icon = MessageIcon::Error);

// Shows a failure of a handler.
inline void presentError(QWidget* parent, const QString& message) {
    showMessage(parent, message, MessageIcon::Error);
}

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

// Connects signal of sender to handler (called without the signal's arguments), run through
// guarded() with window as the parent of any error box. The connection ends with window.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, QWidget* window,
                                       Handler handler) {
    return QObject::connect(sender, signal, window,
                            [window, handler] { guarded(window, handler); });
}
