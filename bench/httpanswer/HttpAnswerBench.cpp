// Reading an HTTP answer's head whole and as a server that sends it a byte at a time delivers it
// (each read one byte): the aim is that the byte-wise head costs about as much per byte as the
// whole one, so that a slow server cannot make the client search its head again on every read.
// Run: build/bench/httpanswer/httpanswer_bench
#include <benchmark/benchmark.h>

#include "outputs/web/HttpResponseParser.h"

using namespace kestrune;

namespace {

QByteArray headOf(qsizetype bytes) {
  QByteArray head = "HTTP/1.1 200 OK\r\n";
  while (head.size() + 40 < bytes) head += "X-Filler: abcdefghijklmnopqrstuvwxyz\r\n";
  return head + "Content-Length: 0\r\n\r\n";
}

void BM_HeadInPieces(benchmark::State& state) {
  const QByteArray head = headOf(state.range(0));
  const qsizetype piece = state.range(1) ? state.range(1) : head.size();
  for (auto _ : state) {
    HttpResponseParser parser;
    QByteArray body;
    for (qsizetype at = 0; at < head.size(); at += piece)
      parser.feed(QByteArrayView(head).sliced(at, qMin(piece, head.size() - at)), body);
    if (parser.state() != HttpResponseParser::State::Done) state.SkipWithError("the head did not read");
  }
  state.SetBytesProcessed(state.iterations() * head.size());
}
// A typical head and one near the head's bound, whole and a byte at a time.
BENCHMARK(BM_HeadInPieces)
    ->Args({600, 0})
    ->Args({600, 1})
    ->Args({60000, 0})
    ->Args({60000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
