// ostrel-cli trend and alarm: the figures of a trend window and of an alarm window, computed
// by the same code as the windows from an installation folder read where it lies (nothing
// is copied or written). Trend prints the six lines of the chart, alarm the stair-step
// points; --json prints one object instead. Where the window would not appear or would
// show a message instead of its chart, the reason goes to standard error and the exit
// status is 1.

#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "figures/alarm_model.h"
#include "figures/trend_model.h"
#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/measurement_rows.h"
#include "jobdata/query_values.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/localsql/connection.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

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

void fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

// A message of the language file in English, or fallback when the file is not found.
QString message(int number, const char* fallback) {
    const QString text = LanguageText(number);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// A caption of the language file by Tag, as the window that carries the Tag shows it.
QString caption(int tag, const char* fallback) {
    for (const TObjLanguage& entry : CaptionEntries()) {
        if (entry.number == tag && entry.kind == QLatin1Char('C')) {
            return entry.text;
        }
    }
    return QString::fromLatin1(fallback);
}

std::int32_t integerArgument(const QString& text, const char* what) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        throw ostrel::Error(std::string(what) + " must be a whole number, not \"" +
                            text.toStdString() + "\"");
    }
    return value;
}

// The installation's job table and measurement tables, with the table password registered
// as the viewer does; the open job taken from the job row of jobNr as the job dialog takes
// it. A job missing from the table leaves JobNr set, so the reading reports it as the
// windows do.
struct Installation {
    localsql::Connection dbJob{"dbJob"};
    localsql::Connection dbMeas{"dbMeas"};

    Installation(const QString& folder, std::int32_t jobNr, bool feet) {
        if (!QFileInfo(folder).isDir()) {
            throw ostrel::Error("\"" + folder.toStdString() + "\" is not an installation folder");
        }
        const QString base = files::AddPathDelimiter(folder);
        PointConnection(dbJob, files::resolveNoCase(base, QStringLiteral("Data")));
        PointConnection(dbMeas, files::resolveNoCase(base, QStringLiteral("Meas")));

        LoadLanguageFile(languageFilePath(), 1);
        ViewerState& st = viewerState();
        st.UnitLength = feet ? 1 : 0;
        {
            localsql::Query job(dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(jobNr));
            if (job.next()) {
                FillJobState(0, base, currentRow(job));
            }
        }
        st.JobNr = jobNr;
        st.JobDataPath = base;
    }
};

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
    Installation inst(args[0], jobNr, feet);

    TrendRows rows;
    if (strip == 0 || field == 0) {
        rows.result = 1;
    } else {
        rows = ReadTrendRows(inst.dbJob, inst.dbMeas, strip, field);
    }
    switch (rows.result) {
        case 0:
            break;
        case 1:
            fail(QStringLiteral("No trend: strip %1 field %2 of job %3 has no measurement.")
                     .arg(strip)
                     .arg(field)
                     .arg(jobNr));
            return 1;
        case 3:
            fail(QStringLiteral("No trend: job %1 is not in the job table.").arg(jobNr));
            return 1;
        default:
            fail(QStringLiteral("No trend: the measurement table %1 has no column rif.")
                     .arg(rows.jobCode));
            return 1;
    }

    const ViewerState& st = viewerState();
    const TrendSeries series = FillTrendSeries(trendInputFrom(
        std::move(rows), field, st.StripeNr(strip) == 101, st.PaperLength, st.UnitLength));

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
    const QString title = message(12, "Strip") + QLatin1Char(' ') + QString::number(strip) +
                          QLatin1Char(' ') + message(13, "Field") + QLatin1Char(' ') +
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
    Installation inst(args[0], jobNr, feet);

    AlarmRows rows = ReadAlarmRows(inst.dbJob, inst.dbMeas);
    switch (rows.status) {
        case AlarmRows::Loaded:
            break;
        case AlarmRows::JobRowMissing:
            fail(QString::number(jobNr) + QStringLiteral(" LAVORO NON PRESENTE!"));
            return 1;
        case AlarmRows::OldVersion:
            fail(QStringLiteral("ERROR VERSION DB!!"));
            return 1;
        case AlarmRows::NoJob:
            return 1;
    }
    if (rows.rows.empty()) {
        fail(message(18, "This job has no measurements."));
        return 1;
    }

    const ViewerState& st = viewerState();
    const AlarmSeries series = FillAlarmSeries(alarmInputFrom(
        std::move(rows), density ? kDensityAlarm : kDotAreaAlarm,
        [](int f, int s) { return viewerState().FullField(f, s); }, st.PaperLength, st.UnitLength));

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
    const QString title =
        density ? caption(1013, "Density Alarm Trend") : caption(1014, "Dot Area Alarm Trend");
    const QString status =
        series.scanPassed ? message(10, "In tolerance") : message(11, "Out of tolerance");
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
