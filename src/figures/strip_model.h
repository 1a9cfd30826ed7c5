#pragma once
// The strip view's figures: the colour list and the statistics table the press stores in
// the four strip memos of a job row, the eight texts drawn for every field, and the
// geometry of the strip picture and of the printed strip blocks. Used alike by the strip
// window, the printed report and ostrel-cli.
//
// A strip memo is a text of lines: first one Windows colour value per field (the list ends
// at "-1" or at the first line that begins with "|"), then the statistics table, whose
// lines begin with "|" and hold items between "|" characters (|a|b|c|). The first table line
// of a memo is its header |rows|columns|; every further table line is one data row.

#include <QByteArrayView>
#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "jobdata/open_job/open_job.h"
#include "jobdata/open_job/strip_memos.h"

// Item n (from 1) of a table line: the bytes after the n-th "|" and before the (n + 1)-th.
// Empty when n < 1 or the line has fewer than n + 1 "|". |12|abc||x| gives 12, abc, "", x.
QByteArrayView PipeItem(int n, QByteArrayView line);

// decimalInteger (job_row.h) of a text: nothing beyond ASCII is a sign or a digit.
bool decimalInteger(const QString& text, std::int32_t& value);

// Fills colours from the four memos: every entry -1 first, then for each strip the memo's
// lines from the first as decimal integers (0 when a line is not one), stopping at -1, at a
// line beginning with "|" or after 64 fields.
void fillStripColors(StripColorTable& colours, const StripMemos& memos);

// Columns of the statistics table that the view reads.
enum StripColumn : int {
    kColStrip = 0,
    kColField = 2,
    kColOutOfAlarmLength = 7,
    kColOutOfAlarmShare = 8,
    kColAverage = 10,
    kColDeviation = 11,
    kColWarning = 15,
    kColAlarm = 16,
    kColReference = 17,
    kColWavelength = 18,
};

// The statistics table of the four memos. Data rows are numbered from 1 across the memos in
// memo order; each memo's header sets the number of rows and columns anew, and the number
// of rows in force after the last memo bounds the lookup. The table keeps the memos (their
// bytes are shared, not copied) and, for each strip and field number, where the first row
// of that key lies; a cell is decoded to text when it is asked for. The counts in a header
// are numbers from a file and never size anything.
class StripTable {
public:
    // The grid before any header: 2 rows, 1 column.
    StripTable() = default;

    // Reads the table lines of the four memos. A header whose first two items are not
    // decimal integers raises ostrel::Error naming the memo and the line.
    static StripTable fromMemos(const StripMemos& memos);

    // The cell of column in the first of rows 1 .. rowCount() - 1 whose cells 0 and 2 are
    // the strip and field number in decimal (compared as exact texts); empty when no row
    // matches or the cell was never written.
    QString StatText(int column, int strip, int field) const;

    std::int64_t rowCount() const { return m_rowCount; }
    std::int64_t columnCount() const { return m_columnCount; }
    // Data rows the memos held.
    std::size_t storedRows() const { return m_storedRows; }

private:
    // The first data row of a key: its number (from 0) and where its line lies.
    struct FirstRow {
        std::size_t row = 0;
        std::size_t memo = 0;
        qsizetype offset = 0;
        qsizetype length = 0;
        std::int64_t columns = 0;  // the number of columns in force when it was read
    };

    std::int64_t m_rowCount = 2;
    std::int64_t m_columnCount = 1;
    std::size_t m_storedRows = 0;
    StripMemos m_memos;
    // Keyed by strip and field number: rows whose cells 0 and 2 are no decimal numbers in
    // their plain form never match a lookup and are not kept.
    QHash<quint64, FirstRow> m_firstRow;
};

// The out-of-alarm length in the viewer's unit (0 metres, 1 feet; other values convert
// nothing): "123 m" becomes "404 ft" in feet, "404 ft" becomes "123 m" in metres, each
// formatted "%2.0f" (" 3 ft"). A text already in that unit, or one that is not a whole
// number, a blank and the unit, comes back trimmed and otherwise unchanged.
QString ConvertLengthText(const QString& text, std::uint8_t unit);

// Rows of text around the patches, top to bottom: column of the table, text top in pixels.
struct StripTextRow {
    int column;
    int top;
};
inline constexpr std::array<StripTextRow, 8> kStripTextRows = {{
    {kColReference, 8},
    {kColWavelength, 24},
    {kColWarning, 40},
    {kColAlarm, 56},
    {kColAverage, 200},
    {kColDeviation, 216},
    {kColOutOfAlarmLength, 232},
    {kColOutOfAlarmShare, 248},
}};

// What the view shows of one field.
struct StripFieldFigures {
    int field = 0;                 // 1..64
    std::int32_t colour = -1;      // Windows colour value; -1 = none
    bool halftone = false;         // FullField of the field is not the field itself
    std::int32_t solid = 0;        // FullField of the field
    std::array<QString, 8> texts;  // in kStripTextRows order, the length converted
};

// Layout of the open job that the strip figures read.
struct StripLayout {
    int fieldCount = 0;                        // FieldCount of the strip
    std::array<std::int32_t, 64> fullField{};  // FullField of fields 1..64 at [f - 1]
    std::uint8_t unitLength = 0;
};

// Figures of fields 1 .. min(fieldCount, 64) of strip (1..4).
std::vector<StripFieldFigures> stripFigures(const StripTable& table, const StripColorTable& colours,
                                            int strip, const StripLayout& layout);

// Geometry of the strip picture and of the print blocks, in pixels.
namespace strip_geometry {
inline constexpr int kMaxFields = 64;
inline constexpr int kHeight = 273;      // height of both pictures
inline constexpr int kPitch = 63;        // field to field; neighbours share a border column
inline constexpr int kPatchWidth = 64;   // border included
inline constexpr int kPatchTop = 90;     // the patch spans kPatchTop .. height - kPatchTop
inline constexpr int kTextLeft = 14;     // from the field's left edge
inline constexpr int kTitleWidth = 170;  // row titles left of a print block
inline constexpr int kTitleLeft = 4;

// Fields a strip picture draws: fieldCount limited to 0..64.
int drawnFields(int fieldCount);
// Width of the strip picture: n x 63 + 4 for n drawn fields; 0 draws nothing.
int stripWidth(int fieldCount);
// Left edge of field i (from 1) in the strip picture.
inline int fieldLeft(int i) {
    return kPitch * (i - 1);
}
// The patch of a field whose left edge is x, border included, in a picture of height h.
inline QRect patchRect(int x, int h = kHeight) {
    return QRect(x, kPatchTop, kPatchWidth, h - 2 * kPatchTop);
}
// The inside of that patch, where a halftone carries its pattern: 62 x (h - 182).
inline QRect patchInside(int x, int h = kHeight) {
    return patchRect(x, h).adjusted(1, 1, -1, -1);
}
// Field whose patch holds x in the strip picture (a shared border column counts to the
// right-hand field), 0 when none among fieldCount.
int fieldAtX(int x, int fieldCount);

// A print block of fields first..last: its width is (last - first + 1) x 63 + 171 (171 for
// an empty block, at most 64 fields counted).
int blockWidth(int first, int last);
// Left edge of field i in the block that starts at field first.
inline int blockFieldLeft(int i, int first) {
    return kPitch * (i - first) + kTitleWidth;
}
}  // namespace strip_geometry

// The strip view's layout of a strip of the open job: FieldCount, FullField, length unit.
StripLayout stripLayout(const OpenJob& job, int strip);

// What the strip view's loading found.
enum class StripStatus {
    NoJob,          // no job open: nothing read, no message
    JobRowMissing,  // no row of the job number in the job table (message 17)
    Loaded,
};

struct StripResult {
    StripStatus status = StripStatus::NoJob;
    StripTable table;  // Loaded: the statistics table of the four memos
};

// LoadStripTable on the open job as the last view opening left it: when the job row is
// there, colours are refilled from its memos and the table read from them.
StripResult stripOfJob(const OpenJob& job, StripColorTable& colours);
