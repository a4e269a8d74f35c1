#pragma once
// A custom output (type 3): an IP/serial or HTTP output whose presets, name and icon come from a
// definition file, an INI file in the "Outputs" folder of the program folder. An integrator ships
// a new device or web service as one such file; values that differ from site to site are marked
// in it with "<ASK>" and "<ASK_name>" placeholders, which the user is asked for when the output is
// added. See docs/custom-outputs.md for the file's keys.
//
// The custom output creates and owns one base output of the kind the definition names and passes
// the output contract to it: sending, status and settings are the base output's. It adds the
// definition's name and icon (which the base output's dialog shows), its short name (the file
// name without extension, the output's type text) and the questions.
//
// Its registry key, "...\Custom\Output<n>", holds "ShortName" and all of the base output's values.
// When the definition has gone missing, the output has no base output and sends nothing, but it
// keeps the values it found in its key and writes them back as they were, so a store of the
// service does not lose them and the output works again once the definition is back.
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "service/OutputRoles.h"
#include "service/iKIVOutput.h"

namespace kestrune {

class cHTTPOutput;
class cIPSerialOutput;

class cCustomOutput : public iKIVOutput, public iKIVCustomOutput {
 public:
  cCustomOutput();
  ~cCustomOutput() override;

  // The folder of the definition files: the program folder's "Outputs" (found whatever its case).
  static QString DefinitionFolder();
  // The definition files the add-output dialog tries: the names of the files matching "*.ini"
  // (any case) in that folder, in the order the file system lists them; none without the folder.
  static QStringList DefinitionFiles();
  // The key of a definition's entry in the add-output dialog: "c" + the file name.
  static QString EntryKey(const QString& fileName) { return QStringLiteral("c") + fileName; }

  // ---- The definition ----
  bool LoadFromIni(const QString& IniFileName, bool SetToDefaults) override;
  bool AskForVariables() override;
  iKIVOutputPtr BaseOutput() const override { return base_; }
  qint32 ActualOutputType() const override { return actualOutputType_; }
  QString OutputName() const override { return outputName_; }
  QString IconFilePath() const override { return iconFilePath_; }
  // The icon the base output's dialog shows: the definition's picture file when it is there and
  // not too large, else empty. Whether it holds a picture the windows learn when they read it
  // (a file they cannot read leaves the output without an icon, without a message).
  QString OutputIconFile() const { return outputIconFile_; }
  QString DefaultSimpleText() const { return defaultSimpleText_; }
  QString ShortName() const { return shortName_; }
  // The base output by its kind (none when it is of the other kind or there is none).
  std::shared_ptr<cIPSerialOutput> SerialBase() const { return serial_; }
  std::shared_ptr<cHTTPOutput> HTTPBase() const { return http_; }

  // ---- iKIVOutput: passed to the base output ----
  QString SimpleTextFormat() const override;
  void setSimpleTextFormat(const QString& value) override;
  bool StartOutput(iKIVOutputCallback* Callback) override;
  bool StopOutput() override;
  bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool FinishOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  qint32 Status() const override;
  QString GetStatusString(qint32& StatusColor) const override;
  QString GetInformationString() const override;
  // ---- iKIVOutput: the custom output's own ----
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  qint32 outputType() const override;
  QString GetShortTypeDescription() const override { return shortName_; }
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  // The registry key of the output's values.
  static QString RegistryKey(int ServiceNumber, int OutputNumber);

 private:
  void loadHttpPresets(const ini::Snapshot& definition);
  void loadSerialPresets(const ini::Snapshot& definition);
  bool askHttpQuestions(const QString& title);
  bool askSerialQuestions(const QString& title);

  QString shortName_;
  QString outputName_;
  QString iconFilePath_;
  QString outputIconFile_;
  qint32 actualOutputType_ = 0;
  QString defaultSimpleText_;
  iKIVOutputPtr base_;
  std::shared_ptr<cIPSerialOutput> serial_;
  std::shared_ptr<cHTTPOutput> http_;
  // What ReadSettings found in the key while the definition could not be loaded.
  std::vector<std::pair<QString, RegValue>> keptValues_;
};

}  // namespace kestrune
