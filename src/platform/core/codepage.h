#pragma once
// 8-bit and double-byte text of the Windows and DOS code pages, converted to and from UTF-8
// through the system's converter (iconv): every code page it knows by the name "CP<number>",
// and the ISO 8859 parts by their numbers 28591 to 28605. An unknown number, or 0 (not
// recorded), reads as Windows-1252. Bytes below 0x80 are ASCII in every single-byte page.

#include <string>
#include <string_view>

namespace ostrel {

// True when the converter knows codePage (an unsupported one decodes as Windows-1252).
bool isSupportedCodePage(int codePage);

// Bytes of codePage to UTF-8. A byte the code page leaves undefined, or a double-byte
// character cut off at the end, becomes U+FFFD.
std::string decodeCodePage(std::string_view bytes, int codePage);

// UTF-8 to bytes of codePage; a character the code page cannot hold becomes '?'.
std::string encodeCodePage(std::string_view utf8, int codePage);

}  // namespace ostrel
