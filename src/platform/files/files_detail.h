#pragma once
// The copy step of CopyIfChanged, open to tests that interrupt it between chunks.

#include <QString>

#include "platform/files/files.h"

#include <functional>

namespace files::detail {

// CopyFileOver with a hook: copies the content of the regular file source (length, as in
// CopyFileOver) to a temporary file beside destination, gives it the source's modification
// time and renames it over destination. afterChunk (may be empty) gets the bytes copied so
// far after each chunk; returning false abandons the copy. On any failure the temporary
// file is removed, destination is untouched and false is returned.
bool copyFile(const QString& source, const QString& destination, const ContentLength& length,
              const std::function<bool(qint64)>& afterChunk);

}  // namespace files::detail
