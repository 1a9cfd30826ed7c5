/*
 * Shared steps of the commands that draw a metafile into an image. takeWidthOption and
 * imageFormatFor read the width and the format from the command line, and imageOutputRules gives
 * the output rules. renderMetafileImage draws the metafile, encodes it and writes it through an
 * output road. The format is settled and the output opened before any drawing. The encoded bytes
 * are committed only when the picture was drawn whole, or when keepGoing allows a part.
 */
#include "cli/render_png.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

#include <sys/stat.h>

#include "cli/commands.h"
#include "platform/core/error.h"
#include "platform/files/native_name.h"

int takeWidthOption(QStringList& args, int fallback) {
    // The fallback goes through the same parsing as a given value, so both must lie from 1 to
    // emf::kMaxImageSide; "0" or "wide" is a wrong use.
    const QString text = takeOption(args, QStringLiteral("--width"), QString::number(fallback));
    bool ok = false;
    const int width = text.toInt(&ok);
    if (!ok || width < 1 || width > emf::kMaxImageSide)
        throw UsageError("--width must be a number of pixels from 1 to " +
                         std::to_string(emf::kMaxImageSide) + ", not '" + text.toStdString() + "'");
    return width;
}

QByteArray imageFormatFor(const QString& path) {
    // Standard output, a device or a pipe has no extension to go by.
    struct stat st {};
    // A path stat cannot find goes by its extension, and so does an existing regular file or
    // folder; anything else, such as a device or a pipe, takes PNG.
    if (path == QLatin1String("-") || (::stat(files::systemName(path).constData(), &st) == 0 &&
                                       !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
        return "png";
    // The extension is lowered, so "out.JPG" gives "jpg".
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix))
        return suffix;
    throw ostrel::Error(files::systemNameString(path) + ": " +
                        (suffix.isEmpty() ? std::string("no extension")
                                          : "unknown image extension ." + suffix.toStdString()) +
                        " (the extension chooses the format: .png, .jpg, .bmp)");
}

files::OutputRules imageOutputRules(const QString& input) {
    files::OutputRules rules;
    rules.inputs = {input};
    rules.binary = true;
    return rules;
}

int renderMetafileImage(const emf::Metafile& metafile, int width, const QString& out,
                        const files::OutputRules& rules, bool keepGoing, const char* command) {
    const QByteArray format = imageFormatFor(out);
    // Opened first: a refused output is said before any drawing.
    files::OutputRoad road(out, rules);
    emf::PlayResult result;
    const QImage image = emf::renderToImage(metafile, width, &result);
    for (const QString& w : result.warnings)
        std::fprintf(stderr, "warning: %s\n", qPrintable(w));
    if (image.isNull())
        throw ostrel::Error(result.error.toStdString());
    if (!result.complete && !keepGoing) {
        std::fprintf(stderr,
                     "ostrel-cli %s: %s (no image written; --keep-going keeps the part "
                     "drawn)\n",
                     command, qPrintable(result.error));
        return 1;
    }
    // The image is encoded in memory first, so a format that cannot be encoded raises before any
    // byte reaches the output.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.constData()))
        throw ostrel::Error(files::systemNameString(out) + ": the image cannot be encoded as " +
                            format.toStdString());
    road.write(bytes);
    road.commit();
    if (!result.complete) {
        std::fprintf(stderr, "ostrel-cli %s: %s (the picture up to there is in %s)\n", command,
                     qPrintable(result.error), files::systemNameString(out).c_str());
        return 1;
    }
    return 0;
}
