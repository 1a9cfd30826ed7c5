// ostrel-cli report: the printed job report of a trend, strip or alarm window as a PDF
// file, made by the same code as printing the window: the chart or the strip pictures go
// through the picture files into the report template. The installation folder is read
// where it lies and nothing is written into it; the PDF appears only once complete (OUT "-":
// on standard output).

#include <QPainter>
#include <QPrinter>

#include <string>
#include <vector>

#include "charts/alarm_chart.h"
#include "charts/strip_picture.h"
#include "charts/swatch.h"
#include "charts/trend_chart.h"
#include "cli/commands.h"
#include "cli/installation_job.h"
#include "figures/chart_paging.h"
#include "figures/report_layout.h"
#include "output/job_report.h"
#include "output/printing.h"
#include "platform/core/error.h"
#include "platform/files/output_road.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

namespace {

// optionsOf also reads this text for scanOptions. --trend, --strip, --alarm and --language each
// take the next word as a value. FIELD, the second value of --trend, looks like no option, so it
// passes as an argument word.
constexpr const char* kUsage =
    "INSTALLATION JOB ( --trend STRIP FIELD | --strip STRIP | --alarm density|dotarea ) OUT.pdf "
    "[--feet] [--language N]";

enum class ReportKind { Trend, Strip, Alarm };

// strip and field serve the trend and strip views; density serves only the alarm view.
struct ReportRequest {
    ReportKind kind = ReportKind::Trend;
    std::int32_t strip = 0;
    std::int32_t field = 0;
    bool density = true;
};

// Takes the one view option out of args.
ReportRequest takeView(QStringList& args) {
    // --trend is taken out by hand here because it carries two values; the other views go through
    // takeOption. Each view found adds to views, so giving none or two is a wrong use. A repeated
    // --strip is left in args by takeOption and refused later as an unknown option.
    ReportRequest request;
    int views = 0;
    const qsizetype trendAt = args.indexOf(QStringLiteral("--trend"));
    if (trendAt >= 0) {
        // --trend at index i needs words at i+1 and i+2. With {"inst", "7", "--trend", "1"},
        // trendAt is 2, and 4 >= 4 makes it a wrong use.
        if (trendAt + 2 >= args.size()) {
            throw UsageError("option --trend needs STRIP and FIELD");
        }
        request.kind = ReportKind::Trend;
        request.strip = integerArgument(args[trendAt + 1], "STRIP");
        request.field = integerArgument(args[trendAt + 2], "FIELD");
        args.remove(trendAt, 3);
        ++views;
    }
    const QString strip = takeOption(args, QStringLiteral("--strip"));
    if (!strip.isNull()) {
        request.kind = ReportKind::Strip;
        request.strip = integerArgument(strip, "STRIP");
        // Only the strip view checks the range here; the strip of a trend is left to
        // readTrendSeries.
        if (request.strip < 1 || request.strip > ViewerState::kStrips) {
            throw ostrel::Error("STRIP must be 1, 2, 3 or 4: " + strip.toStdString());
        }
        ++views;
    }
    const QString alarm = takeOption(args, QStringLiteral("--alarm"));
    if (!alarm.isNull()) {
        if (alarm != QLatin1String("density") && alarm != QLatin1String("dotarea")) {
            throw UsageError("--alarm takes density or dotarea, not " + alarm.toStdString());
        }
        request.kind = ReportKind::Alarm;
        request.density = alarm == QLatin1String("density");
        ++views;
    }
    if (views != 1) {
        throw UsageError("give one of --trend, --strip and --alarm");
    }
    return request;
}

// Makes the picture files of the request; false (after saying why) where the window would
// show nothing. title3 receives the window's caption.
bool savePictures(InstallationJob& job, const ReportRequest& request, QString& title3) {
    // Each view reads its figures first. When the reading fails, it returns false without making a
    // picture; the reading has already said why on standard error.
    switch (request.kind) {
        case ReportKind::Trend: {
            TrendSeries series;
            if (!readTrendSeries(job, request.strip, request.field, series)) {
                return false;
            }
            title3 = QStringLiteral("%1 %2 %3 %4")
                         .arg(LanguageText(12))
                         .arg(request.strip)
                         .arg(LanguageText(13))
                         .arg(request.field);
            const ChartPaging paging(int(series.pointCount()));
            report::SaveChartPicture([&](QPainter& painter, const QRect& rect) {
                renderTrendChart(painter, rect, series, paging, paging.pageTitle(LanguageText(19)));
            });
            return true;
        }
        case ReportKind::Alarm: {
            AlarmSeries series;
            if (!readAlarmSeries(job, request.density, series)) {
                return false;
            }
            title3 = request.density ? languageCaption(1013, "Density Alarm Trend")
                                     : languageCaption(1014, "Dot Area Alarm Trend");
            const ChartPaging paging(int(series.pointCount()));
            report::SaveChartPicture([&](QPainter& painter, const QRect& rect) {
                renderAlarmChart(painter, rect, series, paging, paging.pageTitle(LanguageText(19)),
                                 LanguageText(2005));
            });
            return true;
        }
        case ReportKind::Strip: {
            std::vector<StripFieldFigures> fields;
            if (!readStripFigures(job, request.strip, fields)) {
                return false;
            }
            title3 = LanguageText(12) + QLatin1Char(' ') + QString::number(request.strip);
            StripPaintStyle style;
            style.background = Qt::white;
            style.textFont = stripTextFont();
            style.titleFont = stripTitleFont();
            style.halftone = buildHalftoneBitmap();
            // The row titles as the strip window labels them (Tags 6001-6008).
            const char* const english[] = {"Reference value", "Wavelength",      "Warning",
                                           "Alarm",           "Average value",   "Std. deviation",
                                           "Out of alarm",    "Out of alarm (%)"};
            // english[r] is the fallback for Tag 6001 + r, so the two lists must stay in the same
            // order.
            std::array<QString, 8> titles;
            for (std::size_t r = 0; r < titles.size(); ++r) {
                titles[r] = languageCaption(6001 + int(r), english[r]);
            }
            QImage image;  // keeps the size of the first picture, as the window's does
            // The strip's fields are cut into ranges. Each range is drawn into the same image and
            // saved under its own picture file name.
            for (const report::StripPictureRange& range :
                 report::stripPictureRanges(job.job().layout.FieldCount(request.strip))) {
                DrawStripBlock(image, fields, titles, range.first, range.last, style);
                report::SaveGraphicAsMetafile(report::picturePath(range.fileName), image);
            }
            return true;
        }
    }
    // Reached only by a kind outside the three views.
    return false;
}

int runReport(const QStringList& arguments) {
    QStringList args = arguments;
    // The flag and the language option leave args first, then the view, so expectArguments counts
    // only INSTALLATION, JOB and OUT.
    const bool feet = takeFlag(args, QStringLiteral("--feet"));
    const QString languageText =
        takeOption(args, QStringLiteral("--language"), QStringLiteral("1"));
    const std::int32_t language = integerArgument(languageText, "N");
    // The number must lie from 1 to kLanguageCount, so "0" is refused here, with the range named.
    if (language < 1 || language > kLanguageCount) {
        throw ostrel::Error("--language takes 1 to " + std::to_string(kLanguageCount) + ", not " +
                            languageText.toStdString());
    }
    const ReportRequest request = takeView(args);
    expectArguments(args, 3);
    const std::int32_t jobNr = integerArgument(args[1], "JOB");
    const QString out = args[2];

    files::OutputRules rules;
    rules.installations = {args[0]};
    rules.binary = true;
    // The output is opened before the installation, so a refused OUT is reported before any table
    // is read.
    files::OutputRoad file(out, rules);
    InstallationJob job(args[0], jobNr, feet, language);
    // Picture files are deleted before this run makes its own, and deleted again when the view has
    // nothing to show, so no picture of an earlier run stays beside this run's.
    report::DeletePictureFiles();
    report::ReportTitles titles;
    if (!savePictures(job, request, titles.title3)) {
        report::DeletePictureFiles();
        // savePictures has already said why on standard error; the PDF is never committed.
        return 1;
    }
    titles.title1 = report::titleText(languageCaption(100, "Machine:"), job.name());
    titles.title2 = report::titleText(languageCaption(101, "Job:"), job.job().name);
    const report::PreparedReport prepared = report::PrepareJobReport(titles);

    QPrinter printer(QPrinter::HighResolution);
    printInto(printer, file);
    printer.setDocName(titles.title3);
    report::PrintJobReport(prepared, printer);
    // The commit comes last, after the whole report has been printed into the output.
    file.commit();
    return 0;
}

CommandRegistrar reportCommand{
    {"report", kUsage,
     "write the printed job report of a trend, strip or alarm window of a job as a PDF file",
     runReport}};

}  // namespace
