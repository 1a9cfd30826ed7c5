#pragma once
// The program's references to its dialogs and windows. Each becomes none by itself when the
// window it points to is destroyed; child windows destroy themselves when closed, so a
// closed strip, alarm or preview window resets its reference.

#include <QObject>
#include <QPointer>
#include <QWidget>

struct WindowRefs {
    QPointer<QWidget> InstallationDialog;  // valid only while the dialog is shown
    QPointer<QWidget> JobDialog;           // valid only while the dialog is shown
    QPointer<QWidget> TrendWindow;         // the trend window being built
    QPointer<QWidget> StripWindow;         // the strip window created last
    QPointer<QWidget> DensityAlarmWindow;  // the alarm window of kind 4000
    QPointer<QWidget> DotAreaAlarmWindow;  // the alarm window of kind 4001
    QPointer<QWidget> PreviewWindow;       // the stored report preview
    QPointer<QObject> StoredReport;        // the stored report; lives until the program ends
};

// The one set of references of the running program.
WindowRefs& windowRefs();
