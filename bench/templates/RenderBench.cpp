// Rendering cost: the default DAB template against a service with every item slot filled, and a
// 10 KB web page with 200 tags. Each benchmark times the renderer and, in the same run and in
// alternating blocks (which one goes first alternates too), the floor: the same output text built
// by appending the values (computed beforehand) and the literal runs to a text sized once for the
// whole (as the renderer sizes its own), nothing else. "ratio" is renderer time over floor time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <vector>

#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

PlayoutItemPtr item(int n, qint32 type) {
  auto i = PlayoutItem::create();
  i->itemType = type;
  i->itemTitle = QStringLiteral("Title number %1").arg(n);
  i->artistName[0] = QStringLiteral("Artist %1").arg(n);
  i->artistName[1] = QStringLiteral("Guest %1").arg(n);
  i->notes = QStringLiteral("Notes %1").arg(n);
  i->scheduledLength = 180 + n;
  return i;
}

void fill(cKIVService& s) {
  for (int n = 1; n <= cKIVService::kItemSlots; ++n) {
    s.setNextItem(n, item(n, 7));
    s.setPreviousItem(n, item(100 + n, n % 2 ? 7 : 4));
  }
  s.SetCurrentItem(item(0, 7));
  s.setComingSoonItem(item(999, 7));
}

const QString kDabTemplate = QStringLiteral(
    "[(<KIV_NOW_ITEMTYPE>=Song)<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>...<KIV_NOW_NOTES>]"
    "[(<KIV_NOW_ITEMTYPE>!=Song)<KIV_NOW_ITEMTITLE>][(<KIV_COMING_ARTISTNAMES>!=)(Coming soon, "
    "<KIV_COMING_ARTISTNAMES>)]");

QString webPage() {
  QString page = QStringLiteral("<HTML>\r\n<head><title>Now playing</title></head>\r\n<body>\r\n<table>\r\n");
  for (int n = 1; n <= 50; ++n)
    page += QStringLiteral(
                "<tr><td class=\"n\">%1</td><td><KIV_NEXT%1_ITEMTITLE></td><td><KIV_NEXT%1_ARTISTNAMES></td>"
                "<td><KIV_PREV%1_ITEMTITLE></td><td><KIV_PREV%1_ARTISTNAME_1/></td></tr>\r\n")
                .arg(n);
  page += QStringLiteral("</table>\r\n</body>\r\n</HTML>\r\n");
  while (page.size() < 10 * 1024) page.insert(page.size() - 18, QStringLiteral("<!-- padding -->\r\n"));
  return page;
}

// The pieces of the rendered text: literal runs as they stand, "<KIV...>" tags by their values.
std::vector<QString> pieces(const QStringList& parts, cKIVService& s, int mode) {
  std::vector<QString> out;
  QStringList noFiles;
  for (const QString& p : parts) {
    if (p.startsWith(QLatin1String("<KIV")) && p.endsWith(QLatin1Char('>')))
      out.push_back(GetTagValue(p.mid(1, p.size() - 2), s, QString(), false, noFiles, mode));
    else
      out.push_back(p);
  }
  return out;
}

// A template without sections cut into literal runs and tags.
QStringList cutAtTags(const QString& text) {
  QStringList parts;
  qsizetype from = 0;
  for (qsizetype at; (at = text.indexOf(QLatin1String("<KIV"), from)) >= 0;) {
    const qsizetype close = text.indexOf(QLatin1Char('>'), at);
    parts << text.mid(from, at - from) << text.mid(at, close + 1 - at);
    from = close + 1;
  }
  parts << text.mid(from);
  return parts;
}

__attribute__((noinline)) QString buildFloor(const std::vector<QString>& pieces, qsizetype size) {
  QString out;
  out.reserve(size);
  for (const QString& p : pieces) out += p;
  return out;
}

__attribute__((noinline)) QString render(const QString& templ, cKIVService& s, int mode) {
  return RenderFormatText(templ, s, QString(), mode);
}

void compareWithFloor(benchmark::State& state, const QString& templ, cKIVService& s, int mode,
                      const std::vector<QString>& floorPieces, int block) {
  qsizetype size = 0;
  for (const QString& p : floorPieces) size += p.size();
  if (render(templ, s, mode) != buildFloor(floorPieces, size)) {
    state.SkipWithError("the floor builds another text than the renderer");
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto renderBlock = [&] {
    const auto t0 = Clock::now();
    for (int k = 0; k < block; ++k) benchmark::DoNotOptimize(render(templ, s, mode));
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  auto floorBlock = [&] {
    const auto t0 = Clock::now();
    for (int k = 0; k < block; ++k) benchmark::DoNotOptimize(buildFloor(floorPieces, size));
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  double rendered = 0, floor = 0;
  bool renderFirst = true;
  for (auto _ : state) {
    double r = 0;
    if (renderFirst) {
      r = renderBlock();
      floor += floorBlock();
    } else {
      floor += floorBlock();
      r = renderBlock();
    }
    renderFirst = !renderFirst;
    rendered += r;
    state.SetIterationTime(r);
  }
  const double n = double(state.iterations()) * block;
  state.SetItemsProcessed(int64_t(n));
  state.counters["renders_per_s"] = n / rendered;
  state.counters["floor_per_s"] = n / floor;
  state.counters["ratio"] = rendered / floor;
}

void BM_DefaultDabTemplate(benchmark::State& state) {
  cKIVService s;
  fill(s);
  // A song is on air and the coming-soon item has artists: the first and the last section show.
  const QStringList parts = {"<KIV_NOW_ITEMTITLE>", " by ",           "<KIV_NOW_ARTISTNAMES>",    "...",
                             "<KIV_NOW_NOTES>",     "(Coming soon, ", "<KIV_COMING_ARTISTNAMES>", ")"};
  compareWithFloor(state, kDabTemplate, s, rendermode::Plain, pieces(parts, s, rendermode::Plain), 64);
}
BENCHMARK(BM_DefaultDabTemplate)->UseManualTime();

void BM_WebPage200Tags(benchmark::State& state) {
  cKIVService s;
  fill(s);
  const QString page = webPage();
  compareWithFloor(state, page, s, rendermode::Xml, pieces(cutAtTags(page), s, rendermode::Xml), 4);
  state.counters["page_bytes"] = double(page.size());
}
BENCHMARK(BM_WebPage200Tags)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
