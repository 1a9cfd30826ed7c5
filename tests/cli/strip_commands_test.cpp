// ostrel-cli strip, run as a program on installation folders written for the test and on
// the demo installation.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "jobdata/data_module.h"
#include "platform/paradox/table.h"

#include "support/file_bytes.h"

namespace {

using paradox::FieldType;
using paradox::Value;

// Strip 2 of job 7: field 1 a red solid, field 2 a yellow halftone of field 1, field 3 with
// no colour and no row. Job 8's table header is not numeric. The folder and file names are
// spelt as an installation copied from another system may spell them.
void writeInstallation(const QString& root) {
    // Upper-case DATA and JOB.DB, so strip must find them whatever their case.
    QDir().mkpath(root + "/DATA");
    // Layout: number, name and code, then a field count and a colour memo for each of four strips,
    // then FullField.
    std::vector<paradox::WriteField> fields = {
        {"Nr", FieldType::Long}, {"Job", FieldType::Alpha, 20}, {"Code", FieldType::Alpha, 20}};
    for (int s = 1; s <= 4; ++s) {
        fields.push_back({"Fieldcount" + std::to_string(s), FieldType::Short});
    }
    for (int s = 1; s <= 4; ++s) {
        fields.push_back({"stripecolor" + std::to_string(s), FieldType::Memo, 20});
    }
    fields.push_back({"FullField", FieldType::Memo, 20});
    paradox::TableWriter writer((root + "/DATA/JOB.DB").toStdString(), fields,
                                {1252, kTablePassword});
    // FullField holds 256 lines, one per strip and field, each normally the field's own number;
    // strip 2 field 2 holds 1 instead, which strip prints as halftone 1, while fields holding
    // their own number print 0.
    std::string full;
    for (int s = 1; s <= 4; ++s) {
        for (int f = 1; f <= 64; ++f) {
            full += std::to_string(s == 2 && f == 2 ? 1 : f) + "\r\n";
        }
    }
    // The first three lines are the colours of fields 1 to 3; each later pipe-separated row
    // belongs to the field named by its third value, and field 3 has no row, so it prints empty
    // cells. Lengths are stored as "123 m" and "16 ft".
    const std::string strip2 =
        "255\r\n65535\r\n-1\r\n|4|19|\r\n"
        "|2|2|1|K|100|50|1.2|123 m|2.5||1.45|0.031||||0.10|0.20|1.50|590 nm|\r\n"
        "|2|2|2|K|40|50||16 ft|1.0||41.0 %|1.2||||3 %|5 %|40\t%|590 nm|\r\n";
    // Job 8's memo carries the non-numeric line |3|x|, which the failure test expects quoted in
    // the error.
    for (int nr : {7, 8}) {
        std::vector<Value> row = {Value::ofInteger(nr), Value::ofText("Job"), Value::ofText("C")};
        for (int s = 1; s <= 4; ++s) {
            // Only strip 2 declares fields, three of them; strip 1 declares none and prints the
            // header alone.
            row.push_back(Value::ofInteger(s == 2 ? 3 : 0));
        }
        // In order: stripecolor1 null, stripecolor2 the memo, stripecolor3 and stripecolor4 null,
        // then FullField.
        row.push_back(Value::null());
        row.push_back(Value::ofText(nr == 7 ? strip2 : "0\r\n|3|x|\r\n"));
        row.push_back(Value::null());
        row.push_back(Value::null());
        row.push_back(Value::ofText(full));
        writer.addRow(row);
    }
    writer.finish();
}

// Each test gets a fresh installation under tmp/press.
class StripCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.filePath("press");
        writeInstallation(root);
    }
    QTemporaryDir tmp;
    QString root;
};

// Eleven tab-separated column names, the line strip prints first.
const char* const kHeader =
    "field\tcolour\thalftone\treference\twavelength\twarning\talarm\taverage\tstd_deviation\t"
    "out_of_alarm_length\tout_of_alarm_share\n";

}  // namespace

TEST_F(StripCommand, PrintsEveryFieldAsTheWindowDrawsIt) {
    struct Case {
        QStringList unit;
        const char* length1;
        const char* length2;
    };
    // Without a unit lengths print in metres, with --feet in feet: 123 m gives 123 × 3.28084 ≈
    // 403.5, printed 404 ft, and 16 ft gives about 4.88 m, printed " 5 m" with a leading space.
    for (const Case& c : {Case{{}, "123 m", " 5 m"}, Case{{"--feet"}, "404 ft", "16 ft"}}) {
        const CliRun r = runCli(QStringList{"strip", root, "7", "2"} + c.unit);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The tab inside field 2's reference prints escaped as \t, and field 3 has only its
        // number, colour -1 and halftone 0 before eight empty cells.
        EXPECT_EQ(r.out.toStdString(), std::string(kHeader) +
                                           "1\t255\t0\t1.50\t590 nm\t0.10\t0.20\t1.45\t0.031\t" +
                                           c.length1 + "\t2.5\n" +
                                           "2\t65535\t1\t40\\t%\t590 nm\t3 %\t5 %\t41.0 %\t1.2\t" +
                                           c.length2 + "\t1.0\n" + "3\t-1\t0\t\t\t\t\t\t\t\t\n");
    }
    // A strip without fields gives the header alone.
    const CliRun empty = runCli({"strip", root, "7", "1"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out.toStdString(), kHeader);
}

TEST_F(StripCommand, JsonHoldsTheCaptionAndTheFields) {
    const CliRun r = runCli({"strip", root, "7", "2", "--json", "--feet"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_EQ(doc["caption"].toString(), "Strip 2");
    const QJsonArray fields = doc["fields"].toArray();
    ASSERT_EQ(fields.size(), 3);
    const QJsonObject second = fields[1].toObject();
    EXPECT_EQ(second["field"].toInt(), 2);
    EXPECT_EQ(second["colour"].toInt(), 65535);
    EXPECT_EQ(second["halftone"].toInt(), 1);
    const QJsonArray texts = second["texts"].toArray();
    // texts carries eight strings; the reference keeps its raw tab in JSON, and with --feet the
    // length at index 6 is "16 ft".
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts[0].toString(), "40\t%");
    EXPECT_EQ(texts[6].toString(), "16 ft");
}

TEST_F(StripCommand, FailuresGoToStandardError) {
    struct Case {
        QStringList args;
        const char* message;
    };
    for (const Case& c : {
             Case{{"strip", root, "99", "2"}, "99 "},
             Case{{"strip", root, "8", "2"}, "|3|x|"},
             Case{{"strip", root, "7", "5"}, "STRIP"},
             Case{{"strip", root, "seven", "1"}, "JOB"},
             Case{{"strip", root, "7"}, "Usage:"},
             Case{{"strip", tmp.filePath("nowhere"), "7", "1"}, "Data"},
         }) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = runCli(c.args);
        // Only the usage error exits with 2; every other failure exits with 1, and no case prints
        // anything on standard output.
        EXPECT_EQ(r.exitCode, QByteArray(c.message) == "Usage:" ? 2 : 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

TEST_F(StripCommand, WritesNothing) {
    // Besides the installation, the folder holding the CLI program must stay unchanged, after a
    // successful run and after a failed one.
    const QString cliFolder = QFileInfo(QStringLiteral(OSTREL_CLI_PATH)).path();
    const QStringList before = folderListing(root);
    const QStringList cliBefore = folderListing(cliFolder);
    ASSERT_EQ(runCli({"strip", root, "7", "2"}).exitCode, 0);
    ASSERT_EQ(runCli({"strip", root, "99", "2"}).exitCode, 1);
    EXPECT_EQ(folderListing(root), before);
    EXPECT_EQ(folderListing(cliFolder), cliBefore);
}

TEST(StripCommandDemo, EveryFieldOfTheDemoJob) {
    QTemporaryDir tmp;
    // The demo is written by the CLI's own demo command here.
    ASSERT_EQ(runCli({"demo", tmp.path(), "--size", "small"}).exitCode, 0);
    // Job 3 has four strips of 64 fields.
    const CliRun r = runCli({"strip", tmp.path(), "3", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // Header plus one line per field of strip 4; each must have eleven cells, a reference and a
    // length in metres.
    ASSERT_EQ(lines.size(), 65);
    for (int i = 1; i <= 64; ++i) {
        const QStringList cells = lines[i].split('\t');
        ASSERT_EQ(cells.size(), 11) << lines[i].toStdString();
        EXPECT_EQ(cells[0].toInt(), i);
        EXPECT_FALSE(cells[3].isEmpty()) << "no reference for field " << i;
        EXPECT_TRUE(cells[9].endsWith(" m")) << cells[9].toStdString();
    }
}
