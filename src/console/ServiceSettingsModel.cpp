#include "console/ServiceSettingsModel.h"

#include <cmath>
#include <limits>

#include "common/DateTimeTools.h"
#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/RegistryWriteGroup.h"
#include "common/TextTools.h"
#include "platform/UserInterface.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "templates/GenericItemSource.h"

namespace kestrune {

namespace {

constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;
const QString kCrLf = QStringLiteral("\r\n");

// The longest update interval a kind may have, in seconds (one hour).
constexpr double kLongestInterval = 3600;
constexpr double kMostUpdatesOnServers = 999;

constexpr int kPeriodicOutputType[ServiceSettingsModel::kPeriodicKinds] = {
    outputtype::DAB, outputtype::Encoder, outputtype::FileFTP, outputtype::HTTP, outputtype::Serial};

QString subKey(const QString& key, int kind) {
  return key + QLatin1Char('\\') + ServiceSettingsModel::periodicKindKey(kind);
}

// The number a check looks at: the value the text starts with, not rounded.
double checked(const QString& text) { return GeneralTools::Val(text); }

}  // namespace

QString ServiceSettingsModel::suggestedName(int serviceNumber) {
  const QString base = QStringLiteral("Service");
  return serviceNumber < 2 ? base : base + QLatin1Char(' ') + QString::number(serviceNumber);
}

QString ServiceSettingsModel::defaultLoggingPath() { return DefaultLoggingPath(); }

int ServiceSettingsModel::defaultControlPort(int serviceNumber) {
  return GeneralTools::Clamp(serviceNumber, kFirstPort, kLastPort);
}

qint32 ServiceSettingsModel::boxNumber(const QString& text) {
  // The default rounding mode rounds halves to the even neighbour.
  const double rounded = std::nearbyint(GeneralTools::Val(text));
  constexpr double lowest = std::numeric_limits<qint32>::min();
  constexpr double highest = std::numeric_limits<qint32>::max();
  if (rounded < lowest) return std::numeric_limits<qint32>::min();
  if (rounded > highest) return std::numeric_limits<qint32>::max();
  return static_cast<qint32>(rounded);
}

QString ServiceSettingsModel::periodicKindKey(int kind) {
  return kind >= 0 && kind < kPeriodicKinds ? outputKindKey(kPeriodicOutputType[kind]) : QString();
}

ServiceSettingsModel ServiceSettingsModel::read(qint16 serviceNumber) {
  using namespace RegistryTools;
  ServiceSettingsModel m;
  if (serviceNumber == 0) return m;
  const QString key = ServiceRegistryKey(serviceNumber);

  m.serviceName = ReadString(HKLM, key, QStringLiteral("ServiceName"), suggestedName(serviceNumber));
  m.noPictureFileName = ReadString(HKLM, key, QStringLiteral("NoPictureFileName"), QStringLiteral("nopicture.jpg"));
  m.loggingPath = ReadString(HKLM, key, QStringLiteral("LoggingPath"), defaultLoggingPath());
  m.travelFlagActivate = ReadString(HKLM, key, QStringLiteral("TravelFlagActivateString"));
  m.travelFlag = !m.travelFlagActivate.isEmpty();
  m.travelFlagDeactivateTimeout =
      m.travelFlag ? QString::number(ReadLong(HKLM, key, QStringLiteral("TravelFlagDeactivateTimeout"), 60))
                   : QStringLiteral("60");

  m.sourceOptionsListed = true;
  m.stripTaggedStrings = ReadLong(HKLM, key, QStringLiteral("StripTaggedStrings"), 1) != 0;

  m.updateDisplay = QString::number(ReadLong(HKLM, key, QStringLiteral("UpdateDisplayInterval"), 10));
  m.updateOnTimingChange = ReadLong(HKLM, key, QStringLiteral("UpdateOnTimingChange"), 0) != 0;
  m.processPresenterUpdates = ReadLong(HKLM, key, QStringLiteral("ProcessPresenterUpdates"), 1) != 0;
  m.processShowUpdates = ReadLong(HKLM, key, QStringLiteral("ProcessShowUpdates"), 1) != 0;

  m.facebookPageID = ReadString(HKLM, key, QStringLiteral("FacebookPageID"));
  m.postToPage = !m.facebookPageID.isEmpty();

  // A code the dialog does not offer shows the controller, which OK then stores.
  const qint32 source = ReadLong(HKLM, key, QStringLiteral("InfoSourceType"), kSourceController);
  const QString fileName = ReadString(HKLM, key, QStringLiteral("InfoSourceFileName"));
  if (source == kSourceGenericFile) {
    m.infoSource = kSourceGenericFile;
    m.genericTextFile = fileName;
  }

  // A service that never had its port chosen listens on its own number (held within the ports
  // offered), so a new service does not take the port of the first. A text-file service stores 0;
  // switched back to the controller it is offered its own number again rather than the first's.
  const qint32 port = ReadLong(HKLM, key, QStringLiteral("OlvaneTCPControlPort"), defaultControlPort(serviceNumber));
  if (port >= kFirstPort)
    m.controlPort = std::min(port, static_cast<qint32>(kLastPort));
  else
    m.controlPort = source == kSourceGenericFile ? defaultControlPort(serviceNumber) : kFirstPort;

  for (int kind = 0; kind < kPeriodicKinds; ++kind) {
    const qint32 interval = ReadLong(HKLM, subKey(key, kind), QStringLiteral("UpdateInterval"), 0);
    if (interval > 0) m.periodic[kind] = {true, QString::number(interval)};
  }
  m.numberUpdates = QString::number(ReadLong(HKLM, key, QStringLiteral("NumberUpdatesOnServer"), 25));
  return m;
}

bool ServiceSettingsModel::check(QWidget* owner, int& page) const {
  page = -1;
  auto refuse = [&](const QString& text, int icon, int onPage) {
    messageBox(text, mb::OkOnly | icon, QString(), owner);
    page = onPage;
    return false;
  };

  if (TextTools::TrimBlanks(serviceName).isEmpty())
    return refuse(QStringLiteral("You must specify a name for this KIV Service"), mb::Information, -1);
  if (TextTools::TrimBlanks(loggingPath).isEmpty())
    return refuse(QStringLiteral("You must enter a Path to store the Log files in"), mb::Exclamation, kGeneralPage);
  if (!FileSystemTools::FolderExists(loggingPath)) {
    const int answer =
        messageBox(QStringLiteral("Would you like the folder '") + loggingPath + QStringLiteral("' created for you?"),
                   mb::YesNo | mb::Question, QString(), owner);
    if (answer != mb::Yes || !FileSystemTools::CreateFolder(loggingPath, 0)) return false;
  }
  if (travelFlag && TextTools::TrimBlanks(travelFlagActivate).isEmpty())
    return refuse(QStringLiteral("To use the Travel Flag feature, you must enter the text to examine the Current "
                                 "Item's Title."),
                  mb::Exclamation, kGeneralPage);
  if (travelFlag && checked(travelFlagDeactivateTimeout) == 0)
    return refuse(QStringLiteral("To use the Travel Flag feature, you must enter the number of seconds to turn off the "
                                 "flag after."),
                  mb::Exclamation, kGeneralPage);
  const double updates = checked(numberUpdates);
  if (updates < 0 || updates > kMostUpdatesOnServers)
    return refuse(QStringLiteral("You can only have up to 999 updates on a server"), mb::Information, -1);
  const double display = checked(updateDisplay);
  if (display < 0 || display > kLongestInterval)
    return refuse(QStringLiteral("You can only specify an KIV Display Update Interval from 0 to 3600 seconds (1 hour)"),
                  mb::Information, -1);

  struct IntervalCheck {
    int kind;
    const char* message;
  };
  static constexpr IntervalCheck intervals[] = {
      {kDAB, "You must specify a DAB Update Interval from 0 to 3600 seconds (1 hour)"},
      {kFileFTP, "You must specify a WEB Update Interval from 0 to 3600 seconds (1 hour)"},
      {kEncoder, "You must specify an Encoder Update Interval from 0 to 3600 seconds (1 hour)"},
      {kHTTP, "You must specify an HTTP Update Interval from 0 to 3600 seconds (1 hour)"},
      {kSerial, "You must specify an Serial Update Interval from 0 to 3600 seconds (1 hour)"},
  };
  for (const IntervalCheck& c : intervals) {
    const PeriodicUpdate& p = periodic[c.kind];
    const double seconds = checked(p.text);
    if (p.ticked && (seconds <= 0 || seconds > kLongestInterval))
      return refuse(QString::fromLatin1(c.message), mb::Information, -1);
  }
  return true;
}

bool ServiceSettingsModel::write(qint16 serviceNumber) const {
  using namespace RegistryTools;
  const QString key = ServiceRegistryKey(serviceNumber);
  // Every value or none: a crash or a full disk cannot leave the service half changed.
  WriteGroup group;
  WriteString(HKLM, key, QStringLiteral("ServiceName"), serviceName, QString());
  WriteString(HKLM, key, QStringLiteral("NoPictureFileName"), noPictureFileName, QString());
  WriteString(HKLM, key, QStringLiteral("LoggingPath"), loggingPath, defaultLoggingPath());
  if (travelFlag) {
    WriteString(HKLM, key, QStringLiteral("TravelFlagActivateString"), TextTools::TrimBlanks(travelFlagActivate),
                QString());
    WriteLong(HKLM, key, QStringLiteral("TravelFlagDeactivateTimeout"), boxNumber(travelFlagDeactivateTimeout), 60);
  } else {
    DeleteValue(HKLM, key, QStringLiteral("TravelFlagActivateString"));
    DeleteValue(HKLM, key, QStringLiteral("TravelFlagDeactivateTimeout"));
  }
  WriteLong(HKLM, key, QStringLiteral("StripTaggedStrings"), sourceOptionsListed && stripTaggedStrings ? 1 : 0, 1);
  WriteLong(HKLM, key, QStringLiteral("InfoSourceType"), infoSource, 0);
  if (infoSource == kSourceGenericFile) {
    WriteLong(HKLM, key, QStringLiteral("OlvaneTCPControlPort"), 0, 0);
    WriteString(HKLM, key, QStringLiteral("InfoSourceFileName"), genericTextFile, QString());
  } else {
    WriteLong(HKLM, key, QStringLiteral("OlvaneTCPControlPort"), controlPort, 0);
    WriteString(HKLM, key, QStringLiteral("InfoSourceFileName"), QString(), QString());
  }
  for (int kind : {kEncoder, kDAB, kFileFTP, kHTTP, kSerial}) {
    const PeriodicUpdate& p = periodic[kind];
    WriteLong(HKLM, subKey(key, kind), QStringLiteral("UpdateInterval"), p.ticked ? boxNumber(p.text) : 0, 0);
  }
  WriteLong(HKLM, key, QStringLiteral("NumberUpdatesOnServer"), boxNumber(numberUpdates), 0);
  WriteLong(HKLM, key, QStringLiteral("UpdateDisplayInterval"), boxNumber(updateDisplay), 0);
  WriteLong(HKLM, key, QStringLiteral("UpdateOnTimingChange"), updateOnTimingChange ? 1 : 0, 0);
  WriteLong(HKLM, key, QStringLiteral("ProcessPresenterUpdates"), processPresenterUpdates ? 1 : 0, 1);
  WriteLong(HKLM, key, QStringLiteral("ProcessShowUpdates"), processShowUpdates ? 1 : 0, 1);
  WriteString(HKLM, key, QStringLiteral("FacebookPageID"), postToPage ? facebookPageID : QString(), QString());
  return group.commit();
}

QString ServiceSettingsModel::previewOf(const QString& fileName) {
  std::vector<PlayoutItemPtr> items;
  // Read whether or not the file changed since some other read: the preview always shows it.
  if (!ReadGenericSourceFile(fileName, items, false) || items.empty()) return {};
  return GetItemsDescription(items);
}

QString ServiceSettingsModel::GetItemsDescription(const std::vector<PlayoutItemPtr>& items) {
  QString text;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const PlayoutItemPtr& item = items[k];
    if (!item) continue;
    text += (k == 0 ? QStringLiteral("Current Item:") : QStringLiteral("Next Item (%1):").arg(k)) + kCrLf;
    text += QStringLiteral("  Item Name : ") + item->title() + kCrLf;
    text += QStringLiteral("  Artist : ") + item->artist(1) + kCrLf;
    const TimeStamp stamp = item->timeStampRecord();
    if (stamp.Day > 0) text += QStringLiteral("  Last Updated : ") + DateTimeTools::FormatTimeStamp(stamp, 2) + kCrLf;
    text += kCrLf;
  }
  return text;
}

}  // namespace kestrune
