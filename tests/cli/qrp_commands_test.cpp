/*
 * Runs ostrel-cli qrp-info, qrp-render and qrp-pdf on a three-page stored report that the fixture
 * writes fresh for each test at 1123 by 794. qrp-info is checked against the header and against
 * page offsets read back with StoredReportFile. qrp-render is checked against the size and colour
 * of one page, and qrp-pdf against its summary and file size. The last test checks that failures
 * go to standard error, with status 1 for bad input and 2 for usage, nothing on standard output
 * and no image left.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include "support/cli_runner.h"

#include "output/stored_report_fixture.h"

namespace {

class QrpCommands : public testing::Test {
protected:
    void SetUp() override {
        m_qrp = m_dir.filePath(QStringLiteral("Job_C1.QRP"));
        writeStoredReportFile(m_qrp, 3, QSize(1123, 794));
    }
    QTemporaryDir m_dir;
    QString m_qrp;
};

TEST_F(QrpCommands, InfoListsHeaderAndEveryPage) {
    const CliRun r = runCli({QStringLiteral("qrp-info"), m_qrp});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("header length\t128")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("page count\t3")));
    const qrp::StoredReportFile file = qrp::StoredReportFile::open(m_qrp);
    // Each page row must begin with its number and its offset as the library reads it.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(
            r.out.contains(QStringLiteral("\n%1\t%2\t").arg(n).arg(file.pageInfo(n).offset)))
            << r.out.toStdString();
    }
    EXPECT_TRUE(r.out.contains(QStringLiteral("297.1 x 210.1")));
}

TEST_F(QrpCommands, RenderDrawsThePageAtTheWidthAsked) {
    const QString png = m_dir.filePath(QStringLiteral("p2.png"));
    const CliRun r = runCli({QStringLiteral("qrp-render"), m_qrp, QStringLiteral("2"), png,
                             QStringLiteral("--width"), QStringLiteral("300")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QImage img(png);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 300);
    // Page 2 is taller than wide, so at 300 wide its height is near 300 * 1123 / 794, which in
    // integer division is 424. Two pixels either way are allowed.
    EXPECT_NEAR(img.height(), 300 * 1123 / 794, 2);  // page 2 is portrait
    // The middle pixel must be the page's fill colour from the fixture.
    EXPECT_EQ(img.pixelColor(150, img.height() / 2), pageColour(2));
}

TEST_F(QrpCommands, PdfPrintsEveryPage) {
    const QString pdf = m_dir.filePath(QStringLiteral("r.pdf"));
    const CliRun r = runCli({QStringLiteral("qrp-pdf"), m_qrp, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("3 pages"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("landscape")));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_F(QrpCommands, ErrorsGoToStandardError) {
    const QString png = m_dir.filePath(QStringLiteral("x.png"));
    const struct {
        QStringList args;
        int status;
        const char* mentions;
    } rows[] = {
        {{QStringLiteral("qrp-info"), m_dir.filePath(QStringLiteral("missing.QRP"))},
         1,
         "missing.QRP"},
        {{QStringLiteral("qrp-render"), m_qrp, QStringLiteral("4"), png}, 1, "page must be"},
        {{QStringLiteral("qrp-render"), m_qrp, QStringLiteral("1"), png, QStringLiteral("--width"),
          QStringLiteral("wide")},
         2,
         "--width"},
        {{QStringLiteral("qrp-pdf"), m_qrp}, 2, "Usage: ostrel-cli qrp-pdf"},
    };
    // Page 4 is past the report's three pages, and "wide" is not a number.
    for (const auto& row : rows) {
        const CliRun r = runCli(row.args);
        EXPECT_EQ(r.exitCode, row.status) << row.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(row.mentions))) << r.err.toStdString();
        // No failure may print anything on standard output.
        EXPECT_TRUE(r.out.isEmpty());
    }
    // The failing render commands must not leave x.png behind.
    EXPECT_FALSE(QFileInfo::exists(png));
}

}  // namespace
