#include "cli/render_png.h"

#include <QImage>

#include <cstdio>

#include "cli/commands.h"
#include "platform/core/error.h"

int takeWidthOption(QStringList& args, int fallback) {
    const QString text = takeOption(args, QStringLiteral("--width"), QString::number(fallback));
    bool ok = false;
    const int width = text.toInt(&ok);
    if (!ok || width < 1 || width > 20000)
        throw ostrel::Error("--width must be a number of pixels from 1 to 20000, not '" +
                            text.toStdString() + "'");
    return width;
}

int renderMetafilePng(const emf::Metafile& metafile, int width, const QString& out,
                      const char* command) {
    emf::PlayResult result;
    const QImage image = emf::renderToImage(metafile, width, &result);
    for (const QString& w : result.warnings)
        std::fprintf(stderr, "warning: %s\n", qPrintable(w));
    if (image.isNull())
        throw ostrel::Error(result.error.toStdString());
    if (!image.save(out, "PNG"))
        throw ostrel::Error(out.toStdString() + ": the PNG file cannot be written");
    if (!result.complete) {
        std::fprintf(stderr, "ostrel-cli %s: %s (the picture up to there is in %s)\n", command,
                     qPrintable(result.error), qPrintable(out));
        return 1;
    }
    return 0;
}
