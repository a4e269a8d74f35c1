#pragma once
// A scripted custom output for the add-output tests: which definition names load, what the
// questions answer, its base kind and its name and icon.
#include <QStringList>
#include <memory>

#include "ConsoleTestSupport.h"
#include "service/OutputKinds.h"
#include "service/OutputRoles.h"

namespace kestrune::test {

struct CustomScript {
  QStringList loadable;       // the names LoadFromIni accepts (their file-name part)
  QStringList goneWhenAdded;  // names that are listed but no longer load with their presets
  bool complete = false;      // what AskForVariables answers
  int baseType = outputtype::HTTP;
  QString iconFile;   // what IconFilePath gives
  QStringList loads;  // every name LoadFromIni was given, with ":defaults" when set
};

class FakeCustomOutput : public ConsoleOutput, public iKIVCustomOutput {
 public:
  FakeCustomOutput(QStringList* journal, CustomScript* script)
      : ConsoleOutput(journal, outputtype::Custom), script_(script) {}

  bool LoadFromIni(const QString& IniFileName, bool SetToDefaults) override {
    script_->loads << IniFileName + (SetToDefaults ? QStringLiteral(":defaults") : QString());
    // As the real class: only the file-name part names the definition.
    const QString name = IniFileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (!script_->loadable.contains(name)) return false;
    if (SetToDefaults && script_->goneWhenAdded.contains(name)) return false;
    name_ = name;
    base_ = std::make_shared<ConsoleOutput>(nullptr, script_->baseType);
    return true;
  }
  bool AskForVariables() override { return script_->complete; }
  iKIVOutputPtr BaseOutput() const override { return base_; }
  qint32 ActualOutputType() const override { return base_ ? script_->baseType : 0; }
  QString OutputName() const override { return QStringLiteral("Custom ") + name_; }
  QString IconFilePath() const override { return script_->iconFile; }

 private:
  CustomScript* script_;
  QString name_;
  iKIVOutputPtr base_;
};

// Registers FakeCustomOutput as the custom kind's class for the lifetime of the object.
class ScopedFakeCustomClass {
 public:
  ScopedFakeCustomClass(QStringList* journal, CustomScript* script)
      : scope_(outputtype::Custom, [journal, script] {
          auto output = std::make_shared<FakeCustomOutput>(journal, script);
          output->label = QStringLiteral("new Custom");
          return output;
        }) {}

 private:
  outputfactory::ScopedOutputClass scope_;
};

}  // namespace kestrune::test
