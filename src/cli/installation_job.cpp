/*
 * Opens one job of an installation folder for the command-line tools and reads its trend, alarm
 * and strip figures. InstallationJob resolves the Data and Meas folders without regard to case,
 * points dbJob and dbMeas at them, loads the language file, reads the job's row by Nr and builds
 * an OpenJob from it. The read functions take that InstallationJob, let openJobForView read
 * through its two connections, and turn each failing status into a line on standard error with a
 * false result. Only on success do they fill the caller's output.
 */
#include "cli/installation_job.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <string>

#include "jobdata/data_module.h"
#include "jobdata/open_job/query_values.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "settings/language.h"

// Only a missing Data folder throws. When no row has the number, m_found stays false and the
// OpenJob is still built from the empty row.
InstallationJob::InstallationJob(const QString& folder, std::int32_t jobNr, bool feet,
                                 int language) {
    const QString base = files::AddPathDelimiter(files::normalized(folder));
    const QString dataFolder = files::resolveNoCase(base, QStringLiteral("Data"));
    if (!files::isFolder(dataFolder)) {
        throw ostrel::Error("no Data folder in the installation folder " + folder.toStdString());
    }
    m_name = QDir(base).dirName();
    PointConnection(dbJob, dataFolder);
    PointConnection(dbMeas, files::resolveNoCase(base, QStringLiteral("Meas")));

    LoadLanguageFile(languageFilePath(), language);
    {
        localsql::Query job(dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(jobNr));
        if (job.next()) {
            m_row = currentRow(job);
            m_found = true;
        }
    }
    // The number is set after building, so messages name the job that was asked for even when its
    // row was not found.
    m_job = buildOpenJob(base, m_row, feet ? 1 : 0);
    m_job.number = jobNr;
}

// Base 10 only: "12" gives 12, while "12a", "0x1F" or a number outside the int range throws.
std::int32_t integerArgument(const QString& text, const char* what) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        throw ostrel::Error(std::string(what) + " must be a whole number, not \"" +
                            text.toStdString() + "\"");
    }
    return value;
}

namespace {

// Prints only; the caller returns false.
void fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

}  // namespace

// The first caption entry (kind 'C') with the tag wins; without one the Latin-1 fallback is
// returned.
QString languageCaption(int tag, const char* fallback) {
    for (const TObjLanguage& entry : CaptionEntries()) {
        if (entry.number == tag && entry.kind == QLatin1Char('C')) {
            return entry.text;
        }
    }
    return QString::fromLatin1(fallback);
}

bool readTrendSeries(InstallationJob& job, std::int32_t strip, std::int32_t field,
                     TrendSeries& series, TrendStatistics* statistics) {
    OpenJob& open = job.job();
    // The job is opened for viewing only when both strip and field are non-zero.
    if (strip != 0 && field != 0) {
        openJobForView(open, job.dbJob, job.dbMeas);
    }
    TrendResult result = trendOfField(open, strip, field);
    switch (result.status) {
        case TrendStatus::Loaded:
            break;
        case TrendStatus::NoMeasurement:
            fail(QStringLiteral("No trend: strip %1 field %2 of job %3 has no measurement.")
                     .arg(strip)
                     .arg(field)
                     .arg(open.number));
            return false;
        case TrendStatus::JobRowMissing:
        // A missing row and a missing job get the same message.
        case TrendStatus::NoJob:
            fail(QStringLiteral("No trend: job %1 is not in the job table.").arg(open.number));
            return false;
        case TrendStatus::OldVersion:
            fail(QStringLiteral("No trend: the measurement table %1 has no column rif.")
                     .arg(result.jobCode));
            return false;
    }
    series = std::move(result.series);
    // Statistics are copied only when the caller passes somewhere to put them.
    if (statistics != nullptr) {
        *statistics = result.statistics;
    }
    return true;
}

bool readAlarmSeries(InstallationJob& job, bool density, AlarmSeries& series) {
    OpenJob& open = job.job();
    openJobForView(open, job.dbJob, job.dbMeas);
    AlarmResult result = alarmOfJob(open, density ? kDensityAlarm : kDotAreaAlarm);
    switch (result.status) {
        case AlarmStatus::Loaded:
            break;
        case AlarmStatus::JobRowMissing:
            fail(QString::number(open.number) + QStringLiteral(" LAVORO NON PRESENTE!"));
            return false;
        case AlarmStatus::OldVersion:
            fail(QStringLiteral("ERROR VERSION DB!!"));
            return false;
        case AlarmStatus::NoMeasurements:
            fail(LanguageText(18, "This job has no measurements."));
            return false;
        // No job gives false without a message.
        case AlarmStatus::NoJob:
            return false;
    }
    series = std::move(result.series);
    return true;
}

bool readStripFigures(InstallationJob& job, std::int32_t strip,
                      std::vector<StripFieldFigures>& fields) {
    OpenJob& open = job.job();
    openJobForView(open, job.dbJob, job.dbMeas, false);
    StripColorTable colours;
    const StripResult result = stripOfJob(open, colours);
    // Any status but Loaded is reported as the job missing from the job table.
    if (result.status != StripStatus::Loaded) {
        fail(QString::number(open.number) + QLatin1Char(' ') +
             LanguageText(17, "is missing from the job table."));
        return false;
    }
    // The colours that stripOfJob filled in go into the figures of the requested strip.
    fields = stripFigures(result.table, colours, strip, stripLayout(open, strip));
    return true;
}
