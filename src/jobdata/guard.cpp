/*
 * Keeps the one message presenter in a function-local static and shows messages through it. When
 * none is installed, it falls back to a Qt message box titled with the program name.
 */
#include "jobdata/guard.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {
MessagePresenter& presenterStorage() {
    static MessagePresenter presenter;
    return presenter;
}
}  // namespace

void setMessagePresenter(MessagePresenter presenter) {
    presenterStorage() = std::move(presenter);
}

void showMessage(QWidget* parent, const QString& message, MessageIcon icon) {
    if (presenterStorage()) {
        presenterStorage()(parent, icon, message);
        return;
    }
    // A busy pointer over a message box would tell the user the program is still working.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy) {
        // The arrow is pushed only when a busy pointer is set, so the matching restore below pops
        // just this arrow and the earlier pointer returns once the box closes.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    const QString title = QStringLiteral("OstrelViewer");
    if (icon == MessageIcon::Warning) {
        QMessageBox::warning(parent, title, message);
    } else {
        QMessageBox::critical(parent, title, message);
    }
    if (busy) {
        QGuiApplication::restoreOverrideCursor();
    }
}
