// ostrel-cli emf-render: draws an enhanced metafile into an image file (exit status: see
// render_png.h; 1 also when the file is no metafile).

#include <cstdio>

#include "cli/commands.h"
#include "cli/render_png.h"
#include "platform/core/error.h"
#include "platform/emf/metafile.h"

namespace {

// The options are taken out first, so that expectArguments sees only IN and OUT.
int runEmfRender(const QStringList& argsIn) {
    QStringList args = argsIn;
    // Width 1240 when --width is not given.
    const int width = takeWidthOption(args, 1240);
    const bool keepGoing = takeFlag(args, QStringLiteral("--keep-going"));
    expectArguments(args, 2);
    // The output rules are derived from the input path, and OUT is checked against them before the
    // metafile is read or anything is drawn; a refusal ends the command with its reason.
    const files::OutputRules rules = imageOutputRules(args.at(0));
    if (const auto why = files::outputRefusal(args.at(1), rules))
        throw ostrel::Error(why->toStdString());
    imageFormatFor(args.at(1));
    return renderMetafileImage(emf::Metafile::fromFile(args.at(0)), width, args.at(1), rules,
                               keepGoing, "emf-render");
}

// Registered at static initialisation, like every command.
CommandRegistrar reg{{"emf-render", "IN.emf OUT.png [--width W] [--keep-going]",
                      "draw an enhanced metafile into a PNG, JPEG or BMP image, as OUT's "
                      "extension says (default 1240 wide, at most 8192; - for standard output "
                      "as PNG; --keep-going: keep the part drawn before damage)",
                      runEmfRender}};

}  // namespace
