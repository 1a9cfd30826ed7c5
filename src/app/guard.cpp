#include "app/guard.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {
ErrorPresenter& presenterStorage() {
    static ErrorPresenter presenter;
    return presenter;
}
}  // namespace

void setErrorPresenter(ErrorPresenter presenter) {
    presenterStorage() = std::move(presenter);
}

void presentError(QWidget* parent, const QString& message) {
    if (presenterStorage()) {
        presenterStorage()(parent, message);
        return;
    }
    // A busy pointer over an error box would tell the user the program is still working.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    QMessageBox::critical(parent, QStringLiteral("OstrelViewer"), message);
    if (busy) {
        QGuiApplication::restoreOverrideCursor();
    }
}
