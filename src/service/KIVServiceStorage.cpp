// The service's registry storage: LoadService, StoreServiceInformation and the import of the
// previous version's tree.
//
// A service lives in ServicesKey() + "\Service" + number: sixteen values, "StripTaggedStrings"
// (which only the settings dialog writes) and one key per output kind with "NumberOutputs",
// "UpdateInterval" and one "Output" + n key per output, written by the output itself.
//
// A store deletes the service's key and writes it again. Both happen in one atomic registry write
// (a RegistryTools::WriteGroup around the whole store, outputs' SaveSettings included), so a crash
// or a failing output leaves the old key whole. A service that could not read all of its outputs
// is not stored at all: that would delete the outputs it could not read.
#include <QStringList>
#include <exception>

#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/RegistryWriteGroup.h"
#include "common/TextTools.h"
#include "service/OutputFactory.h"
#include "service/OutputStorageRoles.h"
#include "service/PreviousVersionValues.h"
#include "service/ServiceGlobals.h"
#include "service/ServiceInternals.h"
#include "service/cKIVService.h"

namespace kestrune {

using serviceinternal::trace;

namespace {

constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;

// Kinds in the order a load reads them and the order a store writes them.
constexpr int kLoadOrder[] = {outputtype::FileFTP,  outputtype::KIVRelay, outputtype::Twitter,
                              outputtype::Facebook, outputtype::HTTP,     outputtype::Serial,
                              outputtype::DAB,      outputtype::Custom,   outputtype::Encoder};
constexpr int kStoreOrder[] = {outputtype::FileFTP,  outputtype::KIVRelay, outputtype::Twitter,
                               outputtype::Facebook, outputtype::HTTP,     outputtype::Serial,
                               outputtype::Custom,   outputtype::Encoder,  outputtype::DAB};

QString describeException(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

QString kindWord(int type) { return outputKindKey(type); }

}  // namespace

struct cKIVService::Storage {
  // Reads the sixteen service values.
  static void readValues(cKIVService& s, const QString& key, bool importing) {
    using namespace RegistryTools;
    s.ServiceName = ReadString(HKLM, key, QStringLiteral("ServiceName"), QStringLiteral("Unknown Service"));
    s.NoPictureFileName = ReadString(HKLM, key, QStringLiteral("NoPictureFileName"), QStringLiteral("nopicture.jpg"));
    s.LoggingPath = ReadString(HKLM, key, QStringLiteral("LoggingPath"), DefaultLoggingPath());
    if (!s.LoggingPath.isEmpty() && !FileSystemTools::CreateFolder(s.LoggingPath, 0)) {
      // The DAB and IP/serial outputs write their daily logs below it; loading goes on without.
      ReportError(QStringLiteral("creating the KIV Message Logging folder '") + s.LoggingPath + QLatin1Char('\''), 0,
                  false);
    }
    s.TravelFlagActivateString = ReadString(HKLM, key, QStringLiteral("TravelFlagActivateString"));
    s.TravelFlagDeactivateTimeout = ReadInteger16(HKLM, key, QStringLiteral("TravelFlagDeactivateTimeout"), 60);
    s.InstantUpdate = ReadBoolean(HKLM, key, QStringLiteral("InstantUpdate"), false);
    if (importing) {
      // The previous version kept these as texts.
      s.UpdateDisplayInterval =
          previousversion::ReadLong(key, QStringLiteral("UpdateDisplayInterval"), QStringLiteral("10"));
      s.UpdateOnTimingChange =
          previousversion::ReadSwitch(key, QStringLiteral("UpdateOnTimingChange"), QStringLiteral("0")) ? qint16(-1)
                                                                                                        : qint16(0);
      s.ProcessPresenterUpdates =
          previousversion::ReadSwitch(key, QStringLiteral("ProcessPresenterUpdates"), QStringLiteral("1"));
      s.ProcessShowUpdates =
          previousversion::ReadSwitch(key, QStringLiteral("ProcessShowUpdates"), QStringLiteral("1"));
      // It had no Facebook page: the member keeps what it holds.
      s.NumberUpdatesOnServer =
          previousversion::ReadInteger(key, QStringLiteral("NumberUpdatesOnServer"), QStringLiteral("25"));
      s.LastUpdateOnServerIndex =
          previousversion::ReadInteger(key, QStringLiteral("LastUpdateOnServerIndex"), QStringLiteral("0"));
    } else {
      s.UpdateDisplayInterval = ReadLong(HKLM, key, QStringLiteral("UpdateDisplayInterval"), 10);
      s.UpdateOnTimingChange = ReadLong(HKLM, key, QStringLiteral("UpdateOnTimingChange"), 0) != 0 ? -1 : 0;
      s.ProcessPresenterUpdates = ReadBoolean(HKLM, key, QStringLiteral("ProcessPresenterUpdates"), true);
      s.ProcessShowUpdates = ReadBoolean(HKLM, key, QStringLiteral("ProcessShowUpdates"), true);
      s.FacebookPageID = ReadString(HKLM, key, QStringLiteral("FacebookPageID"));
      s.NumberUpdatesOnServer = ReadInteger16(HKLM, key, QStringLiteral("NumberUpdatesOnServer"), 25);
      s.LastUpdateOnServerIndex = ReadInteger16(HKLM, key, QStringLiteral("LastUpdateOnServerIndex"), 0);
    }
    s.InfoSourceType = ReadLong(HKLM, key, QStringLiteral("InfoSourceType"), 0);
    s.OlvaneTCPControlPort = ReadLong(HKLM, key, QStringLiteral("OlvaneTCPControlPort"), s.serviceNumber_);
    if (s.InfoSourceType == 0) s.OlvaneTCPControlPort = GeneralTools::Clamp(s.OlvaneTCPControlPort, 1, 20);
    s.InfoSourceFileName = ReadString(HKLM, key, QStringLiteral("InfoSourceFileName"));
  }

  static void problem(cKIVService& s, const QString& text) {
    s.loadProblems_ << text;
    ReportError(QStringLiteral("loading Service %1: ").arg(s.serviceNumber_) + text, 0, true);
  }

  // Creates output n of a kind, reads it and appends it to the kind's list. With `fileList` it is
  // a File/FTP output of the previous version's "File" list, which the loader saves itself.
  static void loadOutput(cKIVService& s, int type, int n, bool fileList) {
    const QString what = QStringLiteral("%1 output %2").arg(kindWord(type)).arg(n);
    iKIVOutputPtr output = outputfactory::createOutput(type);
    if (!output) {
      problem(s, what + QStringLiteral(" could not be created (no output class for the kind)"));
      return;
    }
    if (fileList) {
      auto* file = dynamic_cast<iKIVFileOutput*>(output.get());
      if (!file) {
        problem(s, what + QStringLiteral(" of the previous version's \"File\" list cannot be imported"));
        return;
      }
      file->setReadLegacyFileInfo(true);
    }
    bool read = true;
    try {
      output->ReadSettings(s.serviceNumber_, n);  // false is no failure: the output keeps its values
    } catch (const std::exception& e) {
      problem(s, what + QStringLiteral(" could not read its settings: ") + describeException(e));
      read = false;
    } catch (...) {
      problem(s, what + QStringLiteral(" could not read its settings"));
      read = false;
    }
    if (read) {
      if (auto* report = dynamic_cast<iKIVOutputReadReport*>(output.get()); report && report->SettingsUnreadable())
        problem(s, what + QStringLiteral(" found its stored settings unreadable"));
    }
    if (fileList && read) {
      // The number the output is about to get: its settings go under the current tree at once.
      const int number = s.OutputCount(outputtype::FileFTP) + 1;
      try {
        output->SaveSettings(s.serviceNumber_, number);
      } catch (const std::exception& e) {
        problem(s, what + QStringLiteral(" could not save its imported settings: ") + describeException(e));
      } catch (...) {
        problem(s, what + QStringLiteral(" could not save its imported settings"));
      }
    }
    s.addOutput(type, std::move(output));
  }

  static void loadKind(cKIVService& s, int type, qint16 count, bool fileList = false) {
    for (int n = 1; n <= count; ++n) loadOutput(s, type, n, fileList);
  }

  static void readOutputs(cKIVService& s, const QString& key, bool importing) {
    using namespace RegistryTools;
    const QString numberOutputs = QStringLiteral("NumberOutputs");
    const QString updateInterval = QStringLiteral("UpdateInterval");
    for (int type : kLoadOrder) {
      const QString kindKey = key + QLatin1Char('\\') + outputKindKey(type);
      if (!importing) {
        loadKind(s, type, ReadInteger16(HKLM, kindKey, numberOutputs, 0));
        s.setOutputUpdateInterval(type, ReadLong(HKLM, kindKey, updateInterval, 0));
        continue;
      }
      switch (type) {
        case outputtype::FileFTP: {
          // Two old lists: the "File" outputs follow the "Web" ones.
          const QString web = key + QStringLiteral("\\Web");
          const QString file = key + QStringLiteral("\\File");
          loadKind(s, type, previousversion::ReadInteger(web, numberOutputs, QStringLiteral("0")));
          s.setOutputUpdateInterval(type, ReadLong(HKLM, kindKey, updateInterval, 0));
          loadKind(s, type, previousversion::ReadInteger(file, numberOutputs, QStringLiteral("0")), true);
          break;
        }
        case outputtype::HTTP: {
          const QString old = key + QStringLiteral("\\HTTPRequest");
          loadKind(s, type, previousversion::ReadInteger(old, numberOutputs, QStringLiteral("0")));
          s.setOutputUpdateInterval(type, previousversion::ReadLong(old, updateInterval, QStringLiteral("0")));
          break;
        }
        case outputtype::Serial:
          loadKind(s, type, previousversion::ReadInteger(kindKey, numberOutputs, QStringLiteral("0")));
          s.setOutputUpdateInterval(type, ReadLong(HKLM, kindKey, updateInterval, 0));
          break;
        case outputtype::DAB:
        case outputtype::Encoder:
          loadKind(s, type, previousversion::ReadInteger(kindKey, numberOutputs, QStringLiteral("0")));
          s.setOutputUpdateInterval(type, previousversion::ReadLong(kindKey, updateInterval, QStringLiteral("0")));
          break;
        default:  // relay, Twitter, Facebook, custom: as the current version keeps them
          loadKind(s, type, ReadInteger16(HKLM, kindKey, numberOutputs, 0));
          s.setOutputUpdateInterval(type, ReadLong(HKLM, kindKey, updateInterval, 0));
          break;
      }
    }
  }

  static void writeValues(const cKIVService& s, const QString& key, qint32 stripTaggedStrings) {
    using namespace RegistryTools;
    WriteString(HKLM, key, QStringLiteral("ServiceName"), s.ServiceName, {});
    WriteString(HKLM, key, QStringLiteral("NoPictureFileName"), s.NoPictureFileName, {});
    WriteString(HKLM, key, QStringLiteral("LoggingPath"), s.LoggingPath, DefaultLoggingPath());
    WriteString(HKLM, key, QStringLiteral("TravelFlagActivateString"),
                TextTools::TrimBlanks(s.TravelFlagActivateString), {});
    WriteLong(HKLM, key, QStringLiteral("TravelFlagDeactivateTimeout"), s.TravelFlagDeactivateTimeout, 60);
    WriteLong(HKLM, key, QStringLiteral("InstantUpdate"), s.InstantUpdate ? 1 : 0, 0);
    WriteLong(HKLM, key, QStringLiteral("UpdateDisplayInterval"), s.UpdateDisplayInterval, 0);
    // Widened as held: a set flag is stored as -1 (FFFFFFFF), which the settings dialog also reads.
    WriteLong(HKLM, key, QStringLiteral("UpdateOnTimingChange"), qint32(s.UpdateOnTimingChange), 0);
    WriteLong(HKLM, key, QStringLiteral("ProcessPresenterUpdates"), s.ProcessPresenterUpdates ? 1 : 0, 1);
    WriteLong(HKLM, key, QStringLiteral("ProcessShowUpdates"), s.ProcessShowUpdates ? 1 : 0, 1);
    WriteString(HKLM, key, QStringLiteral("FacebookPageID"), s.FacebookPageID, {});
    WriteLong(HKLM, key, QStringLiteral("NumberUpdatesOnServer"), s.NumberUpdatesOnServer, 0);
    WriteLong(HKLM, key, QStringLiteral("LastUpdateOnServerIndex"), s.LastUpdateOnServerIndex, 0);
    WriteLong(HKLM, key, QStringLiteral("InfoSourceType"), s.InfoSourceType, 0);
    WriteLong(HKLM, key, QStringLiteral("OlvaneTCPControlPort"), s.OlvaneTCPControlPort, 0);
    WriteString(HKLM, key, QStringLiteral("InfoSourceFileName"), s.InfoSourceFileName, {});
    WriteLong(HKLM, key, QStringLiteral("StripTaggedStrings"), stripTaggedStrings, 1);
  }

  // Writes every kind and its outputs; false (with the reason) when an output failed to save.
  static bool writeOutputs(cKIVService& s, const QString& key, QString* failure) {
    using namespace RegistryTools;
    for (int type : kStoreOrder) {
      const QString kindKey = key + QLatin1Char('\\') + outputKindKey(type);
      const int count = s.OutputCount(type);
      WriteLong(HKLM, kindKey, QStringLiteral("NumberOutputs"), count, 0);
      for (int n = 1; n <= count; ++n) {
        const iKIVOutputPtr output = s.outputAt(type, n);
        const QString what = QStringLiteral("%1 output %2").arg(kindWord(type)).arg(n);
        try {
          output->SaveSettings(s.serviceNumber_, n);
        } catch (const std::exception& e) {
          *failure = what + QStringLiteral(" could not save its settings: ") + describeException(e);
          return false;
        } catch (...) {
          *failure = what + QStringLiteral(" could not save its settings");
          return false;
        }
      }
      WriteLong(HKLM, kindKey, QStringLiteral("UpdateInterval"), s.OutputUpdateInterval(type), 0);
    }
    return true;
  }
};

bool cKIVService::LoadService(qint16 ServiceNumber) {
  trace(5, QStringLiteral("Started KIVService.LoadService ") + QString::number(ServiceNumber), indent::In);
  ClearService();
  loadProblems_.clear();
  if (ServiceNumber <= 0) {
    trace(5, QStringLiteral("Exit as no ServiceNumber"), indent::Out);
    return false;
  }
  setServiceNumber(ServiceNumber);
  const QString key = ServiceRegistryKey(ServiceNumber);
  const bool importing = ImportingPreviousVersion();

  // Outputs that import their previous-version settings save them at once; all of those saves
  // reach the registry together at the end of the load.
  RegistryTools::WriteGroup saves;
  Storage::readValues(*this, key, importing);
  Storage::readOutputs(*this, key, importing);
  if (!saves.commit()) {
    ReportError(QStringLiteral("saving the imported output settings of Service %1 in the registry").arg(ServiceNumber),
                0, false);
  }
  if (!loadProblems_.isEmpty())
    trace(5, QStringLiteral("Service %1 was loaded incompletely; it will not be stored").arg(ServiceNumber));

  emit ServiceOpened();
  trace(5, QStringLiteral("Finished KIVService.LoadService"), indent::Out);
  return true;
}

bool cKIVService::StoreServiceInformation() {
  trace(5, QStringLiteral("Started KIVService.StoreServiceInformation"), indent::In);
  if (serviceNumber_ <= 0) {
    trace(5, QStringLiteral("Exit as no ServiceNumber"), indent::Out);
    return true;
  }
  if (!loadProblems_.isEmpty()) {
    ReportError(QStringLiteral("storing the settings of Service %1: not all of its outputs could be loaded (%2), so "
                               "its stored settings have been left as they were")
                    .arg(serviceNumber_)
                    .arg(loadProblems_.join(QStringLiteral("; "))),
                0, false);
    trace(5, QStringLiteral("Exit as the Service was loaded incompletely"), indent::Out);
    return false;
  }
  const QString key = ServiceRegistryKey(serviceNumber_);
  trace(10, QStringLiteral("Deleting Registry Key '") + key + QLatin1Char('\''));
  const qint32 stripTaggedStrings =
      RegistryTools::ReadLong(HKLM, key, QStringLiteral("StripTaggedStrings"), 1);  // the settings dialog's value

  // Deleting and rewriting are one registry write: until commit nothing reaches the hive.
  RegistryTools::WriteGroup store;
  RegistryTools::DeleteKey(HKLM, key);
  trace(10, QStringLiteral("Re-writing Service info to Registry Key '") + key + QLatin1Char('\''));
  Storage::writeValues(*this, key, stripTaggedStrings);
  QString failure;
  if (!Storage::writeOutputs(*this, key, &failure)) {
    store.discard();
    ReportError(QStringLiteral("storing the settings of Service %1: %2, so its stored settings have been left as "
                               "they were")
                    .arg(serviceNumber_)
                    .arg(failure),
                0, false);
    trace(5, QStringLiteral("Exit as an Output could not be stored"), indent::Out);
    return false;
  }
  if (!WriteOrReportProblem(QStringLiteral("storing the settings of Service %1: the registry could not be written, so "
                                           "its stored settings have been left as they were")
                                .arg(serviceNumber_),
                            [&] { return store.commit(); })) {
    trace(5, QStringLiteral("Exit as the Registry could not be written"), indent::Out);
    return false;
  }
  trace(5, QStringLiteral("Finished KIVService.StoreServiceInformation"), indent::Out);
  return true;
}

}  // namespace kestrune
