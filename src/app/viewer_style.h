#pragma once
// The program's look: the application's widget style, with what opening hundreds of view
// windows at once repeats done once, and child window titles measured without text shaping.

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QProxyStyle>

// The style the application runs with (Fusion, or the one named by -style), unchanged in
// what it draws. Two things are kept instead of made again each time: the standard icons
// asked for without options (every child window's title bar asks for its menu icon) and
// the group box frame at each size (drawn from a small image stretched over the whole box,
// which costs more than copying it).
class ViewerStyle : public QProxyStyle {
public:
    explicit ViewerStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    mutable QHash<int, QIcon> m_icons;
    mutable QHash<QString, QPixmap> m_frames;
};

// Puts the viewer's style and title font in place; before the main window is made.
void installViewerLook();
