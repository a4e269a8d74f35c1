// Feeds hostile control-connection bytes to the FTP reply reader. The first input bytes choose
// where the rest is cut; the rest is what the server sent. However it is cut (whole, at the
// chosen points, one byte at a time when short), it must read as the same replies, with one
// reply line for every LF that came, every reply answering the command sent before it, and
// every multi-line reply that reads as complete ended by its own code.
//   build-fuzz/fuzz/ftpreplies/ftp_reply_fuzz -max_len=4096 -max_total_time=60 NEW_CORPUS fuzz/ftpreplies/corpus
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "outputs/file/FtpReplyReader.h"

using namespace kestrune::wininet::detail;

namespace {

[[noreturn]] void failed(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

QList<FtpReply> read(const QByteArray& bytes, const std::vector<qsizetype>& cuts) {
  FtpReplyReader reader;
  reader.sent("STOR page.html");
  qsizetype at = 0;
  for (qsizetype cut : cuts) {
    if (cut <= at || cut >= bytes.size()) continue;
    reader.feed(bytes.mid(at, cut - at));
    at = cut;
  }
  reader.feed(bytes.mid(at));
  return reader.replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int cutCount = input.ConsumeIntegralInRange<int>(0, 16);
  std::vector<qsizetype> cuts;
  for (int i = 0; i < cutCount; ++i) cuts.push_back(input.ConsumeIntegralInRange<qsizetype>(0, 4096));
  std::sort(cuts.begin(), cuts.end());
  const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
  const QByteArray bytes(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));

  const QList<FtpReply> whole = read(bytes, {});
  if (read(bytes, cuts) != whole) failed("a reply cut at other points reads differently");
  if (bytes.size() <= 512) {
    std::vector<qsizetype> every;
    for (qsizetype i = 1; i < bytes.size(); ++i) every.push_back(i);
    if (read(bytes, every) != whole) failed("a reply taken byte by byte reads differently");
  }

  qsizetype lines = 0;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    const FtpReply& r = whole[i];
    lines += r.lines.size();
    if (r.command != "STOR page.html") failed("a reply lost the command it answers");
    if (r.code < 0 || r.code > 999) failed("a code out of three digits");
    if (i + 1 < whole.size() && !r.complete) failed("an unfinished reply was followed by another");
    if (r.complete && r.lines.size() > 1) {
      const QString last = r.lines.last();
      const QString code = QString::number(r.code).rightJustified(3, QLatin1Char('0'));
      if (!last.startsWith(code) || (last.size() > 3 && last[3] != QLatin1Char(' ')))
        failed("a multi-line reply complete without its closing line");
    }
  }
  if (lines != bytes.count('\n')) failed("a line was lost or made up");
  return 0;
}
