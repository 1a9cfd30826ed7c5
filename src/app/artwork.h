#pragma once
// The viewer's own pictures, painted at run time: the splash picture, the two header
// pictures and the faces of the picture buttons. Each is painted once and then cached.

#include <QIcon>
#include <QPixmap>

// 650 x 360; subtitle: the line under the name, empty = the English one.
QPixmap splashPicture(const QString& subtitle = QString());
QPixmap headerLogo();   // 110 x 35, the word mark
QPixmap headerStrip();  // 141 x 71, transparent: a control strip under a measuring head

QIcon applicationIcon();    // the four ink squares of the word mark
QIcon openJobFace();        // SelJobBtn
QIcon printFace();          // PrintBtn
QIcon displaysFace();       // setDisplay
QIcon trendGlyph();         // tb1
QIcon stripGlyph();         // tb2
QIcon reportGlyph();        // tb3
QIcon densityAlarmGlyph();  // tb4
QIcon dotAreaAlarmGlyph();  // tb5
