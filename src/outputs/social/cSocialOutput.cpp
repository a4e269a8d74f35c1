/*
 * Turns each update into posts and keeps the settings that the social outputs share. UpdateOutput
 * renders the template, cuts it into pieces, expands each one and hands it to the derived class
 * through post(). The text posted last is remembered to hold back repeats until a start or stop
 * clears it. Nothing is posted until StartOutput or PrepareOutput has set the status to OK.
 */
#include "outputs/social/cSocialOutput.h"

#include <QStringList>

#include "common/RegistryTools.h"
#include "outputs/shared/SendPieces.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

cSocialOutput::cSocialOutput(const QString& regBaseType, const QString& defaultTemplate)
    : RegBaseType(regBaseType), simpleTextFormat_(defaultTemplate) {}

bool cSocialOutput::StartOutput(iKIVOutputCallback*) {
  status_ = outputstatus::OK;
  lastPostedText_.clear();
  return true;
}

// Only the memory of the last post is cleared; status_ keeps its value.
bool cSocialOutput::StopOutput() {
  lastPostedText_.clear();
  return true;
}

bool cSocialOutput::PrepareOutput(cKIVService*, qint32) {
  status_ = outputstatus::OK;
  return false;
}

bool cSocialOutput::UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) {
  if (status_ != outputstatus::OK || !ParentService) return false;
  QStringList extraFiles;
  const QString text = RenderFormatText(simpleTextFormat_, *ParentService, QString(), extraFiles, rendermode::Plain);
  for (const QString& piece : splitSendPieces(text)) {
    // Expanding after the cut means that a "####" inside a template file does not split the post.
    const QString message = ExpandTemplateFiles(piece, *ParentService);
    if (message.isEmpty()) continue;
    // Just one text is remembered, and it changes within the loop: "A####A####B" posts A, skips
    // the second A and posts B. A forced update posts all three.
    if (ForceUpdateMode != updatemode::Forced && message == lastPostedText_) continue;
    post(message);
    lastPostedText_ = message;
  }
  return false;
}

QString cSocialOutput::registryKey(int serviceNumber, int outputNumber) const {
  return OutputRegistryKey(serviceNumber, RegBaseType, outputNumber);
}

void cSocialOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = registryKey(ServiceNumber, OutputNumber);
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("SimpleTextFormat"), simpleTextFormat_);
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Username"), UserName);
  saveOwnSettings(key);
}

bool cSocialOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = registryKey(ServiceNumber, OutputNumber);
  // The present format is handed over as the default, so the kind's own template can stand when no
  // value is stored.
  simpleTextFormat_ = ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("SimpleTextFormat"), simpleTextFormat_);
  UserName = ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Username"));
  readOwnSettings(key);
  return true;
}

// Yellow covers Off, Connecting, Connected and unknown codes; only OK and Error replace it.
QString cSocialOutput::GetStatusString(qint32& StatusColor) const {
  StatusColor = statuscolour::Yellow;
  switch (status_) {
    case outputstatus::Off:
    case outputstatus::Connecting:
    case outputstatus::Connected:
      return standardStatusText(status_);
    case outputstatus::OK:
      StatusColor = statuscolour::White;
      return standardStatusText(status_);
    case outputstatus::Error:
      StatusColor = statuscolour::Red;
      return standardStatusText(status_);
    default:
      return QStringLiteral("Unknown");
  }
}

}  // namespace kestrune
