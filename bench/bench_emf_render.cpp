// Renders a text-heavy report page (about 2,000 records: table text in a few fonts with
// per-character advances, grid lines, rectangles) to a 1240 x 1754 image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "platform/emf/metafile.h"
#include "support/emf_builder.h"

namespace {

// Builds an A4 metafile of one boxed title line and 87 rows of 7 clipped text cells, each row
// under a grey line. The record count is read from bytes 52 and 53 of the finished header,
// little-endian, and handed out through recordCount.
QByteArray reportPage(int* recordCount) {
    emf::EmfBuilder b;  // A4, 100 pixels per inch
    b.createFont(1, -11, QStringLiteral("Arial"));
    b.createFont(2, -11, QStringLiteral("Arial"), 700);
    b.createFont(3, -10, QStringLiteral("Courier New"));
    b.createPen(4, emf::PS_SOLID, 1, 0x808080);
    b.createBrush(5, emf::BS_SOLID, 0xE0E0E0);
    b.setBkMode(emf::TRANSPARENT);
    b.selectObject(4);
    b.selectObject(5);
    b.selectObject(2);
    b.setTextAlign(emf::TA_BASELINE);
    b.rectangle(QRect(40, 40, 747, 30));
    b.textOut(
        50, 62,
        QStringLiteral("Measurement report - job 4711 / press 2 - colour deviations per zone"));
    // Left edges of the seven cells; each clip box below is 105 wide.
    const int columns[] = {50, 160, 270, 380, 490, 600, 700};
    int records = 0;
    for (int row = 0; row < 87; ++row) {
        // Rows are 12 apart from 100, so row 86 sits at 1132; its grid line is 4 below the
        // baseline.
        const int y = 100 + row * 12;
        b.moveTo(40, y + 4);
        b.lineTo(787, y + 4);
        for (int col = 0; col < 7; ++col) {
            // Object 2 (bold Arial) for the zone name, 3 (Courier New) for the last column, 1
            // otherwise.
            b.selectObject(col == 0 ? 2 : (col == 6 ? 3 : 1));
            b.setTextColor(col == 3 && row % 5 == 0 ? 0x0000C0 : 0x000000);
            const QString text = col == 0
                                     ? QStringLiteral("Zone %1").arg(row + 1)
                                     : QString::number((row * 7 + col * 13) % 997 / 10.0, 'f', 2);
            // One advance per UTF-16 unit of the text: 7 in the Courier column, 8 elsewhere.
            std::vector<int> dx(std::size_t(text.size()), col == 6 ? 7 : 8);
            b.textOut(columns[col], y, text, emf::ETO_CLIPPED, QRect(columns[col], y - 10, 105, 12),
                      dx);
        }
    }
    QByteArray data = b.finish();
    records = int(static_cast<unsigned char>(data[52])) |
              (int(static_cast<unsigned char>(data[53])) << 8);
    *recordCount = records;
    return data;
}

void BM_RenderReportPage(benchmark::State& state) {
    int records = 0;
    const emf::Metafile mf =
        emf::Metafile::fromBytes(reportPage(&records), QStringLiteral("report page"));
    // The image is made once; each round refills it white so every play starts on a blank page.
    QImage image(1240, 1754, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        const emf::PlayResult r = emf::play(mf, painter, QRectF(0, 0, 1240, 1754));
        painter.end();
        // Keeps the play result alive so the loop body is not dropped.
        benchmark::DoNotOptimize(r.complete);
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_RenderReportPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Without a display the offscreen platform is used; a platform already set is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
