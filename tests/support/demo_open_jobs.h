#pragma once
// The jobs of a demo installation opened as a view opens them: the job row read from the
// job table, the open job built and checked on connections of the test's own.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "jobdata/open_job/open_job.h"
#include "jobdata/open_job/query_values.h"
#include "platform/localsql/connection.h"

class DemoJobOpener {
public:
    explicit DemoJobOpener(const QString& folder)
        : m_folder(folder), m_dbJob("dbJob"), m_dbMeas("dbMeas") {
        PointConnection(m_dbJob, folder + "Data/");
        PointConnection(m_dbMeas, folder + "Meas/");
    }
    // The job row of Nr nr; an empty row when there is none.
    JobRow row(std::int32_t nr) {
        localsql::Query q(m_dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(nr));
        return q.next() ? currentRow(q) : JobRow{};
    }
    // The job of a row opened for a view, in metres (unit 0) or feet.
    OpenJob open(const JobRow& row, std::uint8_t unit = 0) {
        OpenJob job = buildOpenJob(m_folder, row, unit);
        openJobForView(job, m_dbJob, m_dbMeas);
        return job;
    }
    OpenJob open(const demo::DemoJob& job, std::uint8_t unit = 0) {
        return open(row(job.nr), unit);
    }

private:
    QString m_folder;
    localsql::Connection m_dbJob;
    localsql::Connection m_dbMeas;
};
