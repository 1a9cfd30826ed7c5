#include "figures/strip_model.h"

#include <algorithm>
#include <limits>

#include "platform/core/error.h"
#include "settings/language.h"

QString PipeItem(int n, const QString& line) {
    // The item must be closed by its own "|"; the tail of a line without one is not an item.
    if (n < 1 || line.count(QLatin1Char('|')) < qsizetype(n) + 1) {
        return QString();
    }
    // The splitter of the language file treats the line's start as a separator, so item n
    // of a table line is its field n + 1.
    return ExtractField(n + 1, line, QLatin1Char('|'));
}

bool decimalInteger(const QString& text, std::int32_t& value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size()) {
        return false;
    }
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        v = v * 10 + (c - u'0');
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) {
            return false;
        }
    }
    v = negative ? -v : v;
    if (v > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = std::int32_t(v);
    return true;
}

namespace {

bool isTableLine(const QString& line) {
    return line.startsWith(QLatin1Char('|'));
}

constexpr std::array<int, 10> kKept = {
    kColStrip,   kColField, kColOutOfAlarmLength, kColOutOfAlarmShare, kColAverage, kColDeviation,
    kColWarning, kColAlarm, kColReference,        kColWavelength};

QString rowKey(const QString& strip, const QString& field) {
    // "|" never stands inside an item, so it cannot make two keys equal.
    return strip + QLatin1Char('|') + field;
}

}  // namespace

void fillStripColors(StripColorTable& colours, const StripMemos& memos) {
    colours.values.fill(-1);
    for (int s = 1; s <= StripColorTable::kStrips; ++s) {
        const QStringList& lines = memos[std::size_t(s - 1)];
        const qsizetype n = std::min<qsizetype>(lines.size(), StripColorTable::kFields);
        for (qsizetype k = 0; k < n; ++k) {
            if (isTableLine(lines[k])) {
                break;
            }
            std::int32_t value = 0;
            if (!decimalInteger(lines[k], value)) {
                value = 0;
            }
            if (value == -1) {
                break;
            }
            colours.set(s, int(k) + 1, value);
        }
    }
}

int StripTable::slotOf(int column) {
    for (std::size_t i = 0; i < kKept.size(); ++i) {
        if (kKept[i] == column) {
            return int(i);
        }
    }
    return -1;
}

StripTable StripTable::fromMemos(const StripMemos& memos) {
    StripTable table;
    for (int s = 1; s <= 4; ++s) {
        bool headerSeen = false;
        for (const QString& line : memos[std::size_t(s - 1)]) {
            if (!isTableLine(line)) {
                continue;
            }
            if (!headerSeen) {
                std::int32_t rows = 0;
                std::int32_t columns = 0;
                if (!decimalInteger(PipeItem(1, line), rows) ||
                    !decimalInteger(PipeItem(2, line), columns)) {
                    throw ostrel::Error(
                        "The statistics table of strip " + std::to_string(s) +
                        " of the job row does not start with a number of rows and columns: " +
                        line.left(80).toStdString());
                }
                table.m_rowCount = rows;
                table.m_columnCount = columns;
                headerSeen = true;
                continue;
            }
            Row row;
            for (std::size_t i = 0; i < kKept.size(); ++i) {
                if (kKept[i] < table.m_columnCount) {
                    row[i] = PipeItem(kKept[i] + 1, line);
                }
            }
            table.m_rows.push_back(std::move(row));
        }
    }
    // Rows 1 .. rowCount - 1 are searched in ascending order; the first row of each key wins.
    const std::int64_t searched =
        std::clamp<std::int64_t>(table.m_rowCount - 1, 0, std::int64_t(table.m_rows.size()));
    table.m_firstRow.reserve(qsizetype(searched));
    for (std::int64_t r = 0; r < searched; ++r) {
        const Row& row = table.m_rows[std::size_t(r)];
        const QString key =
            rowKey(row[std::size_t(slotOf(kColStrip))], row[std::size_t(slotOf(kColField))]);
        if (!table.m_firstRow.contains(key)) {
            table.m_firstRow.insert(key, std::size_t(r));
        }
    }
    return table;
}

QString StripTable::StatText(int column, int strip, int field) const {
    const int slot = slotOf(column);
    if (slot < 0) {
        return QString();
    }
    const auto it = m_firstRow.constFind(rowKey(QString::number(strip), QString::number(field)));
    return it == m_firstRow.cend() ? QString() : m_rows[*it][std::size_t(slot)];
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
