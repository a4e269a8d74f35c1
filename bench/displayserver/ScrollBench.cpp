// One frame of the scrolling display: the scroll step and the redraw of the whole text area.
// It runs every 20 ms, so one frame must take far less than that.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "displayserver/DisplayGeometry.h"
#include "displayserver/DisplayServer.h"
#include "displayserver/TextArea.h"

using namespace kestrune::displayserver;

static void BM_ScrollFrame(benchmark::State& state) {
  DisplayServer display;
  if (state.range(0) == 1) display.toggleMiniMode();
  display.addServiceForDisplay({QStringLiteral("Bench"), QString(),
                                QStringLiteral("Now playing: a rather long title of a song - and its artist, live")});
  display.scrollTimer().stop();
  TextArea area;
  const QRect r = display.textArea();
  area.place(
      QRect(r.x() / kTwipsPerPixel, r.y() / kTwipsPerPixel, r.width() / kTwipsPerPixel, r.height() / kTwipsPerPixel));
  const QFont font = display.textFont();
  for (auto _ : state) {
    display.scrollStep();
    const TextFrame& f = display.frame();
    area.draw(f.text, f.x, f.y, font);
    benchmark::DoNotOptimize(area.image().constBits());
  }
  state.SetLabel(state.range(0) == 1 ? "mini mode" : "full mode");
}
BENCHMARK(BM_ScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
