// ostrel-cli emf-render: draws an enhanced metafile into a PNG file.
//
// Exit status: 0 when the picture was drawn whole (records the player skipped are listed
// on standard error as warnings); 1 when the file is no metafile or the PNG cannot be
// written, and also when drawing stopped at damage: the PNG then still holds the part
// of the picture before the damage, and standard error says where it stopped.

#include <QFileInfo>
#include <QImage>

#include <cstdio>

#include "cli/commands.h"
#include "platform/core/error.h"
#include "platform/emf/metafile.h"

namespace {

int runEmfRender(const QStringList& argsIn) {
    QStringList args = argsIn;
    const QString widthText = takeOption(args, QStringLiteral("--width"), QStringLiteral("1240"));
    bool ok = false;
    const int width = widthText.toInt(&ok);
    if (!ok || width < 1 || width > 20000)
        throw ostrel::Error("--width must be a number of pixels from 1 to 20000, not '" + widthText.toStdString() + "'");
    if (args.size() != 2) throw ostrel::Error("usage: emf-render IN.emf OUT.png [--width W]");
    const emf::Metafile mf = emf::Metafile::fromFile(args.at(0));
    emf::PlayResult result;
    const QImage image = emf::renderToImage(mf, width, &result);
    for (const QString& w : result.warnings) std::fprintf(stderr, "warning: %s\n", qPrintable(w));
    if (image.isNull()) throw ostrel::Error(result.error.toStdString());
    if (!image.save(args.at(1), "PNG"))
        throw ostrel::Error(args.at(1).toStdString() + ": the PNG file cannot be written");
    if (!result.complete) {
        std::fprintf(stderr, "ostrel-cli emf-render: %s (the picture up to there is in %s)\n",
                     qPrintable(result.error), qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}

CommandRegistrar reg{{"emf-render", "IN.emf OUT.png [--width W]",
                      "draw an enhanced metafile into a PNG image (default width 1240 pixels)", runEmfRender}};

}  // namespace
