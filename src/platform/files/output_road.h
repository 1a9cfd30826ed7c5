#pragma once
// The one road every output of the programs takes.
//
// Where an output goes, decided when it is opened (before anything is read or drawn):
//   "-"                   standard output; a binary output refuses a terminal
//   a symbolic link       followed (also a chain, also a dangling one); its target obeys
//                         the rules below
//   a regular file        written under a temporary name in its folder and renamed over it
//                         once complete, with the replaced file's mode; a read-only file
//                         (no write permission bit for anyone) is refused
//   a new name            the same, with the mode of a new file (0666 less the umask)
//   a character device,   opened and written in place, never removed, truncated or renamed
//   a FIFO, a socket      over; a terminal takes no binary output
//   a folder, a block     refused
//   device
// Refused as well, so that no output lands on what a command reads: the same file as one
// of the inputs (same device and inode, or the same name in the same folder without
// regard to case), and anything inside a Data or Meas folder (any case) of an installation
// read: each folder given as one, and an installation (a folder whose Data folder holds a
// job table) above a Data or Meas folder that holds an input.
//
// Every write, the flush and the close are checked. A failure raises ostrel::Error naming
// the file and the system's reason ("File too large", "No space left on device"); the
// temporary file is removed and a file it would have replaced stays as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace files {

struct OutputRules {
    QStringList inputs;         // files the command reads
    QStringList installations;  // installation folders the command reads
    bool binary = false;        // true: a terminal is refused
};

// Why path cannot take an output under rules, as a sentence naming path; nothing when it
// can. Opens nothing and creates nothing (a FIFO is not waited on).
std::optional<QString> outputRefusal(const QString& path, const OutputRules& rules);

// Why nothing may be written into folder (existing or still to be made): it is, or lies
// inside, the Data or Meas folder (any case) of an installation, a folder whose Data folder
// holds a job table. Nothing when it is free.
std::optional<QString> installationTablesRefusal(const QString& folder);

class OutputRoad {
public:
    // Checks path against rules and opens the way to it: raises ostrel::Error with the
    // refusal, or when the temporary file or the target cannot be opened. A FIFO is opened
    // as a shell would, waiting for its reader.
    OutputRoad(const QString& path, const OutputRules& rules);
    // Without commit(): the temporary file and a producer's file are removed; what was
    // written in place stays written.
    ~OutputRoad();
    OutputRoad(const OutputRoad&) = delete;
    OutputRoad& operator=(const OutputRoad&) = delete;

    // The path as given, for messages.
    const QString& path() const { return m_path; }
    bool toStandardOutput() const { return m_stdout; }

    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }

    // For a producer that can only write to a file by its name (a PDF printer): a private
    // file whose bytes become the output at commit(). Nothing may be written through
    // write() as well.
    QString producerFile();
    // Why the producer's file cannot be the output, checked at commit() (a PDF that
    // stops short); an empty result accepts it.
    void setProducerCheck(QString (*check)(const QByteArray& systemPath));

    // Finishes the output: a temporary file is closed and renamed into place, a producer's
    // file moved or copied there. Raises ostrel::Error on failure, leaving no output.
    void commit();

private:
    [[noreturn]] void fail(int err);
    void writeAll(int fd, const char* data, qint64 size);
    void discard();

    QString m_path;
    QByteArray m_target;    // the resolved target, as the system spells it
    QByteArray m_temp;      // the temporary file beside the target (regular files)
    QByteArray m_produced;  // a producer's private file in the temporary folder
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_stdout = false;
    bool m_producer = false;
    bool m_done = false;
    QString (*m_check)(const QByteArray&) = nullptr;
};

// The whole of bytes written to path through an OutputRoad.
void writeOutput(const QString& path, const OutputRules& rules, const QByteArray& bytes);

}  // namespace files
