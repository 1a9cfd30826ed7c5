#include "cli/render_png.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

#include "cli/commands.h"
#include "platform/core/error.h"
#include "platform/files/safe_io.h"

int takeWidthOption(QStringList& args, int fallback) {
    const QString text = takeOption(args, QStringLiteral("--width"), QString::number(fallback));
    bool ok = false;
    const int width = text.toInt(&ok);
    if (!ok || width < 1 || width > 20000)
        throw UsageError("--width must be a number of pixels from 1 to 20000, not '" +
                         text.toStdString() + "'");
    return width;
}

QByteArray imageFormatFor(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix))
        return suffix;
    throw ostrel::Error(path.toStdString() + ": " +
                        (suffix.isEmpty() ? std::string("no extension")
                                          : "unknown image extension ." + suffix.toStdString()) +
                        " (the extension chooses the format: .png, .jpg, .bmp)");
}

int renderMetafileImage(const emf::Metafile& metafile, int width, const QString& out,
                        const char* command) {
    const QByteArray format = imageFormatFor(out);
    emf::PlayResult result;
    const QImage image = emf::renderToImage(metafile, width, &result);
    for (const QString& w : result.warnings)
        std::fprintf(stderr, "warning: %s\n", qPrintable(w));
    if (image.isNull())
        throw ostrel::Error(result.error.toStdString());
    files::OutputFile file(out);
    if (!image.save(file.tempPath(), format.constData()))
        throw ostrel::Error(out.toStdString() + ": the image file cannot be written");
    file.commit();
    if (!result.complete) {
        std::fprintf(stderr, "ostrel-cli %s: %s (the picture up to there is in %s)\n", command,
                     qPrintable(result.error), qPrintable(out));
        return 1;
    }
    return 0;
}
