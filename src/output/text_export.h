#pragma once
// The text export of a job: the job's row of the job table, then every row of its
// measurement table, as tab-separated text.
//
//   line 1            column names of the job table, in table order
//   lines 2..         values of the job's row (one line per row the job query returns)
//   two empty lines
//   next line         column names of the measurement table, in table order
//   following lines   values of each measurement row, in stored order
//
// Every column's text is followed by a tab (so a line ends with a tab before its CR LF, and
// an empty value still gives its tab). Plain binary blob columns are left out of header and
// values; memo, picture, OLE and byte columns are kept. Value texts:
//   null              empty
//   whole numbers     decimal, ASCII digits, no group separators
//   real numbers      general form with up to 15 significant digits and the locale's
//                     decimal separator (1.45, 1e+20)
//   logical           True / False
//   dates, times      the locale's short date and long time formats (without a time zone,
//                     which table times do not have); a time stamp gives both, with a space
//   text and memos    as stored, line breaks included (a multi-line memo continues the row)
//   picture, bytes    the stored bytes unchanged
//
// Text is written in the code page recorded in its table, so the file holds the bytes the
// press wrote (Windows-1252 in most installations); a table without a recorded code page is
// taken as Windows-1252.
//
// The file is written through the program's output road (platform/files/output_road.h): a
// regular file is replaced only once the export is complete, a device or pipe is written in
// place, "-" is standard output, and no export lands on a table it reads or among an
// installation's tables. A failed export leaves the previous file at that path as it was
// and no temporary file behind.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/output_road.h"

class QWidget;

namespace localsql {
class Connection;
class Query;
}  // namespace localsql

// The export file being written: the value text forms of one locale and the code page of
// the table whose lines are being written.
class JobTextFile {
public:
    // Opens the way to path under rules. Raises ostrel::Error naming path when it is refused
    // or cannot be created.
    JobTextFile(const QString& path, const QLocale& locale, const files::OutputRules& rules = {});
    // Without commit() the temporary file is removed and path is left alone.
    ~JobTextFile();
    JobTextFile(const JobTextFile&) = delete;
    JobTextFile& operator=(const JobTextFile&) = delete;

    // Code page of the text that follows (0 = not recorded, taken as Windows-1252).
    void setCodePage(int codePage);
    int codePage() const { return m_codePage; }

    // Appends UTF-8 text in the current code page.
    void appendText(std::string_view utf8);
    // Appends bytes unchanged.
    void appendBytes(std::string_view bytes) { m_buffer.append(bytes); }
    void appendTab() { m_buffer.push_back('\t'); }
    void endLine();

    // Text forms of the locale. decimalPoint() is already in the current code page.
    const std::string& decimalPoint() const { return m_decimalPoint; }
    const QLocale& locale() const { return m_locale; }
    const QString& dateFormat() const { return m_dateFormat; }
    const QString& timeFormat() const { return m_timeFormat; }

    // Writes what is left and replaces path with the file. Raises ostrel::Error naming path.
    void commit();

private:
    void flush();

    QString m_path;
    files::OutputRoad m_file;
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    int m_codePage = 1252;
    std::string m_decimalPoint;
    std::string m_buffer;
    bool m_committed = false;
};

// The locale's long time format without its time zone part.
QString timeFormatWithoutZone(const QString& format);

// Kinds of WriteQueryLine.
enum : int { kHeaderLine = 10, kValueLine = 20 };

// Writes one line for the open query: kind 10 the column names, kind 20 the values of the
// current row.
void WriteQueryLine(int kind, const localsql::Query& query, JobTextFile& file);

// Writes the export of job jobNr to path: its row from the table Job of dbJob, then the
// measurement table of dbMeas named by the row's Code (of the last row, when the job query
// returns several). Raises ostrel::Error when the job is not in the job table, a table
// cannot be read, path is refused under rules or the file cannot be written; path is then
// left as it was.
void WriteJobText(localsql::Connection& dbJob, localsql::Connection& dbMeas, std::int64_t jobNr,
                  const QString& path, const QLocale& locale, const files::OutputRules& rules = {});

// The places the viewer's export and print-to-file refuse: the open job's installation and
// its working copies (their Data and Meas folders).
files::OutputRules openJobOutputRules();

// The viewer's export of the open job to path, in the user's locale (QLocale()): nothing
// when no job is open (JobDataPath empty); otherwise the busy pointer is shown, the data
// module's connections are pointed at the job's working copies and WriteJobText runs.
// Failures are raised to the caller's guard.
void ExportJobText(const QString& path);

// Job, Export: offers JobName + ".txt" in the save dialog (filter "Text files (*.txt)",
// default suffix txt, no question before replacing a file) and exports to the chosen path.
// Nothing happens when the dialog is cancelled. A path the export refuses (openJobOutputRules)
// is said in a message, and the dialog comes again.
void ExportJobTextWithDialog(QWidget* parent);
