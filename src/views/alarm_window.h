#pragma once
// The alarm window TfrAlarm: where in the run of the open job any solid (kind 4000,
// density) or any halftone (kind 4001, dot area) field was out of its alarm tolerance, as
// a stair-step chart of one step per scan, with the verdict of the last scan beside it.
//
// It is a child window from its creation on; the dispatcher keeps at most one of each kind
// (DensityAlarmWindow, DotAreaAlarmWindow), gives it a caption and calls ShowAlarms once.
// A job that cannot be shown leaves the window open with its chart hidden and a message.

#include <QWidget>

#include <cstdint>

#include "figures/alarm_model.h"

class AlarmChart;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

class TfrAlarm : public QWidget {
    Q_OBJECT
public:
    explicit TfrAlarm(QWidget* parent = nullptr);
    ~TfrAlarm() override;

    std::int32_t AlarmKind = 0;  // kDensityAlarm or kDotAreaAlarm once loaded
    std::int32_t PointCount = 0;
    bool ScanPassed = true;
    QString JobCode;

    // Loads the window with kind (4000 or 4001) once.
    void ShowAlarms(std::int32_t kind);
    void LoadAlarms();
    void UpdatePageTitle();

    void Button2Click();
    void Button3Click();
    void SbChange();

    const AlarmSeries& series() const { return m_series; }
    QString pointReadOut(std::size_t i) const;

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* lbPass;
    QFrame* pn1;
    QLabel* Label2;
    QPushButton* Button2;
    QPushButton* Button3;
    AlarmChart* Chart;
    QScrollBar* Sb;

private:
    void FormShow();
    void FormCreate();

    AlarmSeries m_series;
};
