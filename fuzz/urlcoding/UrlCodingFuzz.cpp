// The decoders take any text; encoding and decoding again gives back what was encoded.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "common/HtmlHeader.h"
#include "common/UrlCoding.h"
#include "platform/CodePage.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    codepage::setCurrent(1252);
    return true;
  }();
  (void)once;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = codepage::toUnicode(bytes);

  URLDecode2(text);
  URLDecodeB2(text);
  if (URLDecodeB2(URLEncodeB2(bytes)) != bytes) abort();
  // Texts the code page can hold come back unchanged.
  if (codepage::fromUnicode(text) == bytes) {
    if (URLDecode2(URLEncode(text, true)) != text) abort();
    if (URLDecode2(URLEncode2(text)) != text) abort();
  }
  // The header block only ever adds to the page.
  const QString page = AddHTMLHeaderInfo(text, int(size % 3) - 1, int(size % 2));
  if (page.size() < text.size() || (page.size() == text.size() && page != text)) abort();
  return 0;
}
