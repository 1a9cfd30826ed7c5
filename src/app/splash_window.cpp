/*
 * Builds the frameless, always-on-top splash dialog: a picture label inside a grey frame, with the
 * version label, an OK button and a notice laid over it. Its mode decides how it closes. In
 * start-up mode the first show starts a single-shot timer whose timeout deletes the dialog later,
 * and a click on the picture only hides it. In info mode the OK button and a picture click both
 * accept the dialog, and showInfoSplash runs it modally.
 */
#include "app/splash_window.h"

#include "app/artwork.h"
#include "settings/language.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {
constexpr int kFrame = 2;  // grey frame around the picture
constexpr int kPictureWidth = 650;
constexpr int kPictureHeight = 360;
constexpr int kVersionWord = 9503;
constexpr int kNoticeText = 9504;
constexpr int kSubtitleText = 9505;
const char* kBlackWhiteBold =
    "color: white; background: black; font-weight: bold; padding: 1px 6px;";
}  // namespace

TfrmSplash::TfrmSplash(Mode mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_mode(mode) {
    setObjectName(QStringLiteral("frmSplash"));
    // The picture plus the frame on each side gives 650 + 2*2 = 654 wide and 360 + 2*2 = 364 high;
    // the grey background shows only in that 2-px border.
    setFixedSize(kPictureWidth + 2 * kFrame, kPictureHeight + 2 * kFrame);
    setStyleSheet(QStringLiteral("TfrmSplash { background: #808080; }"));

    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(kFrame, kFrame, kPictureWidth, kPictureHeight);
    imgSplash->setPixmap(splashPicture(LanguageText(kSubtitleText)));
    // A label emits no click, so the dialog watches its mouse releases in eventFilter.
    imgSplash->installEventFilter(this);

    // Before the language table is loaded (the start-up splash) the English words stand.
    const QString versionWord = LanguageText(kVersionWord);
    lVersion = new QLabel(QStringLiteral(" %1 %2").arg(
                              versionWord.isEmpty() ? QStringLiteral("Version") : versionWord,
                              QLatin1String(kVersionText)),
                          this);
    lVersion->setObjectName(QStringLiteral("lVersion"));
    lVersion->setStyleSheet(QLatin1String(kBlackWhiteBold));
    lVersion->adjustSize();
    // Bottom-left over the picture: x = 2 + 28 = 30, and y leaves 12 px between the label and the
    // picture's bottom edge.
    lVersion->move(kFrame + 28, kFrame + kPictureHeight - lVersion->height() - 12);

    btnClose = new QPushButton(QStringLiteral("OK"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: black; "
                       "font-weight: bold; border: 1px solid #c0c0c0; "
                       "padding: 3px 18px; }"
                       "QPushButton:hover { background: #303030; }"));
    btnClose->adjustSize();
    // Top-right, 18 px in from the picture's right and top edges.
    btnClose->move(kFrame + kPictureWidth - btnClose->width() - 18, kFrame + 18);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    const QString notice = LanguageText(kNoticeText);
    lNotice = new QLabel(
        notice.isEmpty()
            ? QStringLiteral("Reads the job data the press records; writes nothing back.")
            : notice,
        this);
    lNotice->setObjectName(QStringLiteral("lNotice"));
    // A longer translation wraps onto a second line above the first.
    lNotice->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    lNotice->setWordWrap(true);
    lNotice->setStyleSheet(QStringLiteral("color: silver; background: transparent;"));
    // A 432 x 40 box from (202, 314), ending 18 px inside the picture's right edge and 8 px above
    // its bottom.
    lNotice->setGeometry(kFrame + 200, kFrame + kPictureHeight - 48, kPictureWidth - 218, 40);

    Tim1 = new QTimer(this);
    Tim1->setObjectName(QStringLiteral("Tim1"));
    Tim1->setSingleShot(true);
    Tim1->setInterval(kSplashTimerMs);
    connect(Tim1, &QTimer::timeout, this, &TfrmSplash::Tim1Timer);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
}

void TfrmSplash::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_mode == kInfoMode) {
        btnClose->setVisible(true);
    } else {
        btnClose->setVisible(false);
        // A show after a click has hidden the dialog keeps the running timer, so the close still
        // comes kSplashTimerMs after the first show.
        if (!Tim1->isActive()) {
            Tim1->start();
        }
    }
    // repaint paints at once instead of waiting for the event loop to handle an update.
    repaint();
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgSplash && event->type() == QEvent::MouseButtonRelease) {
        imgSplashClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSplash::imgSplashClick() {
    if (m_mode == kInfoMode) {
        accept();
    } else {
        // The start-up splash only steps aside; its timer still destroys it.
        hide();
    }
}

void TfrmSplash::Tim1Timer() {
    // deleteLater defers the deletion to the event loop, so the dialog is not destroyed inside its
    // own timer's signal.
    deleteLater();
}

void showInfoSplash(QWidget* parent) {
    // A stack object works here because info mode never starts Tim1, so deleteLater is never
    // called on it; exec returns once the dialog is accepted or rejected.
    TfrmSplash splash(TfrmSplash::kInfoMode, parent);
    if (parent != nullptr) {
        const QRect g = parent->window()->geometry();
        // Centres over the parent's top-level window, replacing the screen centring done in the
        // constructor.
        splash.move(g.center() - QPoint(splash.width() / 2, splash.height() / 2));
    }
    splash.exec();
}
