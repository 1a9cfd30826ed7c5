#pragma once
// The open job of the trend and alarm window tests: a small demo installation (or a single
// demo job with measurement rows of the test's own), opened as the job dialog opens it, with
// the language table of the program loaded in English.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/open_job/query_values.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

namespace trend_test {

// The small demo installation, written once per test program.
inline QString demoFolder() {
    static QTemporaryDir dir;
    static const QString folder = [] {
        demo::writeDemoInstallation(dir.path(), {demo::DemoSize::Small, 0, true, false});
        return dir.path();
    }();
    return folder;
}

inline void loadEnglish() {
    LoadLanguageFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"), 1);
}

// Opens job nr of the installation in folder: its row read from the job table and handed
// to LoadJobState as the job dialog hands it. The installation is read where it lies.
inline void openJob(const QString& folder, int nr) {
    localsql::Connection connection("trendTestJob");
    PointConnection(connection, folder + QStringLiteral("/Data/"));
    localsql::Query query(connection, "SELECT * FROM Job WHERE Nr=" + std::to_string(nr));
    ASSERT_TRUE(query.next()) << "no job " << nr;
    const JobRow row = currentRow(query);
    query.close();
    ViewerState& state = viewerState();
    state.MachineNames = QStringList{QStringLiteral("Demo")};
    state.MachinePaths = QStringList{folder + QStringLiteral("/")};
    LoadJobState(0, folder + QStringLiteral("/"), row);
}

// One measurement row as the press stores it (strip and field counted from 1 here).
struct Row {
    int strip, field, sheet, meas, rif, prealarm, alarm;
};

// A measurement table named after code in folder/Meas, holding rows in this order; without
// the column rif when withRif is false (a table of an older layout).
inline void writeMeasurementTable(const QString& folder, const std::string& code,
                                  const std::vector<Row>& rows, bool withRif = true) {
    std::vector<paradox::WriteField> fields;
    for (const paradox::WriteField& f : demo::measurementTableFields()) {
        if (withRif || f.name != "rif") {
            fields.push_back(f);
        }
    }
    paradox::WriteOptions options;
    options.password = kTablePassword;
    paradox::TableWriter table((folder + "/Meas/").toStdString() + code + ".DB", fields, options);
    for (const Row& r : rows) {
        std::vector<paradox::Value> values;
        for (const paradox::WriteField& f : fields) {
            const int v = f.name == "MK"         ? r.strip - 1
                          : f.name == "FeldNr"   ? r.field - 1
                          : f.name == "BogenNr"  ? r.sheet
                          : f.name == "meas"     ? r.meas
                          : f.name == "rif"      ? r.rif
                          : f.name == "prealarm" ? r.prealarm
                          : f.name == "alarm"    ? r.alarm
                                                 : 0;
            values.push_back(paradox::Value::ofInteger(v));
        }
        table.addRow(values);
    }
    table.finish();
}

// A folder holding demo job 1 (CAT0302: strip 1 and 2, fields 1..52, every field its own
// solid except the tints) with the given measurement rows instead of the demo's.
class OwnRowsJob {
public:
    explicit OwnRowsJob(const std::vector<Row>& rows, bool withRif = true) {
        demo::writeDemoInstallation(m_dir.path(), {demo::DemoSize::Small, 1, false, false});
        writeMeasurementTable(m_dir.path(), "CAT0302", rows, withRif);
    }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

}  // namespace trend_test
