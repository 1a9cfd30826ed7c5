#pragma once
// Driving the modal dialogs a handler opens (questions, nested dialogs): the action runs
// inside the dialog's own event loop, once the dialog is up.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs action on the modal dialog that the next call opens; the returned flag tells
// whether it ran.
inline std::shared_ptr<bool> onNextModal(std::function<void(QWidget*)> action) {
    auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, [action, ran] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            *ran = true;
            action(w);
        }
    });
    return ran;
}

// Answers the next question box with answer; the flag tells whether one was asked.
inline std::shared_ptr<bool> answerQuestion(QMessageBox::StandardButton answer) {
    return onNextModal([answer](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            box->button(answer)->click();
        }
    });
}
