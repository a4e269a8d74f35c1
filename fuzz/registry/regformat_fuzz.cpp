// Any bytes as a hive file: the reader never crashes, and the tree it reads, written and read
// again, gives the same file (so no name or text is ever changed by the escapes).
#include <cstdint>
#include <cstdlib>

#include "platform/RegFormat.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString hive = QStringLiteral("HKEY_LOCAL_MACHINE");
  regformat::ParseResult first = regformat::parse(bytes, hive);
  const QByteArray written = regformat::serialize(*first.root, hive);
  regformat::ParseResult second = regformat::parse(written, hive);
  if (second.damaged()) std::abort();
  if (regformat::serialize(*second.root, hive) != written) std::abort();
  return 0;
}
