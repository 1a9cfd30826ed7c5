#include "cli/installation_job.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <string>

#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/measurement_rows.h"
#include "jobdata/query_values.h"
#include "jobdata/strip_rows.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

InstallationJob::InstallationJob(const QString& folder, std::int32_t jobNr, bool feet,
                                 int language) {
    const QString base = files::AddPathDelimiter(files::normalized(folder));
    const QString dataFolder = files::resolveNoCase(base, QStringLiteral("Data"));
    if (!QFileInfo(dataFolder).isDir()) {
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
    if (m_found) {
        FillJobState(0, base, m_row);
    }
    ViewerState& st = viewerState();
    st.UnitLength = feet ? 1 : 0;
    st.JobNr = jobNr;
    st.JobDataPath = base;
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

namespace {

void fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

}  // namespace

QString languageMessage(int number, const char* fallback) {
    const QString text = LanguageText(number);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

QString languageCaption(int tag, const char* fallback) {
    for (const TObjLanguage& entry : CaptionEntries()) {
        if (entry.number == tag && entry.kind == QLatin1Char('C')) {
            return entry.text;
        }
    }
    return QString::fromLatin1(fallback);
}

bool readTrendSeries(InstallationJob& job, std::int32_t strip, std::int32_t field,
                     TrendSeries& series) {
    const ViewerState& st = viewerState();
    TrendRows rows;
    if (strip == 0 || field == 0) {
        rows.result = 1;
    } else {
        rows = ReadTrendRows(job.dbJob, job.dbMeas, strip, field);
    }
    switch (rows.result) {
        case 0:
            break;
        case 1:
            fail(QStringLiteral("No trend: strip %1 field %2 of job %3 has no measurement.")
                     .arg(strip)
                     .arg(field)
                     .arg(st.JobNr));
            return false;
        case 3:
            fail(QStringLiteral("No trend: job %1 is not in the job table.").arg(st.JobNr));
            return false;
        default:
            fail(QStringLiteral("No trend: the measurement table %1 has no column rif.")
                     .arg(rows.jobCode));
            return false;
    }
    series = FillTrendSeries(trendInputFrom(std::move(rows), field, st.StripeNr(strip) == 101,
                                            st.PaperLength, st.UnitLength));
    return true;
}

bool readAlarmSeries(InstallationJob& job, bool density, AlarmSeries& series) {
    const ViewerState& st = viewerState();
    AlarmRows rows = ReadAlarmRows(job.dbJob, job.dbMeas);
    switch (rows.status) {
        case AlarmRows::Loaded:
            break;
        case AlarmRows::JobRowMissing:
            fail(QString::number(st.JobNr) + QStringLiteral(" LAVORO NON PRESENTE!"));
            return false;
        case AlarmRows::OldVersion:
            fail(QStringLiteral("ERROR VERSION DB!!"));
            return false;
        case AlarmRows::NoJob:
            return false;
    }
    if (rows.rows.empty()) {
        fail(languageMessage(18, "This job has no measurements."));
        return false;
    }
    series = FillAlarmSeries(alarmInputFrom(
        std::move(rows), density ? kDensityAlarm : kDotAreaAlarm,
        [](int f, int s) { return viewerState().FullField(f, s); }, st.PaperLength, st.UnitLength));
    return true;
}

bool readStripFigures(InstallationJob& job, std::int32_t strip,
                      std::vector<StripFieldFigures>& fields) {
    const ViewerState& st = viewerState();
    const StripRows rows = readStripRows(job.dbJob, st.JobNr);
    if (rows.status != StripRows::Loaded) {
        fail(QString::number(st.JobNr) + QLatin1Char(' ') +
             languageMessage(17, "is missing from the job table."));
        return false;
    }
    fillStripColors(StripColors(), rows.memos);
    const StripTable table = StripTable::fromMemos(rows.memos);
    StripLayout layout;
    layout.fieldCount = st.FieldCount(strip);
    for (int f = 1; f <= ViewerState::kFields; ++f) {
        layout.fullField[std::size_t(f - 1)] = st.FullField(f, strip);
    }
    layout.unitLength = st.UnitLength;
    fields = stripFigures(table, StripColors(), strip, layout);
    return true;
}
