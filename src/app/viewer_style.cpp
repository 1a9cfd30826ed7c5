#include "app/viewer_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

// Frames of a few sizes are enough: the windows of one kind open at one size.
constexpr int kKeptFrames = 16;
constexpr int kBandRows = 64;

}  // namespace

ViewerStyle::ViewerStyle(QStyle* base) : QProxyStyle(base) {}

QIcon ViewerStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                const QWidget* widget) const {
    if (option != nullptr) {
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    const bool rightToLeft =
        widget != nullptr ? widget->isRightToLeft() : QApplication::isRightToLeft();
    const int key = int(icon) * 2 + (rightToLeft ? 1 : 0);
    const auto kept = m_icons.constFind(key);
    if (kept != m_icons.constEnd()) {
        return *kept;
    }
    QIcon made = QProxyStyle::standardIcon(icon, nullptr, widget);
    m_icons.insert(key, made);
    return made;
}

void ViewerStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameGroupBox || option == nullptr || option->rect.isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The frame depends on the box's size, the height of its font (where the title sits)
    // and whether it has a title or a check box; not on colours.
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1x%2 %3 %4 %5 %6")
                            .arg(option->rect.width())
                            .arg(option->rect.height())
                            .arg(option->fontMetrics.height())
                            .arg(box != nullptr && box->title().isEmpty() ? 1 : 0)
                            .arg(box != nullptr && box->isCheckable() ? 1 : 0)
                            .arg(ratio);
    auto kept = m_frames.constFind(key);
    if (kept == m_frames.constEnd()) {
        QPixmap frame((QSizeF(option->rect.size()) * ratio).toSize());
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        {
            QPainter framePainter(&frame);
            QStyleOption at(*option);
            at.rect = QRect(QPoint(0, 0), option->rect.size());
            QProxyStyle::drawPrimitive(element, &at, &framePainter, widget);
        }
        if (m_frames.size() >= kKeptFrames) {
            m_frames.clear();
        }
        kept = m_frames.insert(key, frame);
    }
    // In bands: Qt hands a blend over more than about a hundred rows to its thread pool,
    // and waking the pool costs more than blending a frame this size.
    const QPixmap& frame = *kept;
    const int height = option->rect.height();
    for (int y = 0; y < height; y += kBandRows) {
        const int rows = std::min(kBandRows, height - y);
        painter->drawPixmap(
            QRectF(option->rect.left(), option->rect.top() + y, option->rect.width(), rows), frame,
            QRectF(0, y * ratio, frame.width(), rows * ratio));
    }
}

void installViewerLook() {
    // Wraps the style Qt chose (its default, or the one named on the command line).
    QApplication::setStyle(new ViewerStyle(QStyleFactory::create(QApplication::style()->name())));
    // Child windows measure and elide their titles many times while they open and
    // arrange; a Latin title needs no text shaping for that, and shaping a few hundred
    // titles over and over is a noticeable part of opening many windows at once.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setStyleStrategy(QFont::PreferNoShaping);
    QApplication::setFont(titleFont, "QMdiSubWindowTitleBar");
}
