// ostrel-cli emf-render: draws an enhanced metafile into a PNG file (exit status: see
// render_png.h; 1 also when the file is no metafile).

#include <cstdio>

#include "cli/commands.h"
#include "cli/render_png.h"
#include "platform/core/error.h"
#include "platform/emf/metafile.h"

namespace {

int runEmfRender(const QStringList& argsIn) {
    QStringList args = argsIn;
    const int width = takeWidthOption(args, 1240);
    if (args.size() != 2)
        throw ostrel::Error("usage: emf-render IN.emf OUT.png [--width W]");
    return renderMetafilePng(emf::Metafile::fromFile(args.at(0)), width, args.at(1), "emf-render");
}

CommandRegistrar reg{{"emf-render", "IN.emf OUT.png [--width W]",
                      "draw an enhanced metafile into a PNG image (default width 1240 pixels)",
                      runEmfRender}};

}  // namespace
