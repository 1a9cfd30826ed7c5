#include "jobdata/open_job/job_row.h"

#include <QByteArray>

#include <cmath>

#include "settings/text_lines.h"

namespace {

// A memo line that is not a decimal integer counts as 0.
std::int32_t lineValue(const QString& line) {
    bool ok = false;
    const int value = line.toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

std::int32_t rowInteger(const JobRow& row, const QString& name) {
    const QVariant v = row.value(name);
    if (!v.isValid() || v.isNull()) {
        return 0;
    }
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) {
                return 0;
            }
            return std::int32_t(std::nearbyint(d));
        }
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return lineValue(v.toString());
        default: {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            return ok ? std::int32_t(n) : 0;
        }
    }
}

QString rowText(const JobRow& row, const QString& name) {
    const QVariant v = row.value(name);
    if (v.typeId() == QMetaType::QByteArray) {
        return QString::fromLatin1(v.toByteArray());
    }
    return v.isNull() ? QString() : v.toString();
}

QStringList splitMemoLines(const QString& memo) {
    return splitTextLines(memo);
}

QStringList rowMemoLines(const JobRow& row, const QString& name) {
    return splitMemoLines(rowText(row, name));
}
