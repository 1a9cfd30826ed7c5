#pragma once
// Drawing a metafile into an image file, shared by emf-render and qrp-render.
//
// Exit status: 0 when the picture was drawn whole (records the player skipped are listed
// on standard error as warnings); 1 when drawing stopped at damage: the image then still
// holds the part of the picture before the damage, and standard error says where it
// stopped. An image that cannot be written raises ostrel::Error and leaves no file (a file
// it would have replaced stays as it was).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/emf/metafile.h"

// Value of "--width W" in args (removed from args): 1 to 20000 pixels, fallback when absent.
int takeWidthOption(QStringList& args, int fallback);

// The image format the extension of path names ("png", "jpg", ...); raises ostrel::Error
// when path has no extension or one no image writer here knows.
QByteArray imageFormatFor(const QString& path);

int renderMetafileImage(const emf::Metafile& metafile, int width, const QString& out,
                        const char* command);
