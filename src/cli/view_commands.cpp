// ostrel-cli trend and alarm: the figures of a trend window and of an alarm window, computed
// by the same code as the windows from an installation folder read where it lies (nothing
// is copied or written). Trend prints the six lines of the chart (--stats: the field
// statistics the window shows instead), alarm the stair-step points; --json prints one
// object instead. Numbers are the shortest text that reads back as the same value; the
// trend's 32-bit values (a density's measured and reference lines) as 32-bit values. Where the
// window would not appear or would show a message instead of its chart, the reason goes to standard
// error and the exit status is 1.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/installation_job.h"
#include "figures/alarm_model.h"
#include "figures/trend_model.h"
#include "platform/core/error.h"
#include "settings/language.h"

namespace {

// The shortest plain decimal that reads back as the same double.
std::string number(double value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    }
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::to_string(value);
}

// A value the chart holds in single precision: the shortest plain decimal that reads back
// as the same 32-bit value (1.35, not 1.350000023841858).
std::string singleNumber(double value) {
    const float single = float(value);
    if (!std::isfinite(value) || double(single) != value) {
        return number(value);
    }
    char buffer[80];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, single, std::chars_format::fixed);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : number(value);
}

// JSON has no infinities: a value the arithmetic could not give is null there.
std::string jsonNumber(const std::string& text) {
    return text == "nan" || text == "inf" || text == "-inf" ? "null" : text;
}
std::string jsonNumber(double value) {
    return jsonNumber(number(value));
}

// A point's seven numbers as text: x, measured, upper warning, upper alarm, reference,
// lower warning, lower alarm. In density mode measured and reference are 32-bit values.
std::vector<std::string> pointTexts(const TrendSeries& series, std::size_t i) {
    const auto single = [&series](double v) {
        return series.dotAreaMode ? number(v) : singleNumber(v);
    };
    return {
        number(series.x[i]),          single(series.measured[i]),  number(series.upperWarning[i]),
        number(series.upperAlarm[i]), single(series.reference[i]), number(series.lowerWarning[i]),
        number(series.lowerAlarm[i])};
}

// The field statistics as the window shows them: count, mean, standard deviation, the share
// out of alarm in percent and Cpk (empty, or null in JSON, where there is none).
const char* const kStatisticsColumns[] = {"count", "mean", "std_deviation", "out_of_alarm_share",
                                          "cpk"};
std::vector<std::string> statisticsTexts(const TrendStatistics& st) {
    return {std::to_string(st.count), number(st.mean), number(st.stdDeviation),
            number(st.outOfAlarmShare * 100), st.cpk ? number(*st.cpk) : std::string()};
}

int runTrend(const QStringList& arguments) {
    QStringList args = arguments;
    const bool feet = takeFlag(args, "--feet");
    const bool json = takeFlag(args, "--json");
    const bool stats = takeFlag(args, "--stats");
    if (args.size() != 4) {
        throw ostrel::Error(
            "usage: ostrel-cli trend INSTALLATION JOB STRIP FIELD [--feet] [--json] [--stats]");
    }
    const std::int32_t jobNr = integerArgument(args[1], "JOB");
    const std::int32_t strip = integerArgument(args[2], "STRIP");
    const std::int32_t field = integerArgument(args[3], "FIELD");

    InstallationJob inst(args[0], jobNr, feet);
    TrendSeries series;
    TrendStatistics statistics;
    if (!readTrendSeries(inst, strip, field, series, &statistics)) {
        return 1;
    }

    const char* columns[] = {"x",         "measured",      "upper_warning", "upper_alarm",
                             "reference", "lower_warning", "lower_alarm"};
    TsvOut out;
    if (!json && stats) {
        for (const char* c : kStatisticsColumns) {
            out.field(c);
        }
        out.endLine();
        for (const std::string& v : statisticsTexts(statistics)) {
            out.field(v);
        }
        out.endLine();
        return 0;
    }
    if (!json) {
        for (const char* c : columns) {
            out.field(c);
        }
        out.endLine();
        for (std::size_t i = 0; i < series.pointCount(); ++i) {
            for (const std::string& v : pointTexts(series, i)) {
                out.field(v);
            }
            out.endLine();
        }
        return 0;
    }
    const QString title = LanguageText(12, "Strip") + QLatin1Char(' ') + QString::number(strip) +
                          QLatin1Char(' ') + LanguageText(13, "Field") + QLatin1Char(' ') +
                          QString::number(field);
    std::string text = "{\"caption\": " + jsonString(title) + ", \"mode\": \"" +
                       (series.dotAreaMode ? "dot area" : "density") + "\", \"range\": [" +
                       jsonNumber(series.minimum) + ", " + jsonNumber(series.maximum) +
                       "], \"statistics\": {";
    const std::vector<std::string> figures = statisticsTexts(statistics);
    for (std::size_t c = 0; c < figures.size(); ++c) {
        text += (c ? ", \"" : "\"") + std::string(kStatisticsColumns[c]) +
                "\": " + (figures[c].empty() ? "null" : jsonNumber(figures[c]));
    }
    text += "}";
    if (!stats) {
        text += ", \"columns\": [";
        for (std::size_t c = 0; c < std::size(columns); ++c) {
            text += (c ? ", \"" : "\"") + std::string(columns[c]) + "\"";
        }
        text += "], \"rows\": [";
        for (std::size_t i = 0; i < series.pointCount(); ++i) {
            text += i ? ", [" : "[";
            bool first = true;
            for (const std::string& v : pointTexts(series, i)) {
                text += (first ? "" : ", ") + jsonNumber(v);
                first = false;
            }
            text += "]";
        }
        text += "]";
    }
    text += "}";
    out.field(text);
    out.endLine();
    return 0;
}

int runAlarm(const QStringList& arguments) {
    QStringList args = arguments;
    const bool feet = takeFlag(args, "--feet");
    const bool json = takeFlag(args, "--json");
    const QString kindName = takeOption(args, "--kind");
    if (args.size() != 2 || (kindName != "density" && kindName != "dotarea")) {
        throw ostrel::Error(
            "usage: ostrel-cli alarm INSTALLATION JOB --kind density|dotarea [--feet] [--json]");
    }
    const std::int32_t jobNr = integerArgument(args[1], "JOB");
    const bool density = kindName == "density";
    InstallationJob inst(args[0], jobNr, feet);

    AlarmSeries series;
    if (!readAlarmSeries(inst, density, series)) {
        return 1;
    }

    TsvOut out;
    if (!json) {
        out.field("x");
        out.field("out_of_alarm");
        out.endLine();
        for (std::size_t i = 0; i < series.pointCount(); ++i) {
            out.field(number(series.x[i]));
            out.field(number(series.height[i]));
            out.endLine();
        }
        return 0;
    }
    const QString title = density ? languageCaption(1013, "Density Alarm Trend")
                                  : languageCaption(1014, "Dot Area Alarm Trend");
    const QString status =
        series.scanPassed ? LanguageText(10, "In tolerance") : LanguageText(11, "Out of tolerance");
    std::string text = "{\"caption\": " + jsonString(title) + ", \"kind\": \"" +
                       kindName.toStdString() + "\", \"points\": [";
    for (std::size_t i = 0; i < series.pointCount(); ++i) {
        text +=
            (i ? ", [" : "[") + jsonNumber(series.x[i]) + ", " + jsonNumber(series.height[i]) + "]";
    }
    text += "], \"passed\": " + std::string(series.scanPassed ? "true" : "false") +
            ", \"status\": " + jsonString(status) + "}";
    out.field(text);
    out.endLine();
    return 0;
}

CommandRegistrar trendCommand{
    {"trend", "INSTALLATION JOB STRIP FIELD [--feet] [--json] [--stats]",
     "print the lines of a field's trend chart (tab-separated, or one JSON object with the "
     "field statistics; --stats: the statistics instead of the points)",
     runTrend}};
CommandRegistrar alarmCommand{{"alarm", "INSTALLATION JOB --kind density|dotarea [--feet] [--json]",
                               "print the steps of the density or dot area alarm chart of a job",
                               runAlarm}};

}  // namespace
