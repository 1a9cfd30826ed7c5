/*
 * Formats chart values and builds the texts that trend and alarm points show while the mouse rests
 * on them. Each caption is taken from the language table, with an English fallback.
 * trendReadOutText stacks lines for the sheet, the length, the values and the bands, then adds one
 * line on where the point lies. alarmReadOutText distinguishes a scan with fields out of alarm
 * from an all-inside scan and from the two framing points of the run.
 */
#include "views/chart_texts.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "settings/language.h"

namespace {

// Language numbers of the read-out captions, all within the 9120-9169 range reserved for these
// windows.
enum : int {
    kMsgSheet = 9130,
    kMsgLength = 9131,
    kMsgMeasured = 9132,
    kMsgReference = 9133,
    kMsgWarning = 9134,
    kMsgAlarm = 9135,
    kMsgInsideWarning = 9136,
    kMsgInsideAlarm = 9137,
    kMsgOutOfAlarm = 9138,
    kMsgMetres = 9139,
    kMsgFeet = 9140,
    kMsgScanAt = 9141,
    kMsgFieldsOut = 9142,
    kMsgAllInside = 9143,
    kMsgRunStart = 9144,
    kMsgRunEnd = 9145,
    kMsgBeyondDrawnLine = 9146,
    kMsgInsideDrawnLines = 9147,
    kMsgNotJudged = 9148,
};

// Formats the length with one decimal in the user's locale, followed by the unit word; for
// example, 12.34 in metres gives "12.3 m" in an English locale.
QString lengthText(double length, bool feet) {
    return QLocale().toString(length, 'f', 1) + QLatin1Char(' ') +
           (feet ? LanguageText(kMsgFeet, "ft") : LanguageText(kMsgMetres, "m"));
}

QString line(const QString& caption, const QString& value) {
    return caption + QStringLiteral(": ") + value;
}

}  // namespace

// Dot areas lose one decimal: 45.27 with decimals 2 gives "45.3 %". The max keeps decimals 0 from
// becoming a negative precision.
QString chartValueText(double value, bool dotArea, int decimals) {
    if (dotArea) {
        return QLocale().toString(value, 'f', std::max(0, decimals - 1)) + QStringLiteral(" %");
    }
    return QLocale().toString(value, 'f', decimals);
}

QString trendReadOutText(const TrendReadOut& r) {
    // Every value in a trend read-out uses two decimals, so a dot area shows one.
    const auto value = [&r](double v) { return chartValueText(v, r.dotArea, 2); };
    const auto band = [&value](double low, double high) {
        return value(low) + QStringLiteral(" - ") + value(high);
    };
    QString where;
    // The band line gives the point's position relative to the warning and alarm bands.
    switch (r.verdict.position) {
        case BandPosition::InsideWarning:
            where = LanguageText(kMsgInsideWarning, "inside the warning band");
            break;
        case BandPosition::InsideAlarm:
            where = LanguageText(kMsgInsideAlarm, "inside the alarm band");
            break;
        case BandPosition::OutOfAlarm:
            where = LanguageText(kMsgOutOfAlarm, "out of alarm");
            break;
    }
    // A missing reference replaces the band text entirely. Otherwise, when the drawn line
    // disagrees with the verdict, a note in parentheses is added: "inside the lines" when the
    // verdict is out of alarm, "beyond a line" when it is not.
    if (r.verdict.verdict == AlarmVerdict::NotJudged) {
        where = LanguageText(kMsgNotJudged, "not judged: no reference value");
    } else if (r.verdict.drawnLineDisagrees) {
        where +=
            QLatin1Char(' ') + (r.verdict.verdict == AlarmVerdict::OutOfAlarm
                                    ? LanguageText(kMsgInsideDrawnLines,
                                                   "(the point lies inside the drawn alarm lines)")
                                    : LanguageText(kMsgBeyondDrawnLine,
                                                   "(the point lies beyond the drawn alarm line)"));
    }
    QStringList lines;
    // The position line comes last, after sheet, length, measured, reference, warning band and
    // alarm band.
    lines << line(LanguageText(kMsgSheet, "Sheet"), QLocale().toString(r.sheet))
          << line(LanguageText(kMsgLength, "Length"), lengthText(r.length, r.feet))
          << line(LanguageText(kMsgMeasured, "Measured"), value(r.measured))
          << line(LanguageText(kMsgReference, "Reference"), value(r.reference))
          << line(LanguageText(kMsgWarning, "Warning"), band(r.lowerWarning, r.upperWarning))
          << line(LanguageText(kMsgAlarm, "Alarm"), band(r.lowerAlarm, r.upperAlarm)) << where;
    return lines.join(QLatin1Char('\n'));
}

QString alarmReadOutText(const AlarmSeries& series, std::size_t i, bool feet) {
    // An index past the series gives an empty text, so a stale index shows nothing.
    if (i >= series.pointCount()) {
        return {};
    }
    const QString at = lengthText(series.x[i], feet);
    const std::vector<AlarmField> out = alarmFieldsAt(series, i);
    // A point with positive height or any field out of alarm lists each such field as "Strip s
    // Field f", one per line.
    if (series.height[i] > 0 || !out.empty()) {
        QStringList fields;
        for (const AlarmField& f : out) {
            fields << QStringLiteral("%1 %2 %3 %4")
                          .arg(LanguageText(12, "Strip"))
                          .arg(f.strip)
                          .arg(LanguageText(13, "Field"))
                          .arg(f.field);
        }
        return line(LanguageText(kMsgScanAt, "Scan at"), at) + QLatin1Char('\n') +
               LanguageText(kMsgFieldsOut, "Out of alarm:") + QLatin1Char('\n') +
               fields.join(QLatin1Char('\n'));
    }
    // The two framing points (height 0, lowest and highest sheet) come first and last.
    if (i == 0) {
        return line(LanguageText(kMsgRunStart, "Start of the run"), at);
    }
    // With a single point, i == 0 has already returned as the start, so the last point is only
    // reached when there are two or more.
    if (i + 1 == series.pointCount()) {
        return line(LanguageText(kMsgRunEnd, "End of the run"), at);
    }
    // Any other point is a scan of height 0 with no field out of alarm.
    return line(LanguageText(kMsgScanAt, "Scan at"), at) + QLatin1Char('\n') +
           LanguageText(kMsgAllInside, "All fields inside the alarm tolerance");
}
