// ostrel-cli export: the viewer's text export of one job, for scripts. The installation's
// tables are read where they lie; nothing is written into the installation, no working copy
// is made and no settings file is read or written.

#include <QDir>
#include <QLocale>

#include <string>

#include <sys/stat.h>

#include "cli/commands.h"
#include "jobdata/data_module.h"
#include "output/text_export.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/files/native_name.h"
#include "platform/localsql/connection.h"

namespace {

const char* const kUsage = "usage: ostrel-cli export INSTALLATION JOB OUT.txt [--locale NAME]";

QLocale localeOption(QStringList& args) {
    const QString name = takeOption(args, QStringLiteral("--locale"));
    if (name.isNull())
        return QLocale();
    const QLocale locale(name);
    // QLocale falls back to C for a name it does not know; a typo must not pass unseen.
    if (locale.language() == QLocale::C && name != QLatin1String("C")) {
        throw ostrel::Error("unknown locale \"" + name.toStdString() +
                            "\" (give a name such as de_DE, en_US or C)");
    }
    return locale;
}

// The sub-folder of the installation, spelled as it is on disk, with a trailing separator.
QString installationFolder(const QString& installation, const char* name) {
    const QString folder = files::resolveNoCase(installation, QString::fromLatin1(name));
    struct stat st {};
    if (::stat(files::systemName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw ostrel::Error("The installation " +
                            QDir::toNativeSeparators(installation).toStdString() +
                            " has no folder " + name);
    }
    return files::AddPathDelimiter(folder);
}

int runExport(const QStringList& arguments) {
    QStringList args = arguments;
    const QLocale locale = localeOption(args);
    if (args.size() != 3)
        throw ostrel::Error(kUsage);
    bool ok = false;
    const qint64 jobNr = args.at(1).toLongLong(&ok);
    if (!ok)
        throw ostrel::Error("JOB must be a job number (Nr), not \"" + args.at(1).toStdString() +
                            "\"; " + kUsage);
    const QString installation = files::AddPathDelimiter(args.at(0));
    struct stat st {};
    if (::stat(files::systemName(installation).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw ostrel::Error("No installation folder " + files::systemNameString(args.at(0)));

    localsql::clearPasswords();
    localsql::setPasswordCheck(true);
    localsql::registerPassword(kTablePassword);
    localsql::Connection dbJob("dbJob");
    localsql::Connection dbMeas("dbMeas");
    dbJob.point(installationFolder(installation, "Data"));
    dbMeas.point(installationFolder(installation, "Meas"));
    files::OutputRules rules;
    rules.installations = {installation};
    rules.inputs = {files::resolveNoCase(dbJob.folder(), QStringLiteral("Job.DB"))};
    WriteJobText(dbJob, dbMeas, jobNr, args.at(2), locale, rules);
    return 0;
}

CommandRegistrar exportCommand{
    {"export", "INSTALLATION JOB OUT.txt [--locale NAME]",
     "write job JOB (its Nr) of an installation as the viewer's text export, with the numbers, "
     "dates and times of the locale NAME (default: the system's); OUT - writes to standard "
     "output",
     runExport}};

}  // namespace
