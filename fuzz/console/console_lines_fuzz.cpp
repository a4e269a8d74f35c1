// Random controller lines into the service window's line handler, with a service that has an
// output of every kind (stand-ins: the HTTP one renders a template against the service in every
// update; they take the relay's lines, the device's near-end text and the streaming server's song
// text).
// Between inputs the clock moves on and the update timer ticks, so marked changes are sent too.
//   ASAN_OPTIONS=quarantine_size_mb=16 build-fuzz/fuzz/console/console_lines_fuzz -max_len=4096
//     -dict=fuzz/console/commands.dict -max_total_time=60 NEW_CORPUS fuzz/console/corpus
// (ASan's default quarantine of freed memory makes the process grow to about half a gigabyte,
// which looks like a leak but is not one.)
// Besides not crashing, the service must always hold an item in every slot, and the relay must
// have been given every line unchanged.
#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "common/RegistryTools.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "controllink/RelayPath.h"
#include "platform/Clock.h"
#include "playout/PlayoutItem.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/OutputRoles.h"
#include "service/ServiceGlobals.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

class QuietView : public iServiceView {
 public:
  void setPanelText(const QString&, const QString&) override {}
  void setStationName(const QString&) override {}
  void showServiceEnabled() override {}
  void showServiceDisabled(const QString&) override {}
  void UpdateOutputList() override {}
  void UpdateItemsList() override {}
  void selectCurrentItemRow() override {}
  void outputUpdateProgress(qint32, int, qint32) override {}
  void refreshOutputStatus(qint32, int) override {}
  OutputRowTexts currentOutputRow() const override { return {}; }
  bool isMinimised() const override { return false; }
  void setBusyPointer(bool) override {}
  QWidget* dialogOwner() override { return nullptr; }
};

QStringList g_relayed;  // every line the relay was given, in order

class StandInOutput : public iKIVOutput, public iKIVRelayOutput, public iKIVSerialOutput, public iKIVEncoderOutput {
 public:
  explicit StandInOutput(qint32 type) : type_(type) {}
  QString SimpleTextFormat() const override { return format_; }
  void setSimpleTextFormat(const QString& value) override { format_ = value; }
  bool StartOutput(iKIVOutputCallback*) override { return true; }
  bool StopOutput() override { return true; }
  bool PrepareOutput(cKIVService*, qint32) override { return true; }
  bool UpdateOutput(cKIVService* service, qint32) override {
    // One kind renders what arrived; the others only take part in the update.
    if (service && type_ == outputtype::HTTP) (void)RenderFormatText(format_, *service);
    return true;
  }
  bool FinishOutput(cKIVService*, qint32) override { return true; }
  void SaveSettings(int, int) override {}
  bool ReadSettings(int, int) override { return true; }
  qint32 Status() const override { return 0; }
  qint32 outputType() const override { return type_; }
  QString GetShortTypeDescription() const override { return QStringLiteral("Stand-in"); }
  QString GetStatusString(qint32& colour) const override {
    colour = 16777215;
    return QStringLiteral("Off");
  }
  QString GetInformationString() const override { return {}; }
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  void SendMessageToNetwork(const QString& line, const QString&) override { g_relayed << line; }
  void ReportLoop() override {}
  bool HoldsControl() const override { return false; }
  QString RelayAddress() const override { return QStringLiteral("127.0.0.1"); }
  qint16 RelayPort() const override { return 2; }
  bool SendString(cKIVService*, const QString&) override { return true; }
  void TravelActivateFlag(cKIVService*) override {}
  void TravelClearFlag(cKIVService*) override {}
  bool SendHTTPRequest(const QString&) override { return true; }

 private:
  qint32 type_;
  QString format_ = QStringLiteral(
      "<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES> [(<KIV_NEXT1_ITEMTYPE>=Song)then <KIV_NEXT1_ITEMTITLE>] "
      "<KIV_NEXT50_ITEMTITLE> <KIV_PREVIOUS1_CART_ITEMTITLE> <KIV_COMINGSOON_ITEMTITLE> "
      "<KIV_SPECIAL_PRESENTERFULLNAME> <KIV_SPECIAL_SHOWTITLE> <KIV_SPECIAL_LASTSOCIALPOST>");
};

QuietView g_view;
ServiceConsole* g_console = nullptr;

void check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "broken: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  new QApplication(*argc, *argv);
  Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));

  setProfileName(QStringLiteral("Fuzz"));
  setServicesKey(CurrentServicesKey(QStringLiteral("Fuzz")));
  using namespace RegistryTools;
  const QString key = ServiceRegistryKey(1);
  WriteLong(HKEY_LOCAL_MACHINE, ServicesKey(), QStringLiteral("NumberServices"), 1);
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ServiceName"), QStringLiteral("Fuzz FM"));
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("TravelFlagActivateString"), QStringLiteral("Travel"));
  // Source 0 without a port: the window listens nowhere.
  for (const char* name : {"InstantUpdate", "ProcessPresenterUpdates", "ProcessShowUpdates", "UpdateOnTimingChange"})
    WriteLong(HKEY_LOCAL_MACHINE, key, QString::fromLatin1(name), 1);
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("NumberUpdatesOnServer"), 5);
  for (int type : kOutputTypesInUpdateOrder) {
    outputfactory::registerOutputClass(type, [type] { return std::make_shared<StandInOutput>(type); });
    const QString kind = key + QLatin1Char('\\') + outputKindKey(type);
    WriteLong(HKEY_LOCAL_MACHINE, kind, QStringLiteral("NumberOutputs"), type == outputtype::KIVRelay ? 2 : 1);
    WriteLong(HKEY_LOCAL_MACHINE, kind, QStringLiteral("UpdateInterval"), 1);
  }

  ConsoleOptions options;
  options.listenPort = [](qint32) { return 0; };
  g_console = new ServiceConsole(&g_view, options);
  g_console->ServiceNumber = 1;
  g_console->Form_Load();
  check(g_console->ServiceInfo()->TotalNumberOutputs() == 10, "the service has its outputs");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 17)) return 0;
  cKIVService& service = *g_console->ServiceInfo();
  // Every input starts from the same items and texts.
  service.SetCurrentItem(PlayoutItem::create());
  for (int slot = 1; slot <= cKIVService::kItemSlots; ++slot) {
    service.setNextItem(slot, PlayoutItem::create());
    service.setPreviousItem(slot, PlayoutItem::create());
  }
  service.setComingSoonItem(PlayoutItem::create());
  // The stripping setting changes now and then, so both paths are taken (a registry write is
  // a whole file written to disk: not for every input).
  static int runs = 0;
  if (runs++ % 256 == 0)
    RegistryTools::WriteLong(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1),
                             QStringLiteral("StripTaggedStrings"), (runs / 256) % 2);

  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringList lines;
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts))
    lines << line;
  g_relayed.clear();
  for (const QString& line : lines) g_console->MessageFromController(line);

  // The relays' own path and probe lines (from this input or a path line the last one ended
  // with) may stop a line or send a probe; without them, every line reaches both relays.
  static bool relayLinesBefore = false;
  const bool relayLines = text.contains(QLatin1String(controller::kRelayPathCommand), Qt::CaseInsensitive) ||
                          text.contains(QLatin1String(controller::kRelayProbeCommand), Qt::CaseInsensitive);
  if (!relayLines && !relayLinesBefore) {
    QStringList twice;
    for (const QString& line : lines) twice << line << line;
    check(g_relayed == twice, "each line reached both relays unchanged and in order");
  } else {
    // Whatever goes on, probes aside: input lines, unchanged, to both relays, in order.
    qsizetype at = 0;
    QStringList relayed;
    for (const QString& line : g_relayed) {
      QString path;
      if (!controller::RelayPath::isProbe(line, path)) relayed << line;
    }
    check(relayed.size() % 2 == 0, "each relayed line reached both relays");
    for (qsizetype i = 0; i + 1 < relayed.size(); i += 2) {
      check(relayed[i] == relayed[i + 1], "each relayed line reached both relays");
      at = lines.indexOf(relayed[i], at);
      check(at >= 0, "the relayed lines are input lines, unchanged and in order");
      ++at;
    }
  }
  relayLinesBefore = relayLines;
  check(service.CurrentItem() != nullptr, "a current item");
  for (int slot = 1; slot <= cKIVService::kItemSlots; ++slot)
    check(service.NextItem(slot) && service.PreviousItem(slot), "an item in every slot");
  check(!g_console->updateRunning(), "no update left running");

  Clock::advance(2000);
  g_console->tmrUpdateOutputs_Timer();
  return 0;
}
