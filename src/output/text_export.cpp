/*
 * Writes the text export of a job through a buffered output file. JobTextFile gathers bytes in
 * memory, turns non-ASCII UTF-8 into the code page set last, and hands the buffer to its
 * OutputRoad in pieces at line ends. appendValue picks each value's text form by its kind, and
 * WriteQueryLine writes either a header line or a value line from it. writeJobLines runs the job
 * query, then the measurement query named by the job's Code, and sets each table's code page
 * before that table's lines. commit() must come last, after every line has been appended.
 */
#include "output/text_export.h"
#include "output/output_locations.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>

#include <charconv>
#include <optional>

#include "jobdata/busy_cursor.h"
#include "jobdata/data_module.h"
#include "jobdata/guard.h"
#include "jobdata/query_values.h"
#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/files/native_name.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"
#include "settings/viewer_state.h"

namespace {

// Written to the file in pieces of about this size.
constexpr std::size_t kFlushBytes = std::size_t(1) << 20;

// Lets appendText add pure ASCII as it stands, without calling encodeCodePage.
bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Only used to name folders in error messages, with native separators.
std::string pathText(const QString& path) {
    return files::systemNameString(QDir::toNativeSeparators(path));
}

// Code page recorded in the table file that a query on connection names by name, found the
// way the connection finds it.
int tableCodePage(const localsql::Connection& connection, const std::string& name) {
    // A connection without a folder is taken to mean the current directory.
    const QString folder =
        connection.folder().isEmpty() ? QStringLiteral("./") : connection.folder();
    // Finds "name.DB" in the folder however the case of the file name differs from name.
    const QString path =
        files::resolveNoCase(folder, QString::fromStdString(name) + QStringLiteral(".DB"));
    // The query on the table has already been let through the password check.
    paradox::OpenOptions options;
    options.checkPassword = false;
    // Per setCodePage, 0 means the table records no code page.
    return paradox::readTableInfo(files::systemNameString(path), options).codePage;
}

void appendInteger(JobTextFile& file, std::int64_t value) {
    char buf[24];
    // 24 bytes hold any int64 (at most 20 characters with the sign), so to_chars cannot run out of
    // room.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    file.appendBytes(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void appendReal(JobTextFile& file, double value) {
    char buf[40];
    // Up to 15 significant digits in general form: 1.45 gives "1.45", 1e20 gives "1e+20". The
    // longest result, such as "-1.23456789012345e-308", fits in 40 bytes.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    // Only the '.' is swapped for the locale's separator, already encoded. With ',' as the
    // separator, 1.45 becomes "1,45", while "1e+20" has no point and is written whole.
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        file.appendBytes(text);
        return;
    }
    file.appendBytes(text.substr(0, point));
    file.appendBytes(file.decimalPoint());
    file.appendBytes(text.substr(point + 1));
}

// A date or time in the locale's form. Newer locale data separates "PM" by a narrow space
// that no 8-bit code page holds; it is written as a plain space instead of a '?'.
void appendQText(JobTextFile& file, QString text) {
    // Characters up to 0xFF are kept, and only wider spaces such as U+202F are replaced.
    for (QChar& c : text) {
        if (c.unicode() > 0xFF && c.isSpace())
            c = QLatin1Char(' ');
    }
    // toStdString gives UTF-8, which appendText then encodes.
    file.appendText(text.toStdString());
}

void appendValue(JobTextFile& file, const localsql::Query& query, std::size_t column) {
    // A null writes nothing, but WriteQueryLine still adds its tab.
    if (query.isNull(column))
        return;
    const localsql::ResultColumn& col = query.columns()[column];
    using paradox::ValueKind;
    // Only Integer and Text are read straight from the row; every other kind falls through to
    // query.value().
    if (col.hasFieldType) {
        // The common kinds straight from the row, without building a value.
        switch (paradox::valueKindOf(col.fieldType)) {
            case ValueKind::Integer:
                appendInteger(file, query.integer(column));
                return;
            case ValueKind::Text:
                // Bytes with an owner are used in place rather than copied through text().
                if (const auto shared = query.sharedBytes(column); shared.owner)
                    file.appendText(shared.bytes);
                else
                    file.appendText(query.text(column));
                return;
            default:
                break;
        }
    }
    const paradox::Value value = query.value(column);
    switch (value.kind) {
        case ValueKind::Null:
            return;
        case ValueKind::Integer:
            appendInteger(file, value.integer);
            return;
        case ValueKind::Real:
            appendReal(file, value.real);
            return;
        case ValueKind::Bool:
            file.appendBytes(value.integer != 0 ? "True" : "False");
            return;
        case ValueKind::Date: {
            // A date that does not convert to a valid QDate is left empty.
            const QDate date = toVariant(value).toDate();
            if (date.isValid())
                appendQText(file, file.locale().toString(date, file.dateFormat()));
            return;
        }
        case ValueKind::Time: {
            const QTime time = toVariant(value).toTime();
            if (time.isValid())
                appendQText(file, file.locale().toString(time, file.timeFormat()));
            return;
        }
        case ValueKind::Timestamp: {
            const QDateTime stamp = toVariant(value).toDateTime();
            // A time stamp is written only when both parts are valid, as the date, a space, then
            // the time.
            if (stamp.date().isValid() && stamp.time().isValid()) {
                appendQText(file, file.locale().toString(stamp.date(), file.dateFormat()) +
                                      QLatin1Char(' ') +
                                      file.locale().toString(stamp.time(), file.timeFormat()));
            }
            return;
        }
        case ValueKind::Text:
            file.appendText(value.bytes);
            return;
        // Bytes bypass the code page conversion.
        case ValueKind::Bytes:
            file.appendBytes(value.bytes);
            return;
    }
}

}  // namespace

// Drops every unquoted 't' and keeps quote characters and quoted text. For example, "HH:mm:ss t"
// becomes "HH:mm:ss " and simplified() trims it to "HH:mm:ss".
QString timeFormatWithoutZone(const QString& format) {
    // Qt's long time formats end in the time zone ("HH:mm:ss t"); a table time has none.
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.simplified();
}

JobTextFile::JobTextFile(const QString& path, const QLocale& locale,
                         const files::OutputRules& rules)
    : m_path(path),
      m_file(path, rules),
      m_locale(locale),
      m_dateFormat(locale.dateFormat(QLocale::ShortFormat)),
      m_timeFormat(timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat))) {
    // Computes m_decimalPoint, which the member initializers leave empty, and sets the code page
    // to 0.
    setCodePage(0);
    // A flush waits for a line end at 1 MiB or more, so a quarter extra leaves room for the line
    // that crosses it.
    m_buffer.reserve(kFlushBytes + (kFlushBytes >> 2));
}

JobTextFile::~JobTextFile() = default;

void JobTextFile::setCodePage(int codePage) {
    m_codePage = codePage;
    m_decimalPoint = ostrel::encodeCodePage(m_locale.decimalPoint().toStdString(), codePage);
}

void JobTextFile::appendText(std::string_view utf8) {
    if (isAscii(utf8))
        m_buffer.append(utf8);
    else
        m_buffer.append(ostrel::encodeCodePage(utf8, m_codePage));
}

void JobTextFile::endLine() {
    m_buffer.append("\r\n");
    // Flushing only here means each written piece ends with CR LF.
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

void JobTextFile::flush() {
    if (m_buffer.empty())
        return;
    m_file.write(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
    m_buffer.clear();
}

void JobTextFile::commit() {
    // m_committed is set only once both the flush and the road's commit have returned without
    // raising.
    flush();
    m_file.commit();
    m_committed = true;
}

void WriteQueryLine(int kind, const localsql::Query& query, JobTextFile& file) {
    const auto& columns = query.columns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const localsql::ResultColumn& col = columns[c];
        // Blob columns are skipped in both kinds of line, so headers and values stay aligned.
        if (col.hasFieldType && col.fieldType == paradox::FieldType::Blob)
            continue;
        // Any other kind writes only the tabs.
        if (kind == kHeaderLine)
            file.appendText(col.name);
        else if (kind == kValueLine)
            appendValue(file, query, c);
        file.appendTab();
    }
    file.endLine();
}

namespace {

void writeJobLines(JobTextFile& file, localsql::Connection& dbJob, localsql::Connection& dbMeas,
                   std::int64_t jobNr) {
    // jobNr goes into the SQL as decimal digits from to_string.
    localsql::Query query(dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(jobNr));
    // Set before the header, so the column names are also in the job table's code page.
    file.setCodePage(tableCodePage(dbJob, "Job"));
    const int codeColumn = query.columnIndex("Code");
    // Without Code the measurement table cannot be named, so the export fails before any line is
    // buffered.
    if (codeColumn < 0) {
        throw ostrel::Error("The job table in " + pathText(dbJob.folder()) + " has no column Code");
    }
    WriteQueryLine(kHeaderLine, query, file);
    std::optional<std::string> code;
    while (query.next()) {
        WriteQueryLine(kValueLine, query, file);
        // Each row overwrites code, so several rows leave the last row's Code.
        code = query.text(static_cast<std::size_t>(codeColumn));
    }
    // An empty result leaves code unset, because code is assigned only inside the loop.
    if (!code) {
        throw ostrel::Error("Job " + std::to_string(jobNr) + " is not in the job table in " +
                            pathText(dbJob.folder()));
    }
    // Two empty lines separate the job part from the measurement part.
    file.endLine();
    file.endLine();
    query.close();

    // The code is escaped by quotedName and written inside single quotes as the table name.
    localsql::Query meas(dbMeas, "select * from '" + localsql::quotedName(*code) + "'");
    // The measurement table may record a different code page than the job table.
    file.setCodePage(tableCodePage(dbMeas, *code));
    WriteQueryLine(kHeaderLine, meas, file);
    while (meas.next())
        WriteQueryLine(kValueLine, meas, file);
}

}  // namespace

void WriteJobText(localsql::Connection& dbJob, localsql::Connection& dbMeas, std::int64_t jobNr,
                  const QString& path, const QLocale& locale, const files::OutputRules& rules) {
    // The path is checked and opened before any query, so a refused path fails first.
    JobTextFile file(path, locale, rules);
    writeJobLines(file, dbJob, dbMeas, jobNr);
    file.commit();
}

void ExportJobText(const QString& path) {
    const ViewerState& state = viewerState();
    if (state.JobDataPath.isEmpty())
        return;
    BusyCursor wait;
    // QLocale() is the user's default locale.
    JobTextFile file(path, QLocale(), openJobOutputRules());
    TdatMod* dm = CreateDataModule();
    dm->DataModuleCreate();
    writeJobLines(file, dm->dbJob, dm->dbMeas, state.JobNr);
    file.commit();
}

files::OutputRules openJobOutputRules() {
    const ViewerState& state = viewerState();
    files::OutputRules rules;
    // A CurrentMachine of -1, or beyond MachinePaths, adds no machine folder.
    if (state.CurrentMachine >= 0 && state.CurrentMachine < state.MachinePaths.size())
        rules.installations.append(files::normalized(state.MachinePaths.at(state.CurrentMachine)));
    if (!state.JobDataPath.isEmpty())
        rules.installations.append(files::normalized(state.JobDataPath));
    return rules;
}

void ExportJobTextWithDialog(QWidget* parent) {
    QFileDialog SavDiag(parent);
    SavDiag.setAcceptMode(QFileDialog::AcceptSave);
    SavDiag.setNameFilter(QStringLiteral("Text files (*.txt)"));
    SavDiag.setDefaultSuffix(QStringLiteral("txt"));
    // No question is asked before replacing a file.
    SavDiag.setOption(QFileDialog::DontConfirmOverwrite);
    const QString chosen =
        chooseOutputFile(SavDiag, parent, openJobOutputRules(),
                         safeFileName(viewerState().JobName) + QStringLiteral(".txt"));
    // An empty name means the dialog was cancelled.
    if (!chosen.isEmpty())
        ExportJobText(chosen);
}
