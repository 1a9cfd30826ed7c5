// ostrel-cli strip: the figures of one strip of a job, as the strip window shows them, read
// from an installation folder where it lies. Nothing is written: no settings file, no
// working copies.

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "figures/strip_model.h"
#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/strip_rows.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

namespace {

constexpr const char* kUsage = "INSTALLATION JOB STRIP [--feet] [--json]";

// The parts of the open-job state the strip figures read, filled from the job row by the
// same rules as the job dialog's confirmation, without its write of the settings file.
void fillStripJobState(const JobRow& row) {
    ViewerState& st = viewerState();
    st.JobNr = rowInteger(row, QStringLiteral("Nr"));
    for (int s = 1; s <= ViewerState::kStrips; ++s) {
        const std::int32_t count = rowInteger(row, QStringLiteral("Fieldcount%1").arg(s));
        st.FieldCountArr[std::size_t(s - 1)] = std::uint8_t(std::uint32_t(count) & 0xFFu);
    }
    st.FullFieldArr.fill(-1);
    const QStringList solids = rowMemoLines(row, QStringLiteral("FullField"));
    const qsizetype lines =
        std::min<qsizetype>(solids.size(), ViewerState::kFields * ViewerState::kStrips);
    for (qsizetype line = 0; line < lines; ++line) {
        const int s = int(line / ViewerState::kFields) + 1;
        const int f = int(line % ViewerState::kFields) + 1;
        bool ok = false;
        const int solid = solids[line].toInt(&ok, 10);
        st.FullFieldArr[std::size_t((f - 1) * ViewerState::kStrips + (s - 1))] = ok ? solid : 0;
    }
}

std::string jsonString(const QString& text) {
    // A one-element array serialises the string with JSON's escapes; its brackets go.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

int runStrip(const QStringList& arguments) {
    QStringList args = arguments;
    const bool feet = takeFlag(args, QStringLiteral("--feet"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    if (args.size() != 3) {
        throw ostrel::Error(std::string("usage: ostrel-cli strip ") + kUsage);
    }
    std::int32_t jobNr = 0;
    std::int32_t strip = 0;
    if (!decimalInteger(args[1], jobNr)) {
        throw ostrel::Error("JOB must be a job number: " + args[1].toStdString());
    }
    if (!decimalInteger(args[2], strip) || strip < 1 || strip > 4) {
        throw ostrel::Error("STRIP must be 1, 2, 3 or 4: " + args[2].toStdString());
    }
    const QString installation = files::normalized(args[0]);
    const QString dataFolder = files::resolveNoCase(installation, QStringLiteral("Data"));
    if (!QFileInfo(dataFolder).isDir()) {
        throw ostrel::Error("no Data folder in the installation folder " +
                            installation.toStdString());
    }

    LoadLanguageFile(languageFilePath(), 1);
    localsql::clearPasswords();
    localsql::registerPassword(kTablePassword);
    localsql::Connection dbJob("dbJob");
    dbJob.point(dataFolder);
    JobRow row;
    const StripRows rows = readStripRows(dbJob, jobNr, &row);
    if (rows.status != StripRows::Loaded) {
        QString missing = LanguageText(17);
        if (missing.isEmpty()) {
            missing = QStringLiteral("is missing from the job table.");
        }
        std::fprintf(stderr, "%d %s\n", jobNr, missing.toUtf8().constData());
        return 1;
    }
    fillStripJobState(row);
    ViewerState& st = viewerState();
    st.UnitLength = feet ? 1 : 0;

    fillStripColors(StripColors(), rows.memos);
    const StripTable table = StripTable::fromMemos(rows.memos);
    StripLayout layout;
    layout.fieldCount = st.FieldCount(strip);
    for (int f = 1; f <= ViewerState::kFields; ++f) {
        layout.fullField[std::size_t(f - 1)] = st.FullField(f, strip);
    }
    layout.unitLength = st.UnitLength;
    const std::vector<StripFieldFigures> fields = stripFigures(table, StripColors(), strip, layout);

    if (json) {
        const QString caption = LanguageText(12) + QLatin1Char(' ') + QString::number(strip);
        std::string out = "{\"caption\": " + jsonString(caption) + ", \"fields\": [";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const StripFieldFigures& f = fields[i];
            out += i == 0 ? "\n  " : ",\n  ";
            out += "{\"field\": " + std::to_string(f.field) +
                   ", \"colour\": " + std::to_string(f.colour) +
                   ", \"halftone\": " + (f.halftone ? "1" : "0") + ", \"texts\": [";
            for (std::size_t t = 0; t < f.texts.size(); ++t) {
                out += (t == 0 ? "" : ", ") + jsonString(f.texts[t]);
            }
            out += "]}";
        }
        out += fields.empty() ? "]}\n" : "\n]}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }

    TsvOut out;
    for (const char* name :
         {"field", "colour", "halftone", "reference", "wavelength", "warning", "alarm", "average",
          "std_deviation", "out_of_alarm_length", "out_of_alarm_share"}) {
        out.field(name);
    }
    out.endLine();
    for (const StripFieldFigures& f : fields) {
        out.field(std::to_string(f.field));
        out.field(std::to_string(f.colour));
        out.field(f.halftone ? "1" : "0");
        for (const QString& text : f.texts) {
            // The tool's one form of text in tab-separated output: tabs and backslashes
            // escaped, everything else as drawn.
            out.field(paradox::formatValueTsv(paradox::Value::ofText(text.toStdString())));
        }
        out.endLine();
    }
    return 0;
}

CommandRegistrar stripCommand{
    {"strip", kUsage,
     "print the figures of one strip of a job as the strip window shows them (tab-separated, "
     "or JSON)",
     runStrip}};

}  // namespace
