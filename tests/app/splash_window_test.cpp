/*
 * Checks the splash window in its two modes. In startup mode OK is hidden, a 3-second timer runs
 * once the window is shown, a click on the picture only hides the window, and the timer's firing
 * destroys it. In info mode OK is shown, no timer runs, and either OK or a click on the picture
 * accepts the dialog. A last test loads language 3 from the language file and checks that the info
 * lines and the picture follow it.
 */
#include "app/splash_window.h"
#include "app/artwork.h"
#include "settings/language.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

void clickOn(QWidget* w) {
    // A press and then a release at local point (10, 10), with the global point mapped from it.
    // The release carries no held buttons, as a real click would.
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(Splash, StartupModeHidesOkRunsItsTimerAndOnlyStepsAsideOnAClick) {
    // The QPointer turns null once the window is deleted, which is what the final check relies on.
    QPointer<TfrmSplash> splash = new TfrmSplash(TfrmSplash::kStartupMode);
    EXPECT_EQ(splash->size(), QSize(654, 364));
    EXPECT_EQ(splash->imgSplash->geometry(), QRect(2, 2, 650, 360));
    EXPECT_EQ(splash->lVersion->text(), " Version 1.0.0");
    EXPECT_FALSE(splash->Tim1->isActive());  // off until shown
    splash->show();
    EXPECT_FALSE(splash->btnClose->isVisible());
    EXPECT_TRUE(splash->Tim1->isActive());
    EXPECT_EQ(splash->Tim1->interval(), 3000);

    clickOn(splash->imgSplash);
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->isVisible());

    // When its timer fires the window destroys itself.
    splash->Tim1->start(0);
    // Deferred deletes are not run by processEvents alone, so they are sent explicitly each round,
    // for at most 1000 rounds.
    for (int i = 0; i < 1000 && splash; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(splash);
}

TEST(Splash, InfoModeShowsOkWithoutTimerAndClosesOnOkOrPicture) {
    for (bool viaPicture : {false, true}) {
        SCOPED_TRACE(viaPicture ? "picture" : "OK");
        TfrmSplash splash(TfrmSplash::kInfoMode);
        splash.show();
        EXPECT_TRUE(splash.btnClose->isVisible());
        EXPECT_FALSE(splash.Tim1->isActive());
        if (viaPicture) {
            clickOn(splash.imgSplash);
        } else {
            splash.btnClose->click();
        }
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(splash.result(), QDialog::Accepted);
    }
}

TEST(Splash, InfoWindowLinesComeFromTheLanguageFile) {
    // Language 3 supplies the texts checked below. The table is freed at the end so tests that
    // follow get the default texts again.
    ASSERT_TRUE(LoadLanguageFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"), 3));
    {
        TfrmSplash info(TfrmSplash::kInfoMode);
        EXPECT_EQ(info.lVersion->text(), QString::fromUtf8(" Versión 1.0.0"));
        EXPECT_EQ(
            info.lNotice->text(),
            QString::fromUtf8("Lee los datos de trabajo de la prensa; no escribe nada en ellos."));
        // The picture must differ from the plain splashPicture, because the language's line is
        // drawn onto it.
        EXPECT_NE(info.imgSplash->pixmap().toImage(), splashPicture().toImage())
            << "the line under the name is the Spanish one";
    }
    FreeLanguageTable(false);
}
