// ostrel-cli trend and alarm: the figures of a trend window and of an alarm window, computed
// by the same code as the windows from an installation folder read where it lies (nothing
// is copied or written). Trend prints the six lines of the chart, alarm the stair-step
// points; --json prints one object instead. Where the window would not appear or would
// show a message instead of its chart, the reason goes to standard error and the exit
// status is 1.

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

// JSON has no infinities: a value the arithmetic could not give is null there.
std::string jsonNumber(double value) {
    return std::isfinite(value) ? number(value) : "null";
}

std::string jsonString(const QString& text) {
    std::string out = "\"";
    for (const char c : text.toStdString()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(u));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int runTrend(const QStringList& arguments) {
    QStringList args = arguments;
    const bool feet = takeFlag(args, "--feet");
    const bool json = takeFlag(args, "--json");
    if (args.size() != 4) {
        throw ostrel::Error(
            "usage: ostrel-cli trend INSTALLATION JOB STRIP FIELD [--feet] [--json]");
    }
    const std::int32_t jobNr = integerArgument(args[1], "JOB");
    const std::int32_t strip = integerArgument(args[2], "STRIP");
    const std::int32_t field = integerArgument(args[3], "FIELD");

    InstallationJob inst(args[0], jobNr, feet);
    TrendSeries series;
    if (!readTrendSeries(inst, strip, field, series)) {
        return 1;
    }

    const char* columns[] = {"x",         "measured",      "upper_warning", "upper_alarm",
                             "reference", "lower_warning", "lower_alarm"};
    auto values = [&series](std::size_t i) {
        return std::vector<double>{
            series.x[i],          series.measured[i],  series.upperWarning[i],
            series.upperAlarm[i], series.reference[i], series.lowerWarning[i],
            series.lowerAlarm[i]};
    };
    TsvOut out;
    if (!json) {
        for (const char* c : columns) {
            out.field(c);
        }
        out.endLine();
        for (std::size_t i = 0; i < series.pointCount(); ++i) {
            for (double v : values(i)) {
                out.field(number(v));
            }
            out.endLine();
        }
        return 0;
    }
    const QString title = languageMessage(12, "Strip") + QLatin1Char(' ') + QString::number(strip) +
                          QLatin1Char(' ') + languageMessage(13, "Field") + QLatin1Char(' ') +
                          QString::number(field);
    std::string text = "{\"caption\": " + jsonString(title) + ", \"mode\": \"" +
                       (series.dotAreaMode ? "dot area" : "density") + "\", \"range\": [" +
                       jsonNumber(series.minimum) + ", " + jsonNumber(series.maximum) +
                       "], \"columns\": [";
    for (std::size_t c = 0; c < std::size(columns); ++c) {
        text += (c ? ", \"" : "\"") + std::string(columns[c]) + "\"";
    }
    text += "], \"rows\": [";
    for (std::size_t i = 0; i < series.pointCount(); ++i) {
        text += i ? ", [" : "[";
        bool first = true;
        for (double v : values(i)) {
            text += (first ? "" : ", ") + jsonNumber(v);
            first = false;
        }
        text += "]";
    }
    text += "]}";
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
    const QString status = series.scanPassed ? languageMessage(10, "In tolerance")
                                             : languageMessage(11, "Out of tolerance");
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
    {"trend", "INSTALLATION JOB STRIP FIELD [--feet] [--json]",
     "print the lines of a field's trend chart (tab-separated, or one JSON object)", runTrend}};
CommandRegistrar alarmCommand{{"alarm", "INSTALLATION JOB --kind density|dotarea [--feet] [--json]",
                               "print the steps of the density or dot area alarm chart of a job",
                               runAlarm}};

}  // namespace
