#pragma once
// Stored report files for the preview and printing tests, written with our own writers:
// page k carries a large block of pageColour(k) in its middle and its number as text.

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QString>

#include "platform/emf/metafile_writer.h"
#include "platform/qrp/stored_report_file.h"

inline QColor pageColour(int k) {
    static const QColor colours[] = {QColor(220, 30, 30), QColor(30, 160, 30), QColor(30, 30, 220),
                                     QColor(240, 150, 0), QColor(140, 0, 160)};
    return colours[(k - 1) % 5];
}

// A page of sizePx pixels at 96 dpi (794 x 1123 is A4 portrait).
inline QByteArray storedPage(int k, QSize sizePx = QSize(794, 1123)) {
    emf::MetafileDevice device(sizePx, 96);
    QPainter p(&device);
    p.fillRect(QRect(QPoint(0, 0), sizePx), Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(40, 60, sizePx.width() - 40, 60);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 18, QFont::Bold));
    p.drawText(40, 48, QStringLiteral("Stored report page %1").arg(k));
    p.fillRect(
        QRect(sizePx.width() / 4, sizePx.height() / 4, sizePx.width() / 2, sizePx.height() / 2),
        pageColour(k));
    p.end();
    return device.toBytes();
}

inline void writeStoredReportFile(const QString& path, int pages,
                                  QSize firstPageSize = QSize(794, 1123)) {
    QList<QByteArray> list;
    for (int k = 1; k <= pages; ++k)
        list.append(storedPage(k, k == 1 ? firstPageSize : QSize(794, 1123)));
    qrp::saveStoredReport(path, list);
}
