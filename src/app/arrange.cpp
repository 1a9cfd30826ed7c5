/*
 * Computes rectangles for cascading and tiling the frame's visible child windows and applies them
 * in creation order. Tiling splits the viewport's height or width into near-equal parts. Cascading
 * shrinks windows toward 3/5 of the area and wraps their offsets after cascadeRun steps.
 */
#include "app/arrange.h"

#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace {

// Splits total into count parts that differ by at most one, larger parts first.
int partStart(int total, int count, int i) {
    // The first total % count parts get one extra pixel. For example, total 10 in 3 parts gives
    // starts 0, 4, 7 and lengths 4, 3, 3, which meet without gaps and sum to 10. count must be
    // above zero; the tiling loops call these only with i < count.
    return total / count * i + std::min(i, total % count);
}
int partLength(int total, int count, int i) {
    return total / count + (i < total % count ? 1 : 0);
}

}  // namespace

int cascadeStep(const QMdiArea* frame) {
    return frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame) + 4;
}

int cascadeRun(QSize window, QSize area, int step) {
    // A step of at least 1 keeps the divisions defined. With an area of 1000 x 800, a window of
    // 600 x 480 and step 24, the run is min(16, 13) + 1 = 14. A window larger than the area still
    // gets 1.
    step = std::max(step, 1);
    return std::max(1, std::min((area.width() - window.width()) / step,
                                (area.height() - window.height()) / step) +
                           1);
}

QVector<QRect> cascadeGeometry(int count, QSize area, int step) {
    QVector<QRect> rects;
    if (count <= 0) {
        return rects;
    }
    step = std::max(step, 1);
    // Each extra window shrinks the size by one step, so the cascade can fit, but never below 3/5
    // of the area. For example, 10 windows at step 24 in 1000 x 800 get 784 x 584 and a run of 10,
    // while 256 windows get 600 x 480, with offsets repeating every 14.
    const int w = std::clamp(area.width() - step * (count - 1), area.width() * 3 / 5, area.width());
    const int h =
        std::clamp(area.height() - step * (count - 1), area.height() * 3 / 5, area.height());
    const int run = cascadeRun(QSize(w, h), area, step);
    for (int i = 0; i < count; ++i) {
        const int offset = (i % run) * step;
        rects.push_back(QRect(offset, offset, w, h));
    }
    return rects;
}

QVector<QRect> tileHorizontallyGeometry(int count, QSize area) {
    QVector<QRect> rects;
    for (int i = 0; i < count; ++i) {
        rects.push_back(QRect(0, partStart(area.height(), count, i), area.width(),
                              partLength(area.height(), count, i)));
    }
    return rects;
}

QVector<QRect> tileVerticallyGeometry(int count, QSize area) {
    QVector<QRect> rects;
    for (int i = 0; i < count; ++i) {
        rects.push_back(QRect(partStart(area.width(), count, i), 0,
                              partLength(area.width(), count, i), area.height()));
    }
    return rects;
}

void arrangeSubWindows(QMdiArea* frame, int setting) {
    if (frame == nullptr || setting < kCascade || setting > kMinimizeAll) {
        return;
    }
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : frame->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isHidden()) {
            windows.push_back(w);
        }
    }
    if (setting == kMinimizeAll) {
        for (QMdiSubWindow* w : windows) {
            w->showMinimized();
        }
        return;
    }
    const QSize area = frame->viewport()->size();
    QVector<QRect> rects;
    if (setting == kCascade) {
        rects = cascadeGeometry(windows.size(), area, cascadeStep(frame));
    } else if (setting == kTileHorizontally) {
        rects = tileHorizontallyGeometry(windows.size(), area);
    } else {
        rects = tileVerticallyGeometry(windows.size(), area);
    }
    for (int i = 0; i < windows.size(); ++i) {
        // Restored first so that the rectangle becomes the window's normal geometry rather than
        // being set on a minimized or maximized window.
        if (windows[i]->isMinimized() || windows[i]->isMaximized()) {
            windows[i]->showNormal();
        }
        windows[i]->setGeometry(rects[i]);
        if (setting == kCascade) {
            windows[i]->raise();  // the last one on top, each title bar visible
        }
    }
}
