// ostrel-cli overview: the job overview of an installation, one line per job, from the same
// summary store as the viewer's overview window (the installation itself is only read).

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/commands.h"
#include "overview/overview_store.h"

namespace {

// The shortest text that reads back as the same value.
std::string shortest(double value) {
    // std::to_chars without a format gives the shortest text that reads back to the same double:
    // 0.1 gives "0.1". 64 bytes hold any double written this way.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string percent(const OutOfAlarmCount& count) {
    // The share is a fraction, so 0.125 prints as 12.5. A count without a share gives an empty
    // text, which the JSON output writes as null.
    const std::optional<double> share = count.share();
    return share ? shortest(*share * 100.0) : std::string();
}

// A TSV field holds no tab or line break of its own.
std::string tsvText(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.toStdString();
}

constexpr const auto& kColumns = overview::kOverviewColumns;

// Rows without figures are still listed, with their figure columns empty. Their reason goes to
// standard error and the status becomes 1.
int runOverview(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = takeFlag(args, "--json");
    const bool feet = takeFlag(args, "--feet");
    expectArguments(args, 1);

    overview::OverviewStore store(args[0]);
    store.update();
    const std::vector<overview::OverviewRow> rows = store.rows();

    int status = 0;
    for (const overview::OverviewRow& r : rows) {
        if (!r.hasFigures()) {
            std::fprintf(stderr, "job %d (%s): %s\n", r.nr, r.code.toUtf8().constData(),
                         r.reason.toUtf8().constData());
            status = 1;
        }
    }

    // The fields must follow the order of kColumns, because both the TSV header and the JSON keys
    // take the column name by position. Each field also carries whether JSON writes it bare, as a
    // number.
    auto fields = [feet](const overview::OverviewRow& r) {
        std::vector<std::pair<std::string, bool>> f;  // text, is a number for JSON
        f.push_back({std::to_string(r.nr), true});
        f.push_back({r.job.toStdString(), false});
        f.push_back({r.code.toStdString(), false});
        f.push_back({r.customer.toStdString(), false});
        f.push_back({r.start.toStdString(), false});
        const bool has = r.hasFigures();
        f.push_back({has ? std::to_string(r.sheets) : "", true});
        f.push_back({has ? shortest(r.length(feet ? 1 : 0)) : "", true});
        f.push_back({has ? std::to_string(r.rows) : "", true});
        f.push_back({has ? percent(r.all) : "", true});
        f.push_back({has ? percent(r.solids) : "", true});
        f.push_back({has ? percent(r.halftones) : "", true});
        f.push_back({has ? overview::fieldText(r.worstField).toStdString() : "", false});
        f.push_back({has && r.minSolidCpk ? shortest(*r.minSolidCpk) : "", true});
        f.push_back({has ? overview::verdictText(r.densityVerdict).toStdString() : "", false});
        f.push_back({has ? overview::verdictText(r.dotAreaVerdict).toStdString() : "", false});
        return f;
    };

    if (!json) {
        TsvOut out;
        for (const char* c : kColumns) {
            out.field(c);
        }
        out.endLine();
        for (const overview::OverviewRow& r : rows) {
            for (const auto& [text, isNumber] : fields(r)) {
                // Numbers come from to_string and to_chars and hold no tab or line break, so only
                // texts are cleaned.
                out.field(isNumber ? text : tsvText(QString::fromStdString(text)));
            }
            out.endLine();
        }
        return status;
    }

    std::string text = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto f = fields(rows[i]);
        text += i ? ",\n {" : "{";
        for (std::size_t k = 0; k < f.size(); ++k) {
            text += (k ? ", \"" : "\"") + std::string(kColumns[k]) + "\": ";
            // From the sixth field on, an empty text means no figure and is written as null. The
            // first five (number, job, code, customer, start) stay texts, so an empty customer is
            // written as "".
            if (f[k].first.empty() && k >= 5) {  // no figure: null, not an empty text
                text += "null";
            } else if (f[k].second) {
                text += f[k].first;
            } else {
                text += jsonString(QString::fromStdString(f[k].first));
            }
        }
        // Only rows without figures get the extra reason key, placed after the columns.
        if (!rows[i].hasFigures()) {
            text += ", \"reason\": " + jsonString(rows[i].reason);
        }
        text += "}";
    }
    text += "]\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return status;
}

CommandRegistrar overviewCommand{
    {"overview", "INSTALLATION [--json] [--feet]",
     "the job overview of an installation: one line per job with its figures, newest first",
     runOverview}};

}  // namespace
