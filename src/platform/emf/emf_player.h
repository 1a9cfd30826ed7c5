#pragma once
// The player behind emf::play(): walks the records of a metafile and draws them onto a
// QPainter. Internal to the emf library; callers use play() and renderToImage().

#include <QPainter>
#include <QRectF>

#include "platform/emf/metafile.h"

namespace emf {

PlayResult playRecords(const Metafile& metafile, QPainter& painter, const QRectF& target);

// Family installed here that stands in for a face name of the metafile ("Arial" ->
// "Liberation Sans"); the name itself when it is installed, a sans-serif family otherwise.
QString substituteFamily(const QString& face, int pitchAndFamily = 0);

}  // namespace emf
