/*
 * Copies a fixed table into the entry list, then tries every custom definition file with a
 * temporary output object and adds those that load. The order of the result is the order of the
 * table followed by the order in which the files are reported. Trace lines are written along the
 * way, so they show how far the build came.
 */
#include "console/AddOutputTypeList.h"

#include "common/DebugLog.h"
#include "outputs/custom/cCustomOutput.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/OutputRoles.h"

namespace kestrune {

namespace {

void trace(const char* text) { WriteDebugLine(QString::fromLatin1(text), 10); }

struct BuiltIn {
  const char* step;  // the trace line before the entry, if any
  const char* key;
  const char* caption;
  const char* icon;
};

// The position in this table is the position in the list. A null step writes no trace line, so the
// two streaming entries follow "Add Basics" silently.
constexpr BuiltIn kBuiltIns[] = {
    {"Add Basics", "o15", "File/FTP", "folder"},          {nullptr, "s2 SHOUTCAST", "ShoutCast v1", "shoutcast"},
    {nullptr, "s2 ICECAST2", "Icecast v2", "icecast2"},   {"Add Twitter", "o16", "Twitter Tweet", "twitter"},
    {"Add Facebook", "o17", "Facebook Post", "facebook"}, {"Add DAB", "o1", "DAB", "dab"},
    {"Add HTTP", "o14", "HTTP Get/Post", "internet"},     {"Add Serial", "o5", "IP or RS232", "serial"},
    {"Add Relay", "o9", "Olvane KIV Relay", "kiv"},
};

}  // namespace

std::vector<AddOutputEntry> addOutputEntries(const PictureCheck& canShowPicture) {
  std::vector<AddOutputEntry> entries;
  for (const BuiltIn& b : kBuiltIns) {
    if (b.step) trace(b.step);
    entries.push_back({QString::fromLatin1(b.key), QString::fromLatin1(b.caption), QString::fromLatin1(b.icon), {}});
  }
  trace("Check for Customs");
  // The definition files as the custom output finds them: the program folder's "Outputs" folder.
  for (const QString& name : cCustomOutput::DefinitionFiles()) {
    WriteDebugLine(QStringLiteral("Found ") + name, 10);
    iKIVOutputPtr output = outputfactory::createOutput(outputtype::Custom);
    auto* custom = dynamic_cast<iKIVCustomOutput*>(output.get());
    trace("LoadFromIni");
    // A null output makes the cast null too, so one test covers a failed creation, another output
    // type and a definition that does not load.
    if (!custom || !custom->LoadFromIni(name, false)) continue;
    AddOutputEntry entry{QStringLiteral("c") + name, custom->OutputName(), QStringLiteral("question"), {}};
    const QString icon = custom->IconFilePath();
    // An empty function object tests false, so a caller may pass no check at all and custom
    // entries then keep the "question" icon.
    if (!icon.isEmpty() && canShowPicture && canShowPicture(icon)) {
      trace("Adding to List Images");
      entry.iconKey = name;
      entry.iconFile = icon;
    }
    trace("Adding Custom");
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace kestrune
