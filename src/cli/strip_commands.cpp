// ostrel-cli strip: the figures of one strip of a job, as the strip window shows them, read
// from an installation folder where it lies. Nothing is written: no settings file, no
// working copies.

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/installation_job.h"
#include "platform/core/error.h"
#include "platform/paradox/table.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

namespace {

// The argument synopsis is used both in the usage error and in the command registration, so the
// two always agree.
constexpr const char* kUsage = "INSTALLATION JOB STRIP [--feet] [--json]";

// Flags are taken out of the list first, so --feet and --json may stand anywhere. Exactly three
// plain arguments must remain: installation, job and strip. A strip of "0", "5" or "x" raises an
// error quoting the given text.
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
    InstallationJob job(args[0], jobNr, feet);
    std::vector<StripFieldFigures> fields;
    // If the strip figures cannot be read, the command ends with status 1 and writes nothing to
    // standard output.
    if (!readStripFigures(job, strip, fields)) {
        return 1;
    }

    if (json) {
        // The caption is language text 12, a space and the strip number, for example "<text 12>
        // 3".
        const QString caption = LanguageText(12) + QLatin1Char(' ') + QString::number(strip);
        std::string out = "{\"caption\": " + jsonString(caption) + ", \"fields\": [";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const StripFieldFigures& f = fields[i];
            // Each field object starts on its own indented line. The comma separator goes before
            // every object but the first.
            out += i == 0 ? "\n  " : ",\n  ";
            out += "{\"field\": " + std::to_string(f.field) +
                   ", \"colour\": " + std::to_string(f.colour) +
                   ", \"halftone\": " + (f.halftone ? "1" : "0") + ", \"texts\": [";
            for (std::size_t t = 0; t < f.texts.size(); ++t) {
                out += (t == 0 ? "" : ", ") + jsonString(f.texts[t]);
            }
            out += "]}";
        }
        // With no fields the array closes on the same line as "[]}". Otherwise the closing bracket
        // gets a line of its own.
        out += fields.empty() ? "]}\n" : "\n]}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }

    // Tab-separated output has a header line and then one line per field. The column names after
    // "halftone" line up, in order, with the entries of f.texts.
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

// The command is registered during static initialisation of this file's namespace-scope objects.
CommandRegistrar stripCommand{
    {"strip", kUsage,
     "print the figures of one strip of a job as the strip window shows them (tab-separated, "
     "or JSON)",
     runStrip}};

}  // namespace
