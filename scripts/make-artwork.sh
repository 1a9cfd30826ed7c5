#!/bin/sh
# Draws the desktop icon data/ostrel-viewer.png (four ink squares on a sheet), our own
# artwork; the pictures inside the program are painted at run time (src/app/artwork.cpp).
set -e
out="$(dirname "$0")/../data/ostrel-viewer.png"
convert -size 128x128 xc:none \
    -fill '#fafaf6' -stroke '#5a5a5a' -strokewidth 3 -draw 'roundrectangle 8,8 119,119 14,14' \
    -stroke none \
    -fill '#009ee0' -draw 'rectangle 22,22 61,61' \
    -fill '#e2007a' -draw 'rectangle 66,22 105,61' \
    -fill '#ffe500' -draw 'rectangle 22,66 61,105' \
    -fill '#231f20' -draw 'rectangle 66,66 105,105' \
    "PNG32:$out"
echo "wrote $out"
