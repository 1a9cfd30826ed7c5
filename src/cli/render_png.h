#pragma once
// Drawing a metafile into a PNG file, shared by emf-render and qrp-render.
//
// Exit status: 0 when the picture was drawn whole (records the player skipped are listed
// on standard error as warnings); 1 when drawing stopped at damage: the PNG then still
// holds the part of the picture before the damage, and standard error says where it
// stopped. A PNG that cannot be written raises ostrel::Error.

#include <QString>
#include <QStringList>

#include "platform/emf/metafile.h"

// Value of "--width W" in args (removed from args): 1 to 20000 pixels, fallback when absent.
int takeWidthOption(QStringList& args, int fallback);

int renderMetafilePng(const emf::Metafile& metafile, int width, const QString& out,
                      const char* command);
