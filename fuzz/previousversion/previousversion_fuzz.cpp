// Writes random previous-version trees (each value missing, a text or a DWORD, as that version may
// have left it) and imports them into a service as the main window does, with the stand-in output
// classes of the storage tests, then stores the service under the current tree and loads it from
// there. Besides not crashing:
// - the import reads the whole tree and changes nothing in it;
// - a number member is the value's number rounded to the nearest whole (halves to even), clamped
//   to the member's range; a switch is set when the number is not 0;
// - each kind has as many outputs as its old count says (none for a count below 1), the File/FTP
//   outputs those of the old "Web" list followed by those of the "File" list;
// - what was imported and stored loads back the same from the current tree.
// Output counts stay small (a table of texts) so that an input runs quickly; every other value is
// free.
//   build-fuzz/fuzz/previousversion/previousversion_fuzz -max_len=2048 NEW_CORPUS fuzz/previousversion/corpus
#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "StoredFakeOutput.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "platform/ProblemReport.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "service/ServiceOutputs.h"
#include "service/cKIVService.h"

using namespace kestrune;

namespace {

constexpr RegRoot HKLM = RegRoot::LocalMachine;
QTemporaryDir* g_root = nullptr;
const QString kProfile = QStringLiteral("Profile1");

[[noreturn]] void broken(const char* what, const QString& detail) {
  fprintf(stderr, "broken: %s %s\n", what, qPrintable(detail));
  abort();
}
void check(bool ok, const char* what, const QString& detail = {}) {
  if (!ok) broken(what, detail);
}

const char* const kNumberTexts[] = {"12.5", " 2 seconds", "-0.5", "1.5", "99999", "-40000",     "1e9", "&H10",
                                    "3e99", "-1",         "",     "x",   "0.49",  "2147483648", "1d2"};
const char* const kCountTexts[] = {"0", "1", "2", "3", "-3", "2.5", "1e1", " 3x", "", "&H2", "0.5", "4"};

// A text of the input: printable, now and then a backslash or a letter outside US-ASCII.
QString textOf(FuzzedDataProvider& in) {
  const std::string raw = in.ConsumeRandomLengthString(24);
  QString text;
  for (unsigned char c : raw) text += c >= 0x20 && c < 0x7f ? QChar(c) : c % 2 ? QChar(u'\\') : QChar(u'\u00e9');
  return text;
}

struct Written {
  bool present = false;
  QString text;  // as RegistryTools::ReadString gives it
};

Written writeValue(FuzzedDataProvider& in, const QString& key, const QString& name, bool count = false) {
  Written w;
  switch (in.ConsumeIntegralInRange<int>(0, count ? 2 : 3)) {
    case 0:
      return w;
    case 1:
      w.text = count
                   ? QString::fromLatin1(kCountTexts[in.ConsumeIntegralInRange<size_t>(0, std::size(kCountTexts) - 1)])
                   : textOf(in);
      check(Registry::instance().setString(HKLM, key, name, w.text), "writing a text");
      break;
    case 2: {
      const quint32 dword = count ? in.ConsumeIntegralInRange<quint32>(0, 4) : in.ConsumeIntegral<quint32>();
      check(Registry::instance().setDword(HKLM, key, name, dword), "writing a DWORD");
      w.text = QString::number(qint32(dword));
      break;
    }
    default:
      w.text = QString::fromLatin1(kNumberTexts[in.ConsumeIntegralInRange<size_t>(0, std::size(kNumberTexts) - 1)]);
      check(Registry::instance().setString(HKLM, key, name, w.text), "writing a number text");
      break;
  }
  w.present = true;
  return w;
}

// The member of a number value as the import takes it.
template <class T>
void checkNumber(T member, const Written& w, const char* defaultText, const char* what) {
  const double value = GeneralTools::Val(w.present ? w.text : QString::fromLatin1(defaultText));
  const double lo = double(std::numeric_limits<T>::min()), hi = double(std::numeric_limits<T>::max());
  const QString detail = QStringLiteral("'%1' gave %2").arg(w.text).arg(member);
  check(double(member) >= lo && double(member) <= hi, what, detail);
  if (value >= lo - 0.5 && value <= hi + 0.5) {
    check(std::fabs(double(member) - value) <= 0.5, what, detail);
    if (std::fabs(double(member) - value) == 0.5) check(std::fmod(double(member), 2.0) == 0, what, detail);
  } else {
    check(double(member) == (value < lo ? lo : hi), what, detail);
  }
}

void checkSwitch(bool member, const Written& w, const char* defaultText, const char* what) {
  const double value = GeneralTools::Val(w.present ? w.text : QString::fromLatin1(defaultText));
  check(member == (value != 0), what, w.text);
}

// How many outputs an old count gives.
int countOf(const Written& w) {
  const double value = std::nearbyint(GeneralTools::Val(w.present ? w.text : QStringLiteral("0")));
  return value < 1 ? 0 : int(std::min(value, 32767.0));
}

QStringList labels(const cKIVService& s, int type) {
  QStringList out;
  for (int n = 1; n <= s.OutputCount(type); ++n) {
    const iKIVOutputPtr o = serviceOutput(s, type, n);
    out << (o ? o->GetShortTypeDescription() : QStringLiteral("<none>"));
  }
  return out;
}

QString membersOf(const cKIVService& s) {
  QStringList out{s.ServiceName,
                  s.NoPictureFileName,
                  s.LoggingPath,
                  s.TravelFlagActivateString.trimmed(),
                  QString::number(s.TravelFlagDeactivateTimeout),
                  QString::number(s.InstantUpdate),
                  QString::number(s.UpdateDisplayInterval),
                  QString::number(s.UpdateOnTimingChange),
                  QString::number(s.ProcessPresenterUpdates),
                  QString::number(s.ProcessShowUpdates),
                  QString::number(s.NumberUpdatesOnServer),
                  QString::number(s.LastUpdateOnServerIndex),
                  QString::number(s.InfoSourceType),
                  QString::number(s.OlvaneTCPControlPort),
                  s.InfoSourceFileName};
  for (int type : kOutputTypesInUpdateOrder)
    out << QStringLiteral("%1: [%2] every %3")
               .arg(type)
               .arg(labels(s, type).join(u'|'))
               .arg(s.OutputUpdateInterval(type));
  return out.join(u'\n');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_root = new QTemporaryDir(QStringLiteral("/dev/shm/kestrune-import-fuzz-XXXXXX"));
  if (!g_root->isValid()) g_root = new QTemporaryDir;
  check(g_root->isValid(), "a machine root");
  qputenv("KESTRUNE_ROOT", g_root->path().toUtf8());
  new QCoreApplication(*argc, *argv);
  Registry::resetInstance();
  setProblemReporter([](const QString&) {});
  UserInterface::install(std::make_unique<ScriptedUserInterface>());
  test::registerStoredFakeClasses();
  setProfileName(kProfile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  check(Registry::instance().deleteKey(HKLM, QStringLiteral("Software")), "a fresh registry");
  const QString old = PreviousServicesKey(kProfile) + QStringLiteral("\\Service1");
  const QString logs = g_root->filePath(QStringLiteral("logs"));
  check(Registry::instance().setString(HKLM, old, QStringLiteral("LoggingPath"), logs), "the logging path");

  // The service's values.
  const Written name = writeValue(in, old, QStringLiteral("ServiceName"));
  writeValue(in, old, QStringLiteral("TravelFlagActivateString"));
  writeValue(in, old, QStringLiteral("TravelFlagDeactivateTimeout"));
  writeValue(in, old, QStringLiteral("InstantUpdate"));
  const Written interval = writeValue(in, old, QStringLiteral("UpdateDisplayInterval"));
  const Written timing = writeValue(in, old, QStringLiteral("UpdateOnTimingChange"));
  const Written presenter = writeValue(in, old, QStringLiteral("ProcessPresenterUpdates"));
  const Written show = writeValue(in, old, QStringLiteral("ProcessShowUpdates"));
  const Written updates = writeValue(in, old, QStringLiteral("NumberUpdatesOnServer"));
  const Written last = writeValue(in, old, QStringLiteral("LastUpdateOnServerIndex"));
  writeValue(in, old, QStringLiteral("InfoSourceType"));
  writeValue(in, old, QStringLiteral("OlvaneTCPControlPort"));
  writeValue(in, old, QStringLiteral("InfoSourceFileName"));

  // The old lists: each count, an interval, and the labels of the outputs it names.
  struct OldList {
    const char* key;
    int type;
    Written count;
  };
  OldList lists[] = {{"Web", outputtype::FileFTP, {}},      {"File", outputtype::FileFTP, {}},
                     {"HTTPRequest", outputtype::HTTP, {}}, {"Serial", outputtype::Serial, {}},
                     {"DAB", outputtype::DAB, {}},          {"Encoder", outputtype::Encoder, {}}};
  for (OldList& list : lists) {
    const QString key = old + QLatin1Char('\\') + QLatin1String(list.key);
    list.count = writeValue(in, key, QStringLiteral("NumberOutputs"), true);
    writeValue(in, key, QStringLiteral("UpdateInterval"));
    for (int n = 1; n <= 4; ++n)
      if (in.ConsumeBool()) writeValue(in, key, QStringLiteral("Label%1").arg(n));
  }
  const QStringList previous = Registry::instance().subKeys(HKLM, old);

  // The import, as the main window makes it.
  setImportingPreviousVersion(true);
  setServicesKey(PreviousServicesKey(kProfile));
  cKIVService imported;
  check(imported.LoadService(1), "the import loads");
  check(!imported.LoadedIncompletely(), "the import reads every output");
  check(Registry::instance().subKeys(HKLM, old) == previous, "the import leaves the previous tree as it was");
  if (name.present) check(imported.ServiceName == name.text, "the service's name is the stored text", name.text);
  checkNumber(imported.UpdateDisplayInterval, interval, "10", "the update interval");
  checkNumber(imported.NumberUpdatesOnServer, updates, "25", "the number of updates on the server");
  checkNumber(imported.LastUpdateOnServerIndex, last, "0", "the last update's index");
  checkSwitch(imported.UpdateOnTimingChange != 0, timing, "0", "the update on a timing change");
  check(imported.UpdateOnTimingChange == 0 || imported.UpdateOnTimingChange == -1, "a switch is 0 or -1");
  checkSwitch(imported.ProcessPresenterUpdates, presenter, "1", "the presenter's updates");
  checkSwitch(imported.ProcessShowUpdates, show, "1", "the show's updates");
  const int ftp = countOf(lists[0].count) + countOf(lists[1].count);
  check(imported.OutputCount(outputtype::FileFTP) == ftp, "the File/FTP outputs of both old lists",
        QString::number(imported.OutputCount(outputtype::FileFTP)));
  for (size_t i = 2; i < std::size(lists); ++i)
    check(imported.OutputCount(lists[i].type) == countOf(lists[i].count), "as many outputs as the old count",
          lists[i].key);

  // Stored under the current tree, and loaded from there.
  setImportingPreviousVersion(false);
  setServicesKey(CurrentServicesKey(kProfile));
  check(imported.StoreServiceInformation(), "the imported service is stored");
  cKIVService again;
  check(again.LoadService(1), "the stored service loads");
  const QString before = membersOf(imported), after = membersOf(again);
  if (before != after) broken("the stored import loads back the same", before + QStringLiteral("\n--\n") + after);
  return 0;
}
