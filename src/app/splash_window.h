#pragma once
// The splash window: the program's picture with its version, shown while the program
// starts (start-up mode, closed by its timer) and from the Info menu (info mode, closed by
// its OK button or a click on the picture).

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

inline constexpr const char* kVersionText = "1.0.0";
inline constexpr int kSplashPauseMs = 2000;  // start-up waits this long with the splash shown
inline constexpr int kSplashTimerMs = 3000;  // the start-up splash closes this long after showing

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    enum Mode { kStartupMode = 0, kInfoMode = 1 };

    explicit TfrmSplash(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }

    QLabel* imgSplash = nullptr;
    QLabel* lVersion = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lNotice = nullptr;
    QTimer* Tim1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void imgSplashClick();
    void Tim1Timer();

    Mode m_mode;
};

// Info mode: a new splash window with its OK button, shown modally and destroyed after.
void showInfoSplash(QWidget* parent);
