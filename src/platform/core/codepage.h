#pragma once
// 8-bit text of the Windows and DOS code pages, converted to and from UTF-8.
// Supported: 1252 (Western, also the default for an unknown or zero code page), 28591
// (ISO 8859-1), 1250 (Central European), 1251 (Cyrillic) and the DOS code pages 437, 850,
// 852 and 865 that tables of DOS-era writers record; further code pages are added to
// codepage.cpp as tables.

#include <string>
#include <string_view>

namespace ostrel {

// True when codePage has its own table (an unsupported one decodes as Windows-1252).
bool isSupportedCodePage(int codePage);

// Bytes of codePage to UTF-8. Bytes that the code page leaves undefined map to U+FFFD.
std::string decodeCodePage(std::string_view bytes, int codePage);

// UTF-8 to bytes of codePage; characters the code page cannot hold become '?'.
std::string encodeCodePage(std::string_view utf8, int codePage);

}  // namespace ostrel
