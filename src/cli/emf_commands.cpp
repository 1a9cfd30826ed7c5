// ostrel-cli emf-render: draws an enhanced metafile into an image file (exit status: see
// render_png.h; 1 also when the file is no metafile).

#include <cstdio>

#include "cli/commands.h"
#include "cli/render_png.h"
#include "platform/core/error.h"
#include "platform/emf/metafile.h"
#include "platform/files/safe_io.h"

namespace {

int runEmfRender(const QStringList& argsIn) {
    QStringList args = argsIn;
    const int width = takeWidthOption(args, 1240);
    expectArguments(args, 2);
    files::refuseOutputOverInput(args.at(1), {args.at(0)});
    imageFormatFor(args.at(1));
    return renderMetafileImage(emf::Metafile::fromFile(args.at(0)), width, args.at(1),
                               "emf-render");
}

CommandRegistrar reg{{"emf-render", "IN.emf OUT.png [--width W]",
                      "draw an enhanced metafile into a PNG, JPEG or BMP image, as OUT's "
                      "extension says (default 1240 wide)",
                      runEmfRender}};

}  // namespace
