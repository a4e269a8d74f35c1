// Item texts: reading one typical item, comparing two, and a whole "SET LOG CURRENTITEMS" list of
// 51 items read and compared with the items a service holds (the aim: well under 1 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <vector>

#include "playout/PlayoutItem.h"
#include "templates/ItemRoutines.h"

using namespace kestrune;

namespace {

// Builds a song item in which `n` varies only the reference, title, title number, item number,
// times and cart number; the other fields set here stay fixed, so items for different `n` differ
// but have much the same size. For n = 7 the reference ends in 0007, padded to four digits.
PlayoutItemPtr typicalItem(int n) {
  auto item = PlayoutItem::create();
  item->itemType = itemtype::kSong;
  item->reference = QStringLiteral("LOG-2026-12-18/%1").arg(n, 4, 10, QLatin1Char('0'));
  item->referenceDateTime = QDateTime(QDate(2026, 12, 18), QTime(14, 0, 0), Qt::UTC);
  item->itemTitle = QStringLiteral("Night Bus Home, Part %1").arg(n);
  item->itemTitleNumber = 1000 + n;
  item->artistName[0] = QStringLiteral("The Quays");
  item->artistName[1] = QStringLiteral("Ana Ríos");
  item->artistNumber = {11, 12, 0};
  item->itemNumber = n;
  item->itemDate = QDate(2026, 12, 18);
  // Starts lie 200 s apart and each item ends 213 s after its start. For n = 1 that gives 14:06:27
  // to 14:10:00 UTC.
  item->estimatedStartDateTime = QDateTime(QDate(2026, 12, 18), QTime(14, 3, 7), Qt::UTC).addSecs(200 * n);
  item->estimatedEndDateTime = item->estimatedStartDateTime.addSecs(213);
  item->estimatedLength = 212.75f;
  item->scheduledLength = 213.1f;
  item->scheduledCategory = 3;
  item->scheduledYear = 1994;
  item->cartNumber = QStringLiteral("S%1").arg(1200 + n);
  item->notes = QStringLiteral("Request from Sam");
  item->timeStamp = QDateTime(QDate(2026, 12, 18), QTime(14, 3, 5, 123), Qt::UTC);
  return item;
}

// The text is made once, outside the loop, so only the reading is timed; each pass starts from a
// null item pointer.
void BM_FromText(benchmark::State& state) {
  const QString text = typicalItem(1)->toText();
  for (auto _ : state) {
    PlayoutItemPtr item;
    LoadItemFromText(nullptr, text, item);
    benchmark::DoNotOptimize(item);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_FromText);

void BM_ToText(benchmark::State& state) {
  const auto item = typicalItem(1);
  for (auto _ : state) benchmark::DoNotOptimize(item->toText());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToText);

// Both items are read from equal texts into separate pointers, so no differing field can end the
// comparison early.
void BM_ItemsAreEqual(benchmark::State& state) {
  PlayoutItemPtr a;
  PlayoutItemPtr b;
  LoadItemFromText(nullptr, typicalItem(1)->toText(), a);
  LoadItemFromText(nullptr, typicalItem(1)->toText(), b);
  for (auto _ : state) benchmark::DoNotOptimize(ItemsAreEqual(a, b, true));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ItemsAreEqual);

// The parameter text of "SET LOG CURRENTITEMS,...": split at the commas, every item read and
// compared with the item of its slot.
void BM_CurrentItemsList51(benchmark::State& state) {
  // The command word takes part 0 of the split, so item texts start at part 1 and part i belongs
  // to held[i - 1]. The titles contain a comma, so this indexing relies on toText not writing it
  // as a bare one.
  QString list = QStringLiteral("CURRENTITEMS");
  std::vector<PlayoutItemPtr> held;
  for (int n = 0; n < 51; ++n) {
    list += QLatin1Char(',') + typicalItem(n)->toText();
    PlayoutItemPtr item;
    LoadItemFromText(nullptr, typicalItem(n)->toText(), item);
    held.push_back(item);
  }
  for (auto _ : state) {
    const QStringList parts = list.split(QLatin1Char(','));
    int equal = 0;
    for (qsizetype i = 1; i < parts.size(); ++i) {
      PlayoutItemPtr item;
      LoadItemFromText(nullptr, parts[i], item);
      equal += ItemsAreEqual(item, held[static_cast<size_t>(i - 1)], false) ? 1 : 0;
    }
    benchmark::DoNotOptimize(equal);
  }
  // One pass handles the whole list, so the reported time is per list while the item rate counts
  // its 51 items.
  state.SetItemsProcessed(state.iterations() * 51);
  state.counters["list_bytes"] = static_cast<double>(list.size());
}
BENCHMARK(BM_CurrentItemsList51)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
