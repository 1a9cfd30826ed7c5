/*
 * Tests stored report files: lists of metafile pages written by writeStoredReport or
 * saveStoredReport and read back through StoredReportFile::open or fromBytes. Pages come from the
 * metafile writer, so each body is a real metafile. Valid files check header fields, random page
 * access and page size, and a parameterised suite damages a valid file and expects an
 * ostrel::Error naming the file and the fault.
 */
#include <gtest/gtest.h>
#include <QColor>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

#include "platform/core/error.h"
#include "platform/emf/metafile_writer.h"
#include "platform/qrp/stored_report_file.h"

namespace {

// A page of w x h pixels at 96 dpi, filled with one colour, drawn by our own writer.
QByteArray colourPage(int w, int h, QColor colour) {
    emf::MetafileDevice device(QSize(w, h), 96);
    QPainter p(&device);
    p.fillRect(QRect(0, 0, w, h), colour);
    p.end();
    return device.toBytes();
}

QList<QByteArray> threePages() {
    return {colourPage(794, 1123, Qt::red), colourPage(1123, 794, Qt::green),
            colourPage(400, 300, Qt::blue)};
}

// putU32 and u32 write and read little-endian 32-bit words at a byte offset, to patch and inspect
// fields.
void putU32(QByteArray& b, int off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xFF);
}
std::uint32_t u32(const QByteArray& b, int off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(std::uint8_t(b[off + i])) << (8 * i);
    return v;
}

}  // namespace

TEST(StoredReportFile, CurrentLayoutReadsPagesInAnyOrderThroughTheChain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Job_1.QRP");
    const QList<QByteArray> pages = threePages();
    qrp::saveStoredReport(path, pages);

    const auto file = qrp::StoredReportFile::open(path);
    EXPECT_EQ(file.headerLength(), 128);
    EXPECT_EQ(file.pageCount(), 3);
    EXPECT_EQ(file.formatNumber(), 3);
    EXPECT_EQ(file.formatNumber2(), 40);
    // Pages are read out of order, page 3 twice.
    for (int n : {3, 1, 2, 3}) {
        EXPECT_EQ(file.pageBytes(n), pages[n - 1]) << "page " << n;
    }
    const qrp::PageInfo second = file.pageInfo(2);
    // Page 2's record starts after the 128-byte header, the first record's 8 leading bytes, page
    // 1's body and one 4-byte word.
    EXPECT_EQ(second.offset, 128 + 8 + pages[0].size() + 4);
    // 1123 x 794 pixels at 96 dpi is landscape A4.
    EXPECT_NEAR(second.sizeMm().width(), 297.1, 0.2);
    EXPECT_NEAR(second.sizeMm().height(), 210.1, 0.2);
    // Page numbers start at 1, so 0 and 4 of three pages are refused.
    EXPECT_THROW(file.pageInfo(4), ostrel::Error);
    EXPECT_THROW(file.pageInfo(0), ostrel::Error);
}

TEST(StoredReportFile, OlderLayoutIsToldBySignatureAt172) {
    qrp::WriteOptions old;
    old.headerLength = qrp::kOldHeaderLength;
    old.created = 45000.5;
    const QList<QByteArray> pages = threePages();
    const QByteArray data = qrp::writeStoredReport(pages, old);
    // With a 124-byte header the first body starts at 132, and the signature at byte 40 of a
    // metafile lands at 172.
    ASSERT_EQ(data.mid(172, 4), QByteArray(" EMF"));

    const auto file = qrp::StoredReportFile::fromBytes(data, "old.qrp");
    EXPECT_EQ(file.headerLength(), 124);
    EXPECT_EQ(file.pageCount(), 3);
    EXPECT_DOUBLE_EQ(file.created(), 45000.5);
    EXPECT_EQ(file.pageBytes(2), pages[1]);
    // The last word of the file equals the offset of page 3's record.
    EXPECT_EQ(file.pageInfo(3).offset, u32(data, data.size() - 4));
}

TEST(StoredReportFile, EmptyReportAndShortFiles) {
    const auto empty = qrp::StoredReportFile::fromBytes(qrp::writeStoredReport({}), "e.qrp");
    EXPECT_EQ(empty.pageCount(), 0);
    EXPECT_EQ(empty.headerLength(), 128);
    EXPECT_THROW(qrp::StoredReportFile::fromBytes(QByteArray(100, '\0'), "s.qrp"), ostrel::Error);
    EXPECT_THROW(qrp::StoredReportFile::open("/nonexistent/x.QRP"), ostrel::Error);
}

// Each row damages a valid three-page file and names what the message must mention.
struct Damage {
    const char* name;
    std::function<void(QByteArray&, const QList<QByteArray>&)> apply;
    const char* mentions;
};

class StoredReportDamage : public testing::TestWithParam<Damage> {};

TEST_P(StoredReportDamage, IsRefusedWithAClearMessage) {
    const QList<QByteArray> pages = threePages();
    QByteArray data = qrp::writeStoredReport(pages);
    GetParam().apply(data, pages);
    try {
        const auto file = qrp::StoredReportFile::fromBytes(data, "damaged.QRP");
        // Every page is read, since damage inside a page body may only show when that page is
        // read.
        for (int n = 1; n <= file.pageCount(); ++n)
            (void)file.pageBytes(n);
        FAIL() << "no error for " << GetParam().name;
    } catch (const ostrel::Error& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("damaged.QRP"), std::string::npos) << msg;
        EXPECT_NE(msg.find(GetParam().mentions), std::string::npos) << msg;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredReportDamage,
    testing::Values(
        Damage{"count above the chain", [](QByteArray& d, auto&) { putU32(d, 8, 4); },
               "header gives 4 pages"},
        Damage{"count below the chain", [](QByteArray& d, auto&) { putU32(d, 8, 2); },
               "header gives 2 pages"},
        Damage{"negative count", [](QByteArray& d, auto&) { putU32(d, 8, 0xFFFFFFFF); },
               "negative page count"},
        Damage{"no metafile behind the header", [](QByteArray& d, auto&) { d[177] = 'X'; },
               "not a stored report"},
        Damage{"next offset past the end",
               [](QByteArray& d, auto& p) {
                   // After page 1's body at 136 come a back-pointing word, page 2's number, and
                   // then the offset of the following record.
                   putU32(d, 128 + 8 + int(p[0].size()) + 4 + 4, 0x7FFFFFF0);
               },
               "outside"},
        Damage{"broken back pointer",
               [](QByteArray& d, auto& p) { putU32(d, 128 + 8 + int(p[0].size()), 12345); },
               "point back"},
        Damage{"wrong page number",
               [](QByteArray& d, auto& p) { putU32(d, 128 + 8 + int(p[0].size()) + 4, 7); },
               "page number 7"},
        Damage{"body is no metafile",
               [](QByteArray& d, auto& p) { d[128 + 8 + int(p[0].size()) + 4 + 8 + 40] = 'X'; },
               "no metafile"},
        Damage{"compressed body",
               [](QByteArray& d, auto& p) {
                   // Byte 25 set to 1 makes the damaged-body message name compression instead of a
                   // missing metafile.
                   d[25] = 1;
                   d[128 + 8 + int(p[0].size()) + 4 + 8 + 40] = 'X';
               },
               "compressed"},
        Damage{"metafile longer than its record",
               [](QByteArray& d, auto&) { putU32(d, 128 + 8 + 48, 0x00FFFFFF); }, "claims"},
        Damage{"truncated", [](QByteArray& d, auto&) { d.chop(d.size() / 3); }, "page"}),
    [](const testing::TestParamInfo<Damage>& info) {
        // Test names take only letters, digits and underscores, so every other character becomes
        // an underscore.
        std::string n = info.param.name;
        for (char& c : n) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return n;
    });
