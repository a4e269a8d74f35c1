// Rendering cost: the default DAB template against a service with every item slot filled, and a
// 10 KB web page with 200 tags.
#include <benchmark/benchmark.h>

#include <QApplication>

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

void BM_RenderDefaultDabTemplate(benchmark::State& state) {
  cKIVService s;
  fill(s);
  for (auto _ : state) benchmark::DoNotOptimize(RenderFormatText(kDabTemplate, s));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderDefaultDabTemplate);

void BM_RenderWebPage200Tags(benchmark::State& state) {
  cKIVService s;
  fill(s);
  const QString page = webPage();
  for (auto _ : state) benchmark::DoNotOptimize(RenderFormatText(page, s, QString(), rendermode::Xml));
  state.SetItemsProcessed(state.iterations());
  state.counters["page_bytes"] = double(page.size());
}
BENCHMARK(BM_RenderWebPage200Tags);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
