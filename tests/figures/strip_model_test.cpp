// The strip view's figures: items of table lines, the colour list, the statistics table
// across the four memos, the length conversion and the picture geometry. Expected values
// are worked out by hand from the memo texts.

#include "figures/strip_model.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A data row of the press's 19-column table: strip, unit, field, then the cells the view
// reads filled with texts that name their column ("ref 1.7" = reference of strip 1 field 7).
QString dataRow(const QString& strip, const QString& field) {
    QStringList cells(19);
    cells[0] = strip;
    cells[1] = "1";
    cells[2] = field;
    const QString id = strip + "." + field;
    cells[7] = "12 m";
    cells[8] = "share " + id;
    cells[10] = "avg " + id;
    cells[11] = "dev " + id;
    cells[15] = "warn " + id;
    cells[16] = "alarm " + id;
    cells[17] = "ref " + id;
    cells[18] = "wl " + id;
    return "|" + cells.join("|") + "|";
}

// The memos of the lines given, each line ended by CR LF as the press writes them.
StripMemos memos(QStringList m1, QStringList m2 = {}, QStringList m3 = {}, QStringList m4 = {}) {
    StripMemos m;
    const QStringList lines[] = {m1, m2, m3, m4};
    for (std::size_t s = 0; s < 4; ++s) {
        for (const QString& line : lines[s]) {
            m.bytes[s] += line.toUtf8() + "\r\n";
        }
    }
    return m;
}

}  // namespace

TEST(PipeItem, ItemsBetweenBars) {
    struct Case {
        QByteArray line;
        int n;
        QByteArray expected;
    };
    for (const Case& c :
         {Case{"|12|abc||x|", 0, ""}, Case{"|12|abc||x|", 1, "12"}, Case{"|12|abc||x|", 2, "abc"},
          Case{"|12|abc||x|", 3, ""}, Case{"|12|abc||x|", 4, "x"}, Case{"|12|abc||x|", 5, ""},
          Case{"|12|abc||x|", -1, ""},
          // An item needs its closing bar; text before the first bar is none.
          Case{"|5|19", 2, ""}, Case{"ab|5|", 1, "5"}, Case{"", 1, ""}, Case{"| 7 |", 1, " 7 "}}) {
        SCOPED_TRACE(c.line.toStdString() + " item " + std::to_string(c.n));
        EXPECT_EQ(PipeItem(c.n, c.line).toByteArray(), c.expected);
    }
}

TEST(StripColors, ColourListsOfTheFourMemos) {
    StripColorTable colours;
    QStringList many;
    for (int i = 0; i < 70; ++i) {
        many << QString::number(1000 + i);
    }
    fillStripColors(colours, memos({"255", "65280", "-1", "|3|19|", dataRow("1", "1")},
                                   // Ends at the first table line without a "-1".
                                   {"16711680", "|2|19|", "77"},
                                   // A line that is not a decimal integer is black.
                                   {"12abc", "", "0x10", "33"}, many));
    EXPECT_EQ(colours.at(1, 1), 255);
    EXPECT_EQ(colours.at(1, 2), 65280);
    for (int f = 3; f <= 64; ++f) {
        ASSERT_EQ(colours.at(1, f), -1) << f;
    }
    EXPECT_EQ(colours.at(2, 1), 16711680);
    EXPECT_EQ(colours.at(2, 2), -1);
    EXPECT_EQ(colours.at(3, 1), 0);
    EXPECT_EQ(colours.at(3, 2), 0);
    EXPECT_EQ(colours.at(3, 3), 0);
    EXPECT_EQ(colours.at(3, 4), 33);
    EXPECT_EQ(colours.at(3, 5), -1);
    // At most 64 colours; nothing lands beyond the strip's row of the table.
    EXPECT_EQ(colours.at(4, 64), 1063);
    EXPECT_EQ(colours.at(4, 65), -1);
    EXPECT_EQ(colours.at(5, 1), -1);

    // Every load starts from "no colour".
    fillStripColors(colours, memos({"5"}));
    EXPECT_EQ(colours.at(1, 1), 5);
    EXPECT_EQ(colours.at(2, 1), -1);
    EXPECT_EQ(colours.at(4, 64), -1);
}

TEST(StripTable, HeaderSizesTheGridAndRowsAreFound) {
    const StripTable t = StripTable::fromMemos(
        memos({"255", "65280", "-1", "|3|19|", dataRow("1", "1"), dataRow("1", "2")}));
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.columnCount(), 19);
    EXPECT_EQ(t.StatText(kColReference, 1, 1), "ref 1.1");
    EXPECT_EQ(t.StatText(kColWavelength, 1, 2), "wl 1.2");
    EXPECT_EQ(t.StatText(kColOutOfAlarmLength, 1, 2), "12 m");  // stored text, unconverted
    EXPECT_EQ(t.StatText(kColReference, 1, 3), "");
    EXPECT_EQ(t.StatText(kColReference, 2, 1), "");
    EXPECT_EQ(t.StatText(1, 1, 1), "");  // a column the view does not read
}

TEST(StripTable, RowsAreNumberedAcrossMemosAndTheLastHeaderBoundsTheSearch) {
    struct Case {
        const char* name;
        QString secondHeader;
        bool lastRowFound;
    };
    for (const Case& c : {Case{"rows 1 to 4 searched", "|5|19|", true},
                          Case{"rows 1 to 3 searched", "|4|19|", false}}) {
        SCOPED_TRACE(c.name);
        const StripTable t = StripTable::fromMemos(memos(
            {"-1", "|5|19|", dataRow("1", "1"), dataRow("1", "2")},
            {"-1", c.secondHeader, dataRow("2", "1"), "not a table line", dataRow("2", "2")}));
        EXPECT_EQ(t.storedRows(), 4u);
        EXPECT_EQ(t.StatText(kColAverage, 1, 1), "avg 1.1");
        EXPECT_EQ(t.StatText(kColAverage, 2, 1), "avg 2.1");
        EXPECT_EQ(t.StatText(kColAverage, 2, 2), c.lastRowFound ? "avg 2.2" : "");
    }
}

TEST(StripTable, KeysAreExactTextsAndTheFirstRowWins) {
    QString second = dataRow("1", "7");
    second.replace("ref 1.7", "second");
    const StripTable t =
        StripTable::fromMemos(memos({"|9|19|", dataRow("1", "07"), dataRow("+1", "8"),
                                     dataRow("1", "7"), second, dataRow("1", " 9")}));
    EXPECT_EQ(t.StatText(kColReference, 1, 7), "ref 1.7");
    EXPECT_EQ(t.StatText(kColReference, 1, 8), "");
    EXPECT_EQ(t.StatText(kColReference, 1, 9), "");
}

TEST(StripTable, MemosWithoutATableFindNothing) {
    const StripTable t = StripTable::fromMemos(memos({"255", "-1"}, {"x"}, {}, {"7"}));
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.columnCount(), 1);
    EXPECT_EQ(t.StatText(kColStrip, 1, 1), "");
}

TEST(StripTable, FewerColumnsThanTheViewReadsLeaveCellsEmpty) {
    // Three columns: the keys are written, the figures are not.
    const StripTable t = StripTable::fromMemos(memos({"|2|3|", dataRow("1", "1")}));
    EXPECT_EQ(t.StatText(kColField, 1, 1), "1");
    EXPECT_EQ(t.StatText(kColReference, 1, 1), "");
    // Two columns: the field key is never written, so no row can match.
    const StripTable narrow = StripTable::fromMemos(memos({"|2|2|", dataRow("1", "1")}));
    EXPECT_EQ(narrow.StatText(kColStrip, 1, 1), "");
    // A later memo's wider header does not fill the cells of rows read before it.
    const StripTable widened =
        StripTable::fromMemos(memos({"|3|3|", dataRow("1", "1")}, {"|3|19|", dataRow("1", "2")}));
    EXPECT_EQ(widened.StatText(kColReference, 1, 1), "");
    EXPECT_EQ(widened.StatText(kColReference, 1, 2), "ref 1.2");
}

TEST(StripTable, HugeHeaderCountsTakeNoMemory) {
    const StripTable t = StripTable::fromMemos(
        memos({"|2000000000|2000000000|", dataRow("1", "1")}, {"|2147483647|2147483647|"}));
    EXPECT_EQ(t.rowCount(), 2147483647);
    EXPECT_EQ(t.storedRows(), 1u);
    EXPECT_EQ(t.StatText(kColWavelength, 1, 1), "wl 1.1");
}

TEST(StripTable, HeaderWithoutTwoIntegersIsAnError) {
    for (const char* header : {"|x|19|", "||19|", "|3|", "|3|19", "|3.0|19|", "|3|1 9|"}) {
        SCOPED_TRACE(header);
        EXPECT_THROW(StripTable::fromMemos(memos({"-1"}, {"-1", header})), ostrel::Error);
    }
    // Negative counts are integers: the grid then has no row to search.
    const StripTable t = StripTable::fromMemos(memos({"|-4|-1|", dataRow("1", "1")}));
    EXPECT_EQ(t.StatText(kColStrip, 1, 1), "");
}

TEST(ConvertLengthText, MetresAndFeet) {
    struct Case {
        QString text;
        std::uint8_t unit;
        QString expected;
    };
    for (const Case& c : {
             Case{"0 m", 1, " 0 ft"},
             Case{"16 ft", 0, " 5 m"},    // 4.88
             Case{"123 m", 1, "404 ft"},  // 403.54
             Case{"1 m", 1, " 3 ft"},
             Case{"404 ft", 0, "123 m"},  // 123.14
             Case{"123 m", 0, "123 m"},
             Case{"404 ft", 1, "404 ft"},
             Case{" 12 m\t\r\n", 0, "12 m"},  // trimmed, otherwise as stored
             Case{"-2 m", 1, "-7 ft"},        // -6.56
             Case{"m", 1, "m"},
             Case{"5m", 1, "5m"},  // no number before a blank
             Case{"x m", 1, "x m"},
             Case{"ft", 0, "ft"},
             Case{"", 0, ""},
             Case{"7", 0, "7"},
             Case{"3 m", 2, "3 m"},
         }) {
        SCOPED_TRACE(c.text.toStdString() + " unit " + std::to_string(c.unit));
        EXPECT_EQ(ConvertLengthText(c.text, c.unit), c.expected);
    }
}

TEST(StripFigures, FieldsOfTheStripWithTheirTexts) {
    StripColorTable colours;
    const StripMemos m = memos({"-1"}, {"255", "65280", "-1", "|4|19|", dataRow("2", "1"),
                                        dataRow("2", "2"), dataRow("2", "3")});
    fillStripColors(colours, m);
    const StripTable t = StripTable::fromMemos(m);
    StripLayout layout;
    layout.fieldCount = 3;
    layout.fullField[0] = 1;
    layout.fullField[1] = 1;  // a halftone of field 1
    layout.fullField[2] = 3;
    layout.unitLength = 1;
    const std::vector<StripFieldFigures> f = stripFigures(t, colours, 2, layout);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].colour, 255);
    EXPECT_FALSE(f[0].halftone);
    EXPECT_TRUE(f[1].halftone);
    EXPECT_EQ(f[1].solid, 1);
    EXPECT_EQ(f[2].colour, -1);
    EXPECT_EQ(f[1].texts, (std::array<QString, 8>{"ref 2.2", "wl 2.2", "warn 2.2", "alarm 2.2",
                                                  "avg 2.2", "dev 2.2", "39 ft", "share 2.2"}));

    // More fields than a strip can have: 64 are drawn, and none reads past the colours.
    layout.fieldCount = 255;
    EXPECT_EQ(stripFigures(t, colours, 2, layout).size(), 64u);
    EXPECT_EQ(stripFigures(t, colours, 2, layout).back().colour, -1);
}

TEST(StripGeometry, PictureAndBlockSizes) {
    namespace sg = strip_geometry;
    struct Case {
        int fields, width;
    };
    for (const Case& c :
         {Case{0, 0}, Case{1, 67}, Case{13, 823}, Case{64, 4036}, Case{65, 4036}, Case{-3, 0}}) {
        EXPECT_EQ(sg::stripWidth(c.fields), c.width) << c.fields;
    }
    EXPECT_EQ(sg::blockWidth(1, 13), 990);
    EXPECT_EQ(sg::blockWidth(14, 26), 990);
    EXPECT_EQ(sg::blockWidth(5, 4), 171);
    EXPECT_EQ(sg::blockWidth(1, 64), 4203);
    EXPECT_EQ(sg::blockWidth(1, 200), 4203);
    EXPECT_EQ(sg::blockFieldLeft(14, 14), 170);

    // Field 2's patch: from (63, 90) to (127, 183), its inside 62 x 91.
    EXPECT_EQ(sg::patchRect(sg::fieldLeft(2)), QRect(QPoint(63, 90), QPoint(126, 182)));
    EXPECT_EQ(sg::patchInside(sg::fieldLeft(2)).size(), QSize(62, 91));

    struct Hit {
        int x, field;
    };
    for (const Hit& h :
         {Hit{-1, 0}, Hit{0, 1}, Hit{62, 1}, Hit{63, 2}, Hit{818, 13}, Hit{819, 13}, Hit{820, 0}}) {
        EXPECT_EQ(sg::fieldAtX(h.x, 13), h.field) << h.x;
    }
}
