#include "figures/strip_model.h"

#include <algorithm>
#include <limits>

#include "platform/core/error.h"

QByteArrayView PipeItem(int n, QByteArrayView line) {
    // The item must be closed by its own "|"; the tail of a line without one is not an item,
    // nor is the text before the first "|".
    if (n < 1) {
        return {};
    }
    int bars = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != '|') {
            continue;
        }
        ++bars;
        if (bars == n) {
            start = i + 1;
        } else if (bars == n + 1) {
            return line.sliced(start, i - start);
        }
    }
    return {};
}

bool decimalInteger(const QString& text, std::int32_t& value) {
    // Beyond ASCII nothing is a sign or a digit.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return decimalInteger(QByteArrayView(text.toLatin1()), value);
}

namespace {

bool isTableLine(QByteArrayView line) {
    return line.startsWith('|');
}

constexpr std::array<int, 10> kKept = {
    kColStrip,   kColField, kColOutOfAlarmLength, kColOutOfAlarmShare, kColAverage, kColDeviation,
    kColWarning, kColAlarm, kColReference,        kColWavelength};

quint64 rowKey(std::int32_t strip, std::int32_t field) {
    return (quint64(quint32(strip)) << 32) | quint32(field);
}

// The number an item stands for when it is the plain decimal form of one (as a number is
// written: no sign but a minus, no leading zero, no blank); only such items can equal the
// text of a strip or field number.
bool plainNumber(QByteArrayView item, std::int32_t& value) {
    return decimalInteger(item, value) && item == QByteArray::number(value);
}

}  // namespace

void fillStripColors(StripColorTable& colours, const StripMemos& memos) {
    colours.values.fill(-1);
    for (int s = 1; s <= StripColorTable::kStrips; ++s) {
        TextLineCursor lines = memoLines(memos.bytes[std::size_t(s - 1)]);
        QByteArrayView line;
        for (int k = 0; k < StripColorTable::kFields && lines.next(line); ++k) {
            if (isTableLine(line)) {
                break;
            }
            std::int32_t value = 0;
            if (!decimalInteger(line, value)) {
                value = 0;
            }
            if (value == -1) {
                break;
            }
            colours.set(s, k + 1, value);
        }
    }
}

StripTable StripTable::fromMemos(const StripMemos& memos) {
    StripTable table;
    table.m_memos = memos;
    for (std::size_t m = 0; m < memos.bytes.size(); ++m) {
        const QByteArray& memo = memos.bytes[m];
        bool headerSeen = false;
        TextLineCursor lines = memoLines(memo);
        QByteArrayView line;
        while (lines.next(line)) {
            if (!isTableLine(line)) {
                continue;
            }
            if (!headerSeen) {
                std::int32_t rows = 0;
                std::int32_t columns = 0;
                if (!decimalInteger(PipeItem(1, line), rows) ||
                    !decimalInteger(PipeItem(2, line), columns)) {
                    // 80 characters take at most 320 bytes.
                    throw ostrel::Error(
                        "The statistics table of strip " + std::to_string(m + 1) +
                        " of the job row does not start with a number of rows and columns: " +
                        memoLineText(line.first(std::min<qsizetype>(line.size(), 320)))
                            .left(80)
                            .toStdString());
                }
                table.m_rowCount = rows;
                table.m_columnCount = columns;
                headerSeen = true;
                continue;
            }
            const std::size_t row = table.m_storedRows++;
            // A key is read from cells 0 and 2, which the row holds only when the table has
            // those columns.
            std::int32_t strip = 0;
            std::int32_t field = 0;
            if (kColField < table.m_columnCount &&
                plainNumber(PipeItem(kColStrip + 1, line), strip) &&
                plainNumber(PipeItem(kColField + 1, line), field)) {
                const quint64 key = rowKey(strip, field);
                if (!table.m_firstRow.contains(key)) {
                    table.m_firstRow.insert(key, FirstRow{row, m, line.data() - memo.constData(),
                                                          line.size(), table.m_columnCount});
                }
            }
        }
    }
    return table;
}

QString StripTable::StatText(int column, int strip, int field) const {
    if (std::find(kKept.begin(), kKept.end(), column) == kKept.end()) {
        return QString();
    }
    const auto it = m_firstRow.constFind(rowKey(strip, field));
    if (it == m_firstRow.cend()) {
        return QString();
    }
    // Rows 1 .. rowCount - 1 are searched, as the last header counts them; the first row of
    // a key is the one found, so a key whose first row lies beyond has none.
    const std::int64_t searched =
        std::clamp<std::int64_t>(m_rowCount - 1, 0, std::int64_t(m_storedRows));
    if (std::int64_t(it->row) >= searched || column >= it->columns) {
        return QString();
    }
    const QByteArrayView line =
        QByteArrayView(m_memos.bytes[it->memo]).sliced(it->offset, it->length);
    return memoLineText(PipeItem(column + 1, line));
}

namespace {

constexpr double kFeetPerMetre = 3.28084;

// Blanks and control characters at both ends go.
QString trimmedText(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= u' ') {
        ++start;
    }
    while (end > start && text[end - 1].unicode() <= u' ') {
        --end;
    }
    return text.mid(start, end - start);
}

// The number before a blank and the unit letter at (0-based) position unitAt.
bool numberBeforeUnit(const QString& t, qsizetype unitAt, std::int32_t& n) {
    return unitAt >= 2 && decimalInteger(t.left(unitAt - 1), n);
}

}  // namespace

QString ConvertLengthText(const QString& text, std::uint8_t unit) {
    const QString t = trimmedText(text);
    const qsizetype m = t.indexOf(QLatin1Char('m'));
    std::int32_t n = 0;
    if (m >= 0 && unit == 1) {
        if (numberBeforeUnit(t, m, n)) {
            return QString::asprintf("%2.0f", double(n) * kFeetPerMetre) + QStringLiteral(" ft");
        }
    } else if (m < 0 && unit == 0) {
        const qsizetype f = t.indexOf(QLatin1Char('f'));
        if (numberBeforeUnit(t, f, n)) {
            return QString::asprintf("%2.0f", double(n) / kFeetPerMetre) + QStringLiteral(" m");
        }
    }
    return t;
}

std::vector<StripFieldFigures> stripFigures(const StripTable& table, const StripColorTable& colours,
                                            int strip, const StripLayout& layout) {
    const int n = strip_geometry::drawnFields(layout.fieldCount);
    std::vector<StripFieldFigures> fields(std::size_t(std::max(n, 0)));
    for (int i = 1; i <= n; ++i) {
        StripFieldFigures& f = fields[std::size_t(i - 1)];
        f.field = i;
        f.colour = colours.at(strip, i);
        f.solid = layout.fullField[std::size_t(i - 1)];
        f.halftone = f.solid != i;
        for (std::size_t r = 0; r < kStripTextRows.size(); ++r) {
            const int column = kStripTextRows[r].column;
            const QString cell = table.StatText(column, strip, i);
            f.texts[r] =
                column == kColOutOfAlarmLength ? ConvertLengthText(cell, layout.unitLength) : cell;
        }
    }
    return fields;
}

namespace strip_geometry {

int drawnFields(int fieldCount) {
    return std::clamp(fieldCount, 0, kMaxFields);
}

int stripWidth(int fieldCount) {
    const int n = drawnFields(fieldCount);
    return n == 0 ? 0 : n * kPitch + 4;
}

int fieldAtX(int x, int fieldCount) {
    const int n = drawnFields(fieldCount);
    if (x < 0 || n == 0) {
        return 0;
    }
    const int i = x / kPitch + 1;
    if (i <= n) {
        return i;
    }
    // The last patch's right border column lies one past the pitch.
    return x < fieldLeft(n) + kPatchWidth ? n : 0;
}

int blockWidth(int first, int last) {
    const int count = std::clamp(last - first + 1, 0, kMaxFields);
    return count * kPitch + kTitleWidth + 1;
}

}  // namespace strip_geometry

StripLayout stripLayout(const OpenJob& job, int strip) {
    StripLayout layout;
    layout.fieldCount = job.layout.FieldCount(strip);
    for (int f = 1; f <= JobLayout::kFields; ++f) {
        layout.fullField[std::size_t(f - 1)] = job.layout.FullField(f, strip);
    }
    layout.unitLength = job.unitLength;
    return layout;
}

StripResult stripOfJob(const OpenJob& job, StripColorTable& colours) {
    StripResult result;
    switch (job.check) {
        case JobCheck::NoJob:
            return result;
        case JobCheck::JobRowMissing:
            result.status = StripStatus::JobRowMissing;
            return result;
        case JobCheck::OldVersion:
        case JobCheck::Ready:
            break;
    }
    const StripMemos memos = stripMemos(job.row);
    fillStripColors(colours, memos);
    result.table = StripTable::fromMemos(memos);
    result.status = StripStatus::Loaded;
    return result;
}
