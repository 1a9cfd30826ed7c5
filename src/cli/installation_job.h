#pragma once
// A job of an installation as the command-line tools open it: the job table and the
// measurement tables read where they lie (nothing is copied, no settings file written), the
// language file loaded, and the open job built from the job row by the same code as the
// job dialog's confirmation, without touching the program state.

#include <QString>

#include <cstdint>
#include <vector>

#include "figures/alarm_model.h"
#include "figures/strip_model.h"
#include "figures/trend_model.h"

#include "jobdata/open_job/job_row.h"
#include "jobdata/open_job/open_job.h"
#include "platform/localsql/connection.h"

class InstallationJob {
public:
    // folder: the installation folder (holding Data and Meas, any case); language: number of
    // the language whose texts LanguageText gives (1 English). Raises ostrel::Error when the
    // folder has no Data folder. A job missing from the job table leaves found() false and
    // JobNr set, so that the readings of the windows report it as the windows do.
    InstallationJob(const QString& folder, std::int32_t jobNr, bool feet, int language = 1);

    bool found() const { return m_found; }
    const JobRow& row() const { return m_row; }
    // The installation's name: the name of its folder.
    QString name() const { return m_name; }
    // The open job; each reading opens its view on it (openJobForView).
    OpenJob& job() { return m_job; }

    localsql::Connection dbJob{"dbJob"};
    localsql::Connection dbMeas{"dbMeas"};

private:
    JobRow m_row;
    OpenJob m_job;
    QString m_name;
    bool m_found = false;
};

// A whole number given for what (a word of the usage, as "JOB"); raises ostrel::Error
// naming it when text is none.
std::int32_t integerArgument(const QString& text, const char* what);

// A caption of the language file by Tag, as the window that carries the Tag shows it.
QString languageCaption(int tag, const char* fallback);

// The readings of the windows for the open job of job. Each returns false, after writing to
// standard error why, where its window would show nothing or a message instead.
// The trend of field of strip, as the trend window draws it.
// statistics (when given) receives the field statistics the window shows.
bool readTrendSeries(InstallationJob& job, std::int32_t strip, std::int32_t field,
                     TrendSeries& series, TrendStatistics* statistics = nullptr);
// The density (kDensityAlarm) or dot area alarm steps, as the alarm window draws them.
bool readAlarmSeries(InstallationJob& job, bool density, AlarmSeries& series);
// The fields of strip (1..4) with their figures, as the strip window draws them (the strip
// colours filled from the job row, as a strip window's first load fills them).
bool readStripFigures(InstallationJob& job, std::int32_t strip,
                      std::vector<StripFieldFigures>& fields);
