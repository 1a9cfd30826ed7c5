#pragma once
// The trend window TfrTrend: one field of one strip of the open job over the run, as the
// six lines of the trend chart, beside a swatch of the field's ink and the statistics of
// the run that the viewer computes itself.
//
// The dispatcher creates it hidden, sets StripNo and FieldNo, calls LoadTrend and shows it
// only when that returned 0. The window then keeps what it loaded; only the zoom buttons
// and the scroll bar change what it shows.

#include <QWidget>

#include <cstdint>
#include <vector>

#include "figures/trend_model.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TrendChart;

class TfrTrend : public QWidget {
    Q_OBJECT
public:
    explicit TfrTrend(QWidget* parent = nullptr);
    ~TfrTrend() override;

    std::int32_t StripNo = 0;  // 1..4; 0 until set
    std::int32_t FieldNo = 0;  // 1..64; 0 until set
    bool DotAreaMode = false;  // the field is a halftone, shown as dot area in percent
    std::int32_t PointCount = 0;
    QString JobCode;

    // 0 loaded (show the window); 1 strip or field 0, or no measurement of the field; 2 no
    // job open; 3 the job's row missing; 4 the measurement table without rif. Results 1-4
    // show nothing. Errors of the table engine are raised to the caller.
    std::int32_t LoadTrend();
    // The same with the field's trend taken from a batch of trend windows (command 3), made
    // on the open job at the batch's opening.
    std::int32_t LoadTrend(const TrendBatch& batch);
    void UpdatePageTitle();

    void ZoomXUpBtnClick();
    void ZoomXDownBtnClick();
    void ZoomYUpBtnClick();
    void ZoomYDownBtnClick();
    void SbChange();

    // The series as the chart shows them (value range included).
    const TrendSeries& series() const { return m_series; }
    // The read-out of point i while the mouse rests on it.
    QString pointReadOut(std::size_t i) const;

    QFrame* pn1;
    QLabel* Strip1;
    QGroupBox* gbStatistics;
    QLabel* lbStatistics;
    QLabel* lbCount;
    QLabel* lbMean;
    QLabel* lbDeviation;
    QLabel* lbOutOfAlarm;
    QLabel* lbCpk;
    QFrame* Panel2;
    QLabel* Label3;
    QPushButton* ZoomYUpBtn;
    QPushButton* ZoomYDownBtn;
    QLabel* Label1;
    QPushButton* ZoomXUpBtn;
    QPushButton* ZoomXDownBtn;
    TrendChart* Chart;
    QScrollBar* Sb;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a loading does first: nothing shown, the title of the strip and field.
    void clearTrend();
    // Shows a loaded result (0), or returns LoadTrend's result for the others.
    std::int32_t showTrend(const OpenJob& job, TrendResult result);
    void FormCreate();
    void fitPanel();
    void showStatistics(const TrendStatistics& stats);

    bool m_loaded = false;  // the chart, swatch and statistics have something to show
    TrendSeries m_series;
};
