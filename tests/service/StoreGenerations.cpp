/*
 * Writes a number into every part of a service and later proves from the hive file that all parts
 * carry the same number. applyGeneration() derives names, ports, intervals and output counts from
 * the generation, and wholeGeneration() reads the generation from the service name and recomputes
 * the rest from it. The two must be changed together, since a value set differently in one makes
 * every stored tree look mixed.
 */
#include "StoreGenerations.h"

#include "RegFileReader.h"
#include "StoredFakeOutput.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "service/ServiceOutputs.h"
#include "service/cKIVService.h"

namespace kestrune::test {

namespace {

// The quotes and the line break are there to make the label hard to store: it must come back from
// the hive file exactly, or the comparison fails.
QString labelOf(int generation, int type, int n) {
  return QStringLiteral("g%1 %2 \"%3\"\n").arg(generation).arg(outputKindKey(type)).arg(n);
}

void removeLastOfType(cKIVService& s, int type) {
  const int n = s.OutputCount(type);
  removeServiceOutput(s, type, n);
}

}  // namespace

void applyGeneration(cKIVService& s, int g) {
  s.ServiceName = QStringLiteral("Generation %1").arg(g);
  s.NoPictureFileName = QStringLiteral("picture%1.jpg").arg(g);
  s.LoggingPath.clear();
  s.NumberUpdatesOnServer = qint16(g);
  s.UpdateDisplayInterval = g;
  s.InfoSourceType = 51;
  s.OlvaneTCPControlPort = 1000 + g;
  // Generation 4 gives 1 + 4 % 3 = 2 outputs of each kind, with ports 401 and 402. The lists are
  // shortened from the end or lengthened until they fit, and then every output is overwritten.
  const int count = outputsOfGeneration(g);
  for (int type : kOutputTypesInUpdateOrder) {
    while (s.OutputCount(type) > count) removeLastOfType(s, type);
    while (s.OutputCount(type) < count) addOutputOfType(s, type, std::make_shared<StoredFakeOutput>(type));
    for (int n = 1; n <= count; ++n) {
      // Every output in the service must be a StoredFakeOutput. For another class storedFake()
      // gives null, and the next line would follow it.
      auto o = storedFake(serviceOutput(s, type, n));
      o->Label = labelOf(g, type, n);
      o->Port = g * 100 + n;
    }
    s.setOutputUpdateInterval(type, g);
  }
}

int wholeGeneration(const RegFile& file, QString* why) {
  const QString key = CurrentServicesKey(kGenerationProfile) + QStringLiteral("\\Service%1").arg(kGenerationService);
  // Writes through `why` without a test, so callers must pass a valid pointer.
  auto fail = [why](const QString& text) {
    *why = text;
    return -1;
  };
  if (!file.error.isEmpty()) return fail(file.error);
  const auto name = file.value(key, QStringLiteral("ServiceName"));
  if (!name || !name->text.startsWith(QLatin1String("Generation "))) return fail(QStringLiteral("no service name"));
  // "Generation " is 11 characters long, so the number starts at position 11.
  const int g = name->text.mid(11).toInt();
  if (file.valueNames(key).size() != 17)
    return fail(QStringLiteral("%1 service values").arg(file.valueNames(key).size()));
  // A missing value, or one of another type, becomes -1. The wider type keeps that apart from real
  // data: a stored 0xFFFFFFFF comes out as 4294967295, not as -1.
  auto dword = [&](const QString& k, const QString& n) -> qint64 {
    const auto v = file.value(k, n);
    return v && v->isDword ? qint64(v->dword) : -1;
  };
  // applyGeneration() never sets this value, so it is still there only if each store keeps values
  // that the service does not write itself.
  if (dword(key, QStringLiteral("StripTaggedStrings")) != 0) return fail(QStringLiteral("StripTaggedStrings lost"));
  if (dword(key, QStringLiteral("NumberUpdatesOnServer")) != g ||
      dword(key, QStringLiteral("OlvaneTCPControlPort")) != 1000 + g)
    return fail(QStringLiteral("service values of another generation"));
  const int count = outputsOfGeneration(g);
  if (file.subKeys(key).size() != 9) return fail(QStringLiteral("%1 kind keys").arg(file.subKeys(key).size()));
  for (int type : kOutputTypesInUpdateOrder) {
    const QString kindKey = key + QLatin1Char('\\') + outputKindKey(type);
    if (dword(kindKey, QStringLiteral("NumberOutputs")) != count ||
        dword(kindKey, QStringLiteral("UpdateInterval")) != g)
      return fail(outputKindKey(type) + QStringLiteral(" counts of another generation"));
    // Counts the keys themselves, not only the stored number. Going from generation 2 with three
    // outputs to generation 3 with one, keys left from Output2 and Output3 would be found here.
    if (file.subKeys(kindKey).size() != count) return fail(outputKindKey(type) + QStringLiteral(" output keys"));
    for (int n = 1; n <= count; ++n) {
      const QString outKey = kindKey + QStringLiteral("\\Output%1").arg(n);
      const auto label = file.value(outKey, QStringLiteral("Label"));
      if (!label || label->text != labelOf(g, type, n) || dword(outKey, QStringLiteral("Port")) != g * 100 + n)
        return fail(outKey + QStringLiteral(" of another generation"));
    }
  }
  return g;
}

}  // namespace kestrune::test
