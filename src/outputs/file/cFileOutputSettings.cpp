// The File/FTP output's settings below its registry key, and the import of an output of the
// previous version, which kept every output of the kind in one key ("Web", or "File" for the old
// list of local files) with the output number at the end of each value name.
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "outputs/file/cFileOutput.h"
#include "service/OutputKinds.h"
#include "service/PreviousVersionValues.h"
#include "service/ServiceGlobals.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

namespace {

constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;

// Numbers start at 1, so the first update file of an output lives in the subkey "File1" below the
// output's own key. SaveSettings and ReadSettings both build the name here, which keeps them in
// step.
QString fileKey(const QString& outputKey, int number) {
  return outputKey + QStringLiteral("\\File") + QString::number(number);
}

}  // namespace

// Writes the output's own values into its key and each update file into a numbered subkey. The
// last argument of every write is the default that ReadSettings passes for the same value, such as
// 21 for the ports and 1 for passive mode, so a default has to be changed in both methods
// together.
void cFileOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = OutputRegistryKey(ServiceNumber, outputtype::FileFTP, OutputNumber);
  WriteLong(HKLM, key, QStringLiteral("UseFTPServer"), UseFTPServer ? 1 : 0, 0);
  WriteString(HKLM, key, QStringLiteral("FTPServerName"), FTPServerName, {});
  WriteLong(HKLM, key, QStringLiteral("FTPServerPort"), FTPServerPort, 21);
  WriteString(HKLM, key, QStringLiteral("FTPUsername"), FTPUsername, {});
  // Saving and loading pass the text through the same ScrambleText call with the same flag, so the
  // round trip relies on a second pass undoing the first.
  WriteString(HKLM, key, QStringLiteral("FTPPassword"), GeneralTools::ScrambleText(FTPPassword, true), {});
  // Any value other than zero is stored as 1. ReadSettings turns it back into -1, so the member's
  // exact number does not survive a save, only whether it was zero.
  WriteLong(HKLM, key, QStringLiteral("FTPUseProxy"), FTPUseProxy != 0 ? 1 : 0, 0);
  WriteString(HKLM, key, QStringLiteral("FTPProxyName"), FTPProxyName, {});
  WriteLong(HKLM, key, QStringLiteral("FTPProxyPort"), FTPProxyPort, 21);
  WriteLong(HKLM, key, QStringLiteral("FTPPassiveMode"), FTPPassiveMode ? 1 : 0, 1);
  // This count is what tells ReadSettings how many subkeys to load. No subkey is deleted here:
  // after a list shrinks from three files to two, "File3" is not rewritten, and it stays out of
  // the next load because that loop ends at 2.
  WriteLong(HKLM, key, QStringLiteral("NumberFiles"), UpdateFileCount(), 0);
  for (int j = 1; j <= UpdateFileCount(); ++j) {
    // The registry numbers run from 1 while files_ counts from 0, so "File1" holds files_[0].
    const cFileParameters& f = *files_[size_t(j - 1)];
    const QString k = fileKey(key, j);
    WriteString(HKLM, k, QStringLiteral("SourceFileName"), f.SourceFileName(), {});
    WriteString(HKLM, k, QStringLiteral("DestinationFileName"), f.DestinationFileName(), {});
    WriteLong(HKLM, k, QStringLiteral("UseMultipleVersions"), f.UseMultipleVersions ? 1 : 0, 0);
    WriteLong(HKLM, k, QStringLiteral("RefreshTagSeconds"), f.RefreshTagSeconds, 0);
    WriteLong(HKLM, k, QStringLiteral("AddNoCache"), f.AddNoCache ? 1 : 0, 1);
    WriteLong(HKLM, k, QStringLiteral("UseUpdateRules"), f.UseUpdateRules ? 1 : 0, 0);
    WriteLong(HKLM, k, QStringLiteral("UpdateRulesUsingItem"), f.UpdateRulesUsingItem, 0);
    WriteLong(HKLM, k, QStringLiteral("UpdateRulesFlags"), f.UpdateRulesFlags, 0);
    WriteString(HKLM, k, QStringLiteral("SimpleTextFormat"), f.SimpleTextFormat,
                cFileParameters::DefaultSimpleTextFormat());
  }
  WriteLong(HKLM, key, QStringLiteral("CopyAdditionalFiles"), CopyAdditionalFiles ? 1 : 0, 0);
  WriteLong(HKLM, key, QStringLiteral("AlwaysCopyFiles"), AlwaysCopyFiles ? 1 : 0, 0);
}

// Loads from the output's own key when there is one and otherwise tries the previous version's
// values, returning false when those hold nothing either. The file list is not emptied before
// AddUpdateFile is called, so the method is meant for an output that has no files yet.
bool cFileOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = OutputRegistryKey(ServiceNumber, outputtype::FileFTP, OutputNumber);
  // The flag forces the import even when a key already exists under this number. Without the flag
  // the import runs only while the key is missing, so settings already saved in the new form win
  // over the old ones.
  if (readLegacyFileInfo_ || !KeyExists(HKLM, key)) {
    const bool found = ReadLegacySettings(ServiceNumber, OutputNumber);
    // An output of the old "File" list is stored by the loader under its new number.
    if (found && !readLegacyFileInfo_) SaveSettings(ServiceNumber, OutputNumber);
    // When nothing was found, nothing is saved either, so a failed import does not leave a key
    // full of defaults behind.
    return found;
  }

  FTPServerName = ReadString(HKLM, key, QStringLiteral("FTPServerName"), {});
  UseFTPServer = ReadLong(HKLM, key, QStringLiteral("UseFTPServer"), 0) != 0;
  FTPServerPort = ReadLong(HKLM, key, QStringLiteral("FTPServerPort"), 21);
  FTPUsername = ReadString(HKLM, key, QStringLiteral("FTPUsername"), {});
  FTPPassword = GeneralTools::ScrambleText(ReadString(HKLM, key, QStringLiteral("FTPPassword"), {}), true);
  // On is held as -1 here, so code using the member should compare it with 0 and not with 1.
  FTPUseProxy = ReadLong(HKLM, key, QStringLiteral("FTPUseProxy"), 0) != 0 ? qint16(-1) : qint16(0);
  FTPProxyName = ReadString(HKLM, key, QStringLiteral("FTPProxyName"), {});
  FTPProxyPort = ReadLong(HKLM, key, QStringLiteral("FTPProxyPort"), 21);
  FTPPassiveMode = ReadLong(HKLM, key, QStringLiteral("FTPPassiveMode"), 1) != 0;
  // A missing, zero or negative count makes the loop below run no times and leaves an output
  // without files.
  const int count = ReadInteger16(HKLM, key, QStringLiteral("NumberFiles"), 0);
  for (int j = 1; j <= count; ++j) {
    const QString k = fileKey(key, j);
    auto f = std::make_shared<cFileParameters>();
    // The two names go through their setters because these also fill SourcePath and
    // DestinationPath, which are not stored in the registry.
    f->setSourceFileName(ReadString(HKLM, k, QStringLiteral("SourceFileName"), {}));
    f->setDestinationFileName(ReadString(HKLM, k, QStringLiteral("DestinationFileName"), {}));
    f->UseMultipleVersions = ReadLong(HKLM, k, QStringLiteral("UseMultipleVersions"), 0) != 0;
    f->RefreshTagSeconds = ReadLong(HKLM, k, QStringLiteral("RefreshTagSeconds"), 0);
    f->AddNoCache = ReadLong(HKLM, k, QStringLiteral("AddNoCache"), 1) != 0;
    f->UseUpdateRules = ReadLong(HKLM, k, QStringLiteral("UseUpdateRules"), 0) != 0;
    f->UpdateRulesUsingItem = ReadLong(HKLM, k, QStringLiteral("UpdateRulesUsingItem"), 0);
    f->UpdateRulesFlags = ReadLong(HKLM, k, QStringLiteral("UpdateRulesFlags"), 0);
    f->SimpleTextFormat =
        ReadString(HKLM, k, QStringLiteral("SimpleTextFormat"), cFileParameters::DefaultSimpleTextFormat());
    AddUpdateFile(std::move(f));
  }
  CopyAdditionalFiles = ReadLong(HKLM, key, QStringLiteral("CopyAdditionalFiles"), 0) != 0;
  AlwaysCopyFiles = ReadLong(HKLM, key, QStringLiteral("AlwaysCopyFiles"), 0) != 0;
  status_ = outputstatus::OK;
  return true;
}

// Works in three steps: read every value into locals, decide whether the previous version had this
// output at all, and only then assign the members. A false return therefore leaves the settings
// and the file list as they were, with only status_ set. UseFTPServer is only ever switched on
// here, so an output without a server name keeps the value it had.
bool cFileOutput::ReadLegacySettings(int ServiceNumber, int OutputNumber) {
  using previousversion::ReadLong;
  using previousversion::ReadSwitch;
  const QString key =
      PreviousKindRegistryKey(ServiceNumber, readLegacyFileInfo_ ? QStringLiteral("File") : QStringLiteral("Web"));
  // Builds the value name for the output-wide settings, which carry the output number at their
  // end.
  auto name = [&](const char* value) { return PreviousOutputValueName(QString::fromLatin1(value), OutputNumber); };
  auto text = [&](const char* value, const QString& defaultText = {}) {
    return RegistryTools::ReadString(HKLM, key, name(value), defaultText);
  };

  // Read aside first: an output the previous version had nothing for keeps its new values.
  const QString serverName = text("FTPServerName");
  // The plain ReadLong in this method is the previousversion one, which takes its default as text.
  const qint32 serverPort = ReadLong(key, name("FTPServerPort"), QStringLiteral("21"));
  const QString username = text("FTPUsername");
  const QString password = GeneralTools::ScrambleText(text("FTPPassword"), true);
  const qint16 useProxy = previousversion::ReadInteger(key, name("FTPUseProxy"), QStringLiteral("0"));
  const QString proxyName = text("FTPProxyName");
  const qint32 proxyPort = ReadLong(key, name("FTPProxyPort"), QStringLiteral("21"));
  // Qualified because an unqualified ReadLong would pick the previousversion function, and this
  // value is read with a numeric default.
  const bool passive = RegistryTools::ReadLong(HKLM, key, name("FTPPassiveMode"), 1) != 0;

  // The values of update file j carry j at their end, after "Output" + n + ".".
  const QString prefix = QStringLiteral("Output") + QString::number(OutputNumber) + QLatin1Char('.');
  // For output 2 and file 3 the name is made from "Output2.SourceFileName" and the number 3. The
  // file count below belongs to the output alone, so it is read as "Output2.NumberFiles" with no
  // number added.
  auto fileValue = [&](const char* value, int j) { return PreviousOutputValueName(prefix + QLatin1String(value), j); };
  const int count = previousversion::ReadInteger(key, prefix + QStringLiteral("NumberFiles"), QStringLiteral("0"));
  // The new entries wait here until the output counts as found, so that a failed import adds none
  // to the list.
  std::vector<cFileParametersPtr> entries;
  for (int j = 1; j <= count; ++j) {
    auto f = std::make_shared<cFileParameters>();
    f->setSourceFileName(RegistryTools::ReadString(HKLM, key, fileValue("SourceFileName", j), {}));
    f->setDestinationFileName(RegistryTools::ReadString(HKLM, key, fileValue("DestinationFileName", j), {}));
    f->UseMultipleVersions = ReadSwitch(key, fileValue("UseMultipleVersions", j), QStringLiteral("0"));
    f->RefreshTagSeconds = ReadLong(key, fileValue("RefreshTagSeconds", j), QStringLiteral("0"));
    f->AddNoCache = ReadSwitch(key, fileValue("AddNoCache", j), QStringLiteral("1"));
    f->UseUpdateRules = ReadSwitch(key, fileValue("UseUpdateRules", j), QStringLiteral("0"));
    f->UpdateRulesUsingItem = ReadLong(key, fileValue("UpdateRulesUsingItem", j), QStringLiteral("0"));
    f->UpdateRulesFlags = ReadLong(key, fileValue("UpdateRulesFlags", j), QStringLiteral("0"));
    // The upgrade is applied to whatever the read returns, so it also runs over the default
    // template when no format was stored.
    f->SimpleTextFormat = UpgradeLegacyTags(RegistryTools::ReadString(HKLM, key, fileValue("SimpleTextFormat", j),
                                                                      cFileParameters::DefaultSimpleTextFormat()));
    entries.push_back(std::move(f));
  }
  const bool copyAdditional = ReadSwitch(key, name("CopyAdditionalFiles"), QStringLiteral("0"));
  const bool alwaysCopy = ReadSwitch(key, name("AlwaysCopyFiles"), QStringLiteral("0"));

  // Set before the check below, so the status is OK even when the method returns false.
  status_ = outputstatus::OK;
  // A server name or at least one update file makes the output exist. A user name, a port or a
  // proxy on its own does not.
  const bool found = !serverName.isEmpty() || count > 0;
  if (!found) return false;
  FTPServerName = serverName;
  // The old list of local files had no server: a name left there does not make it an FTP output.
  if (!serverName.isEmpty() && !readLegacyFileInfo_) UseFTPServer = true;
  FTPServerPort = serverPort;
  FTPUsername = username;
  FTPPassword = password;
  // Kept as the number that was read, unlike ReadSettings, which reduces it to -1 or 0.
  // SaveSettings only tests it against 0, so both forms are stored alike.
  FTPUseProxy = useProxy;
  FTPProxyName = proxyName;
  FTPProxyPort = proxyPort;
  FTPPassiveMode = passive;
  // Each pointer is moved into the list, so entries holds only empty pointers afterwards.
  for (cFileParametersPtr& f : entries) AddUpdateFile(std::move(f));
  CopyAdditionalFiles = copyAdditional;
  AlwaysCopyFiles = alwaysCopy;
  return true;
}

}  // namespace kestrune
