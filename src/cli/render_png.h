#pragma once
// Drawing a metafile into an image file, shared by emf-render and qrp-render.
//
// Exit status: 0 when the picture was drawn whole (records the player skipped are listed
// on standard error as warnings); 1 when drawing stopped at damage, with standard error
// saying where. A picture that failed leaves no image, unless keepGoing is given: the image
// then holds the part of the picture before the damage (status 1 still). An image that
// cannot be written raises ostrel::Error and leaves no file (a file it would have replaced
// stays as it was). OUT "-" writes the image to standard output (not to a terminal).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/emf/metafile.h"
#include "platform/files/output_road.h"

// Value of "--width W" in args (removed from args): 1 to emf::kMaxImageSide pixels,
// fallback when absent.
int takeWidthOption(QStringList& args, int fallback);

// The image format the extension of path names ("png", "jpg", ...); raises ostrel::Error
// when path has no extension or one no image writer here knows. Standard output ("-"), a
// device and a pipe take PNG.
QByteArray imageFormatFor(const QString& path);

// The output rules of a command that reads the file input: a binary output.
files::OutputRules imageOutputRules(const QString& input);

int renderMetafileImage(const emf::Metafile& metafile, int width, const QString& out,
                        const files::OutputRules& rules, bool keepGoing, const char* command);
