/*
 * Turns an ini file from the Outputs folder into a working serial or HTTP output and passes the
 * output contract on to it. LoadFromIni() builds that inner output and holds it twice: in base_
 * for the forwarding methods, and in serial_ or http_ under its own type for the preset loaders.
 * ReadSettings() loads the definition by its stored short name and then lets the inner output read
 * its own values. While no definition is loaded, base_ is empty and the forwarding methods answer
 * false, 0 or an empty text.
 */
#include "outputs/custom/cCustomOutput.h"

#include <QDir>
#include <QRegularExpression>

#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"

namespace kestrune {

namespace {

using RegistryTools::HKEY_LOCAL_MACHINE;

const QString kCustomKind = QStringLiteral("Custom");
const QString kShortName = QStringLiteral("ShortName");

// Definition, template and icon files are a few KiB; a file far beyond that is no definition
// (and reading it would hold the program's start and the add-output dialog).
constexpr qint64 kMaxFileBytes = 1024 * 1024;

void trace(const QString& text, int action = indent::None) { WriteDebugLine(text, 10, action); }
// What a user who looks into the debug log needs to see.
void traceRefusal(const QString& text) { WriteDebugLine(text, 5, indent::None); }

QString iniText(const ini::Snapshot& definition, const char* section, const char* key, const QString& fallback) {
  return definition.getString(QLatin1String(section), QLatin1String(key), fallback);
}

int iniNumber(const ini::Snapshot& definition, const char* section, const char* key, int fallback) {
  return definition.getInt(QLatin1String(section), QLatin1String(key), fallback);
}

// A file of the definitions folder by its name, found whatever its case.
QString definitionFile(const QString& folder, const QString& name) {
  // Without a match the plain joined path is returned, so a caller gets a path that need not exist
  // and has to test it.
  const QString found = findFileNoCase(folder, name);
  return found.isEmpty() ? joinPath(folder, name) : found;
}

// A file that a definition names (its icon, its template): inside the definitions folder or a
// folder below it. A name that is absolute, or that climbs out with "..", names nothing.
QString namedFile(const QString& folder, const QString& name, const char* key, const QString& definition) {
  // Tested apart from the slashes because a name such as "C:icon.png" has a drive but no slash.
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  const bool absolute =
      name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || drive.match(name).hasMatch();
  // The name is compared part by part: "sub/../x.ico" is refused, while "a..b.ico" is an ordinary
  // name.
  if (absolute || splitPath(name).contains(QStringLiteral(".."))) {
    traceRefusal(QStringLiteral("Custom output definition ") + definition + QStringLiteral(": ") + QLatin1String(key) +
                 QStringLiteral("=") + name +
                 QStringLiteral(" is not used, the file must lie inside the Outputs folder"));
    return {};
  }
  return definitionFile(folder, name);
}

// False, with a debug line, for a file too large to be what a definition names.
bool sizeAllowed(const QString& path, const char* what) {
  const qint64 length = FileSystemTools::FileLength(path);
  // Exactly 1048576 bytes still pass. So does a length of 0 or less, which means that true does
  // not show that the file exists or holds anything.
  if (length <= kMaxFileBytes) return true;
  traceRefusal(QStringLiteral("Custom output ") + QLatin1String(what) + QStringLiteral(" ") + path +
               QStringLiteral(" is not used: %1 bytes, more than the %2 it may have").arg(length).arg(kMaxFileBytes));
  return false;
}

}  // namespace

cCustomOutput::cCustomOutput() = default;

cCustomOutput::~cCustomOutput() = default;

QString cCustomOutput::DefinitionFolder() {
  return definitionFile(ProgramIdentity::current().programFolder(), QStringLiteral("Outputs"));
}

QStringList cCustomOutput::DefinitionFiles() {
  QDir folder(DefinitionFolder());
  if (!folder.exists()) return {};
  // Gives bare file names in no fixed order, hidden files included; a caller that shows them has
  // to sort them itself.
  return folder.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
}

qint32 cCustomOutput::outputType() const { return outputtype::Custom; }

// ---- The definition ----

bool cCustomOutput::LoadFromIni(const QString& IniFileName, bool SetToDefaults) {
  // With SetToDefaults the definition's presets go into the new inner output; without it that
  // output is left as created, for ReadSettings() to fill from the registry. After a false result
  // base_ is empty, but what was read before the failure stays, shortName_ among it, so
  // SaveSettings() can still write the name.
  trace(QStringLiteral("Start cCustomOutput:LoadFromIni ") + IniFileName + QStringLiteral(", ") +
            (SetToDefaults ? QStringLiteral("True") : QStringLiteral("False")),
        indent::In);
  // Closes the trace indent opened above, so each early return from here on has to go through it.
  auto exit = [](const char* why) {
    trace(QStringLiteral("Exit cCustomOutput:LoadFromIni - ") + QLatin1String(why), indent::Out);
    return false;
  };
  // Read afresh: nothing of an earlier definition stays.
  shortName_.clear();
  outputName_.clear();
  iconFilePath_.clear();
  outputIconFile_.clear();
  actualOutputType_ = 0;
  defaultSimpleText_.clear();
  // The three pointers are reset together: base_ shares its object with serial_ or http_, and one
  // left behind would keep the old output alive.
  base_.reset();
  serial_.reset();
  http_.reset();
  trace(QStringLiteral("Get OPBase"));
  const QString folder = DefinitionFolder();
  trace(QStringLiteral("OpBase=") + folder);
  trace(QStringLiteral("GetFileTitle"));
  // Only the file-name part counts: a stored name cannot reach outside the definitions folder.
  shortName_ = FileSystemTools::BaseNameOf(IniFileName);
  // "Radio.ini" gives the short name "Radio" and opens that file in the definitions folder.
  // ReadSettings() adds ".ini" to the stored short name to get back here.
  const QString iniPath = definitionFile(folder, FileSystemTools::FileNameOf(IniFileName));
  trace(QStringLiteral("CheckFileLength ") + iniPath);
  if (FileSystemTools::FileLength(iniPath) <= 0) return exit("Empty INIFile");
  if (!sizeAllowed(iniPath, "definition file")) return exit("INIFile too large");
  // Read once: every key below comes from this one reading.
  const ini::Snapshot definition(iniPath);

  trace(QStringLiteral("GetActualType"));
  actualOutputType_ = iniNumber(definition, "General", "Type", 0);
  trace(QStringLiteral("ActualType=") + QString::number(actualOutputType_));
  // 0 is the fallback for a missing Type and ends the load here. A number that is present but not
  // supported goes on to the last branch below, with name and icon already set.
  if (actualOutputType_ == 0) return exit("No valid ActualType");

  outputName_ = iniText(definition, "General", "Name", QStringLiteral("?"));
  // A missing key gives "?", which is not empty and so is looked for like any other file name.
  // outputIconFile_ is set only when the file exists and its size is allowed, while iconFilePath_
  // keeps the path that was tried.
  const QString iconFile = iniText(definition, "General", "IconFile", QStringLiteral("?"));
  if (!iconFile.isEmpty()) {
    trace(QStringLiteral("Has Icon File ") + iconFile);
    iconFilePath_ = namedFile(folder, iconFile, "IconFile", iniPath);
    if (FileSystemTools::FileExists(iconFilePath_) && sizeAllowed(iconFilePath_, "icon file")) {
      trace(QStringLiteral("Loading Icon File"));
      outputIconFile_ = iconFilePath_;
      trace(QStringLiteral("Loaded Icon File"));
    }
  }
  const QString simpleTextFile = iniText(definition, "General", "SimpleTextFile", QString());
  if (!simpleTextFile.isEmpty()) {
    const QString templatePath = namedFile(folder, simpleTextFile, "SimpleTextFile", iniPath);
    // A refused name comes back from namedFile() as an empty path; it stops here, and the default
    // text stays empty.
    if (!templatePath.isEmpty() && sizeAllowed(templatePath, "template file"))
      defaultSimpleText_ = FileSystemTools::ReadTextFile(templatePath);
  }

  // In both branches the typed pointer is set first, because the preset loader works through it,
  // and base_ comes last, once the output is complete.
  if (actualOutputType_ == outputtype::Serial) {
    trace(QStringLiteral("Creating IPSerialOutput"));
    serial_ = std::make_shared<cIPSerialOutput>();
    trace(QStringLiteral("Created IPSerialOutput"));
    serial_->RegBaseType = kCustomKind;
    trace(QStringLiteral("Setting IconOverride"));
    serial_->CaptionOverride = outputName_;
    serial_->IconOverride = outputIconFile_;
    if (SetToDefaults) loadSerialPresets(definition);
    base_ = serial_;
  } else if (actualOutputType_ == outputtype::HTTP) {
    http_ = std::make_shared<cHTTPOutput>();
    http_->RegBaseType = kCustomKind;
    http_->CaptionOverride = outputName_;
    http_->IconOverride = outputIconFile_;
    if (SetToDefaults) loadHttpPresets(definition);
    base_ = http_;
  } else {
    return exit("Unknown ActualType");
  }
  trace(QStringLiteral("Finish cCustomOutput:LoadFromIni"), indent::Out);
  return true;
}

// Needs serial_ to be set. The mode may be written in any case; a missing one counts as TCP, and
// an unknown word leaves SerialMode as the new object has it.
void cCustomOutput::loadSerialPresets(const ini::Snapshot& definition) {
  serial_->setSimpleTextFormat(defaultSimpleText_);
  const QString address = iniText(definition, "SerialOutput", "Address", QString());
  trace(QStringLiteral("Setting Serial Address to ") + address);
  serial_->SerialAddress = address;
  const QString mode = iniText(definition, "SerialOutput", "Mode", QStringLiteral("TCP")).toUpper();
  if (mode == QLatin1String("TCP")) {
    trace(QStringLiteral("Set Mode to TCP"));
    serial_->SerialMode = 1;
  } else if (mode == QLatin1String("SERIAL")) {
    trace(QStringLiteral("Set Mode to Serial"));
    serial_->SerialMode = 0;
  } else if (mode == QLatin1String("UDP")) {
    trace(QStringLiteral("Set Mode to UDP"));  // no UDP link: the output keeps its own mode
  }
}

// Needs http_ to be set. Each key has a fallback, so a definition without an HTTPOutput section
// gives a GET over HTTP to port 80 with authentication off.
void cCustomOutput::loadHttpPresets(const ini::Snapshot& definition) {
  cHTTPOutput& h = *http_;
  auto text = [&](const char* key, const QString& fallback = {}) {
    return iniText(definition, "HTTPOutput", key, fallback);
  };
  auto number = [&](const char* key, int fallback) { return iniNumber(definition, "HTTPOutput", key, fallback); };
  h.setSimpleTextFormat(defaultSimpleText_);
  h.AppendCharsFormat = text("AppendCharsFormat");
  // A word other than GET or POST leaves HTTPRequestType as the new object has it. ServerType
  // below is stricter: whatever is not HTTPS counts as HTTP.
  const QString requestType = text("RequestType", QStringLiteral("GET")).toUpper();
  if (requestType == QLatin1String("GET"))
    h.HTTPRequestType = 0;
  else if (requestType == QLatin1String("POST"))
    h.HTTPRequestType = 1;
  h.ServerType = text("ServerType", QStringLiteral("HTTP")).toUpper() == QLatin1String("HTTPS") ? 1 : 0;
  h.ServerName = text("ServerName");
  // A port out of range moves to the nearer end: 70000 becomes 65535 and -1 becomes 0.
  h.ServerPort = GeneralTools::Clamp(number("ServerPort", 80), 0, 65535);
  h.URL = text("URL");
  h.UseAuthentication = number("UseAuthentication", 0) != 0;
  h.UserName = text("Username");
  // Written in its stored form, unless it is a question for the user.
  const QString password = text("Password");
  // Scrambling would hide the "<ASK" marker from a later search for placeholders. The test ignores
  // case, as that search does.
  h.Password = password.contains(QStringLiteral("<ASK"), Qt::CaseInsensitive)
                   ? password
                   : GeneralTools::ScrambleText(password, true);
  h.OnlySendNewStrings = number("OnlySendNewStrings", 0) != 0;
  h.SendEmptyStrings = number("SendEmptyStrings", 0) != 0;
  h.SendDataAsURLForPost = number("SendDataAsURLForPost", 0) != 0;
}

// ---- The output contract, passed to the base output ----

QString cCustomOutput::SimpleTextFormat() const { return base_ ? base_->SimpleTextFormat() : QString(); }

// Without an inner output the value is dropped, not kept for one that is loaded later.
void cCustomOutput::setSimpleTextFormat(const QString& value) {
  if (base_) base_->setSimpleTextFormat(value);
}

bool cCustomOutput::StartOutput(iKIVOutputCallback* Callback) { return base_ && base_->StartOutput(Callback); }

bool cCustomOutput::StopOutput() { return base_ && base_->StopOutput(); }

bool cCustomOutput::PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) {
  return base_ && base_->PrepareOutput(ParentService, ForceUpdateMode);
}

bool cCustomOutput::UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) {
  return base_ && base_->UpdateOutput(ParentService, ForceUpdateMode);
}

bool cCustomOutput::FinishOutput(cKIVService* ParentService, qint32 ForceUpdateMode) {
  return base_ && base_->FinishOutput(ParentService, ForceUpdateMode);
}

qint32 cCustomOutput::Status() const { return base_ ? base_->Status() : 0; }

// Without an inner output StatusColor is left untouched, so the caller should give it a value
// beforehand.
QString cCustomOutput::GetStatusString(qint32& StatusColor) const {
  return base_ ? base_->GetStatusString(StatusColor) : QString();
}

QString cCustomOutput::GetInformationString() const { return base_ ? base_->GetInformationString() : QString(); }

// ---- Settings ----

QString cCustomOutput::RegistryKey(int ServiceNumber, int OutputNumber) {
  return OutputRegistryKey(ServiceNumber, outputtype::Custom, OutputNumber);
}

void cCustomOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  // Both conditions count: with an inner output its current values are saved, and with nothing
  // kept the short name is still written below.
  if (!base_ && !keptValues_.empty()) {
    // The definition is missing: what was read goes back as it was.
    for (const auto& [name, value] : keptValues_) {
      // Only Dword values are written as numbers; those of any other type go out as their text.
      if (value.type == RegValue::Type::Dword)
        RegistryTools::WriteLong(HKEY_LOCAL_MACHINE, key, name, qint32(value.dword));
      else
        RegistryTools::WriteString(HKEY_LOCAL_MACHINE, key, name, value.text);
    }
    return;
  }
  // This name is how ReadSettings() finds the definition again; the inner output writes its own
  // values under the same service and output numbers.
  RegistryTools::WriteString(HKEY_LOCAL_MACHINE, key, kShortName, shortName_);
  if (base_) base_->SaveSettings(ServiceNumber, OutputNumber);
}

bool cCustomOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  // Cleared first, so that a second read does not add to the values kept by an earlier one.
  keptValues_.clear();
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  const QString stored = RegistryTools::ReadString(HKEY_LOCAL_MACHINE, key, kShortName);
  // Loaded without presets, because the saved values are to count and not those of the definition.
  // The result is then the one of the inner output.
  if (LoadFromIni(stored + QStringLiteral(".ini"), false) && base_)
    return base_->ReadSettings(ServiceNumber, OutputNumber);
  // Reached when the definition could not be loaded. The values under the key, the short name
  // among them, are kept for SaveSettings(), so that a save in the meantime does not lose the
  // output's settings and it can load again once its file is back. A name whose value cannot be
  // read is left out.
  Registry& registry = Registry::instance();
  for (const QString& name : registry.valueNames(HKEY_LOCAL_MACHINE, key))
    if (const std::optional<RegValue> value = registry.value(HKEY_LOCAL_MACHINE, key, name))
      keptValues_.emplace_back(name, *value);
  return false;
}

}  // namespace kestrune
