#include "jobdata/load_job_state.h"

#include "settings/access_settings.h"
#include "settings/text_lines.h"
#include "settings/viewer_state.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFullFieldLines = ViewerState::kFields * ViewerState::kStrips;

// A memo line that is not a decimal integer counts as 0.
std::int32_t lineValue(const QString& line) {
    bool ok = false;
    const int value = line.toInt(&ok, 10);
    return ok ? value : 0;
}

std::uint8_t low8(std::int32_t value) {
    return std::uint8_t(std::uint32_t(value) & 0xFFu);
}

QString column(const char* base, int s) {
    return QLatin1String(base) + QString::number(s);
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

void FillJobState(std::int32_t machineIndex, const QString& workingFolder, const JobRow& row) {
    ViewerState& st = viewerState();

    st.CurrentMachine = machineIndex;
    st.JobNr = rowInteger(row, QStringLiteral("Nr"));
    st.JobName = rowText(row, QStringLiteral("Job"));
    st.JobCode = rowText(row, QStringLiteral("Code"));
    st.PaperLength = rowInteger(row, QStringLiteral("PaperLength"));

    for (int s = 1; s <= ViewerState::kStrips; ++s) {
        st.FieldCountArr[size_t(s - 1)] = low8(rowInteger(row, column("Fieldcount", s)));
        st.EqualStripeArr[size_t(s - 1)] = low8(rowInteger(row, column("EqualStripe", s)));
    }

    // "-1" in Log: all four strips carry their own number. Anything else is strip 1's number
    // and the others move up by one column.
    if (rowText(row, QStringLiteral("Log")) == QLatin1String("-1")) {
        for (int s = 1; s <= ViewerState::kStrips; ++s) {
            st.StripeNrArr[size_t(s - 1)] = low8(rowInteger(row, column("Stripenr", s)));
        }
    } else {
        st.StripeNrArr[0] = low8(rowInteger(row, QStringLiteral("Log")));
        for (int s = 2; s <= ViewerState::kStrips; ++s) {
            st.StripeNrArr[size_t(s - 1)] = low8(rowInteger(row, column("Stripenr", s - 1)));
        }
    }

    QString folder = workingFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\'))) {
        folder += QLatin1Char('/');
    }
    st.JobDataPath = folder;

    // Lines past a strip's 64 entries have nowhere to go and are dropped.
    st.SysFieldArr.fill(0);
    for (int s = 1; s <= ViewerState::kStrips; ++s) {
        const QStringList lines = rowMemoLines(row, column("SysField", s));
        const qsizetype n = std::min<qsizetype>(lines.size(), ViewerState::kUnits);
        for (qsizetype k = 0; k < n; ++k) {
            st.SysFieldArr[size_t((s - 1) * ViewerState::kUnits + k)] = low8(lineValue(lines[k]));
        }
    }

    st.StripeColorArr.fill(-1);
    for (int s = 1; s <= ViewerState::kStrips; ++s) {
        const QStringList lines = rowMemoLines(row, column("stripecolor", s));
        const qsizetype n = std::min<qsizetype>(lines.size(), ViewerState::kFields);
        for (qsizetype k = 0; k < n; ++k) {
            const std::int32_t colour = lineValue(lines[k]);
            if (colour == -1) {
                break;  // the lines after it hold the strip view's statistics table
            }
            st.StripeColorArr[size_t((s - 1) * ViewerState::kFields + k)] = colour;
        }
    }

    // A memo shorter than 256 lines leaves the fields it does not reach at -1.
    st.FullFieldArr.fill(-1);
    const QStringList solids = rowMemoLines(row, QStringLiteral("FullField"));
    for (int s = 1; s <= ViewerState::kStrips; ++s) {
        for (int f = 1; f <= ViewerState::kFields; ++f) {
            const int line = (s - 1) * ViewerState::kFields + (f - 1);
            if (line < solids.size() && line < kFullFieldLines) {
                st.FullFieldArr[size_t((f - 1) * ViewerState::kStrips + (s - 1))] =
                    lineValue(solids[line]);
            }
        }
    }
}

void LoadJobState(std::int32_t machineIndex, const QString& workingFolder, const JobRow& row) {
    FillJobState(machineIndex, workingFolder, row);
    ViewerState& st = viewerState();
    st.PendingMachine = machineIndex;
    st.PendingJobNr = st.JobNr;
    AccessSettings(kWriteSelected);
}
