/*
 * Sends the text for the current item to a SHOUTcast or Icecast2 server through the server's HTTP
 * admin pages. UpdateOutput renders the template and hands the text to web_, which calls
 * SendHTTPRequest back with a piece to send; that builds the real URL, a masked one for showing
 * and the list of secrets. web_ also holds the status, which Status overrides when the encoder
 * type is unknown. The settings live under HKEY_LOCAL_MACHINE, and ReadSettings still understands
 * older layouts.
 */
#include "outputs/streaming/cEncoderOutput.h"

#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/Secrets.h"
#include "common/UrlCoding.h"
#include "outputs/shared/ServerName.h"
#include "platform/CodePage.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

namespace {
constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;
}  // namespace

// Two conditional parts with opposite conditions, so one of them applies: a Song gives its title,
// "by" and the artist names, another item type its title alone.
QString cEncoderOutput::DefaultSimpleTextFormat() {
  return QStringLiteral(
      "[(<KIV_NOW_ITEMTYPE>=Song)<KIV_NOW_ITEMTITLE> by "
      "<KIV_NOW_ARTISTNAMES>][(<KIV_NOW_ITEMTYPE>!=Song)<KIV_NOW_ITEMTITLE>]");
}

cEncoderOutput::cEncoderOutput()
    : simpleTextFormat_(DefaultSimpleTextFormat()), web_(*this, QStringLiteral("cEncoderOutput")) {
  // A SHOUTcast v1 server answers in its own format, which is no HTTP; that answer means it took
  // the song.
  web_.errorMeansOK = [this](qint32 number) {
    // EncoderType is read when an error is judged, not when the handler is made, so the rule
    // follows a type that ReadSettings or the dialog sets later.
    return EncoderType == encodertype::SHOUTcast && number == httperror::InvalidServerResponse;
  };
}

cEncoderOutput::~cEncoderOutput() = default;

bool cEncoderOutput::validType() const {
  return EncoderType == encodertype::SHOUTcast || EncoderType == encodertype::Icecast2;
}

qint32 cEncoderOutput::outputType() const { return outputtype::Encoder; }

bool cEncoderOutput::StartOutput(iKIVOutputCallback* Callback) {
  // An unknown type does not make the start fail; web_ is told about it and Status reports the
  // error.
  web_.start(Callback, validType());
  return true;
}

bool cEncoderOutput::StopOutput() {
  web_.stop();
  return true;
}

bool cEncoderOutput::PrepareOutput(cKIVService*, qint32) {
  web_.prepare();
  return false;
}

bool cEncoderOutput::UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) {
  if (!ParentService) return false;
  QStringList extraFiles;
  const QString text = RenderFormatText(simpleTextFormat_, *ParentService, QString(), extraFiles, rendermode::Plain);
  // The text is handed over unencoded, since RequestURL encodes it; encoding it here as well would
  // do so twice. The lambda captures this, and sends with the settings as they are when it is
  // called.
  return web_.sendPieces(text, ForceUpdateMode, OnlySendNewStrings, SendEmptyStrings,
                         [this](const QString& piece) { return SendHTTPRequest(piece); });
}

// Builds the request for one song text. For Icecast2 with the mount point /live, the part after
// the port starts with /admin/metadata?mount=/live&mode=updinfo&song= and ends with the character
// set. An unknown type gets no path at all, just the server and the port.
QString cEncoderOutput::RequestURL(const QString& song, bool masked) const {
  // A user and password written before the server's name log on to it; shown, the URL names the
  // server alone.
  QString url = QStringLiteral("http://") + (masked ? urlHost(serverHost(CastServerName)) : urlServer(CastServerName)) +
                QLatin1Char(':') + QString::number(CastServerPort);
  // An empty password is not masked, so the shown URL reveals that none is set. The value is used
  // for SHOUTcast only; the Icecast2 URL holds no password.
  const QString password =
      masked && !CastServerPassword.isEmpty() ? secrets::kMask.toString() : URLEncodeQueryValue(CastServerPassword);
  if (EncoderType == encodertype::SHOUTcast)
    url += QStringLiteral("/admin.cgi?pass=") + password + QStringLiteral("&mode=updinfo&song=") +
           URLEncodeQueryValue(song);
  else if (EncoderType == encodertype::Icecast2)
    // A mount point keeps its slashes, which a query value may hold as they are.
    url += QStringLiteral("/admin/metadata?mount=") + URLEncodeQueryValue(CastMountPoint, u"/") +
           QStringLiteral("&mode=updinfo&song=") + URLEncodeQueryValue(song) + QStringLiteral("&charset=") +
           URLEncodeQueryValue(codepage::charsetName());
  return url;
}

bool cEncoderOutput::SendHTTPRequest(const QString& scriptCommand) {
  WebRequestOutput::Request r;
  r.url = RequestURL(scriptCommand);
  // The same URL with the password masked and the server reduced to its host, kept apart so that
  // the real one need not be shown.
  r.shownUrl = RequestURL(scriptCommand, true);
  r.text = scriptCommand;
  r.secrets = knownSecrets();
  // Icecast2 expects the password as a login under the user name "source", whereas for SHOUTcast
  // it is already part of the URL.
  if (EncoderType == encodertype::Icecast2) {
    r.authenticate = true;
    r.userName = QStringLiteral("source");
    r.password = CastServerPassword;
  }
  return web_.send(r);
}

QStringList cEncoderOutput::knownSecrets() const {
  // SHOUTcast takes the password in the query, Icecast as the source user's; a user and password
  // before the server's name go as a Basic token to SHOUTcast.
  return secrets::knownSecrets({{QStringLiteral("CastServerName"), CastServerName}},
                               {{QStringLiteral("source"), CastServerPassword}});
}

void cEncoderOutput::ResetSimpleText() {
  // With an unknown type the template is left as it is.
  if (validType()) simpleTextFormat_ = DefaultSimpleTextFormat();
}

// The type is tested on each call, so an unknown one replaces whatever status web_ last held.
qint32 cEncoderOutput::Status() const {
  if (!validType()) {
    web_.status = outputstatus::Error;
    web_.statusText = QStringLiteral("Invalid Encoder Type");
  }
  return web_.status;
}

QString cEncoderOutput::GetShortTypeDescription() const {
  switch (EncoderType) {
    case encodertype::SHOUTcast:
      return QStringLiteral("SHOUTcast");
    case encodertype::Icecast2:
      return QStringLiteral("Icecast2");
    default:
      return QStringLiteral("Encoder");
  }
}

QString cEncoderOutput::GetStatusString(qint32& StatusColor) const {
  // Called for its effect on web_: an unknown type must be entered there before the string is made
  // from it.
  Status();
  return web_.statusString(StatusColor, false);
}

// Gives "(host:8000)" for SHOUTcast and "(host:8000/live)" for Icecast2 with the mount point
// /live. It uses serverHost, as the masked URL does, so a user and password in front of the
// server's name are not shown. A blank name or an unknown type gives an empty string.
QString cEncoderOutput::GetInformationString() const {
  if (CastServerName.trimmed().isEmpty()) return {};
  const QString address = serverHost(CastServerName) + QLatin1Char(':') + QString::number(CastServerPort);
  switch (EncoderType) {
    case encodertype::SHOUTcast:
      return QLatin1Char('(') + address + QLatin1Char(')');
    case encodertype::Icecast2:
      return QLatin1Char('(') + address + CastMountPoint + QLatin1Char(')');
    default:
      return {};
  }
}

// Returns true when the values came from the previous layout and were saved under the output's own
// key, false when that key already existed.
bool cEncoderOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = OutputRegistryKey(ServiceNumber, outputtype::Encoder, OutputNumber);
  if (!KeyExists(HKLM, key)) {
    const QString old = PreviousKindRegistryKey(ServiceNumber, QStringLiteral("Encoder"));
    auto name = [&](const char* value) { return PreviousOutputValueName(QLatin1String(value), OutputNumber); };
    // A missing type becomes 0 here, which is neither server kind, whereas the current layout
    // falls back to SHOUTcast. OnlySendNewStrings and CastMountPoint are not read in this branch
    // and keep the values they have.
    EncoderType = qint32(GeneralTools::Val(ReadString(HKLM, old, name("EncoderType"), QStringLiteral("0"))));
    simpleTextFormat_ = ReadString(HKLM, old, name("SimpleTextFormat"), DefaultSimpleTextFormat());
    SendEmptyStrings = ReadBoolean(HKLM, old, name("SendEmptyStrings"), true);
    CastServerName = ReadString(HKLM, old, name("SHOUTCastServerName"), QStringLiteral("127.0.0.1"));
    CastServerPort = ReadLong(HKLM, old, name("SHOUTCastServerPort"), 8000);
    CastServerPassword = GeneralTools::ScrambleText(ReadString(HKLM, old, name("SHOUTCastServerPassword")), true);
    // The tags are upgraded before the save, so the new key receives the template in its current
    // form.
    simpleTextFormat_ = UpgradeLegacyTags(simpleTextFormat_);
    SaveSettings(ServiceNumber, OutputNumber);
    return true;
  }
  EncoderType = ReadLong(HKLM, key, QStringLiteral("EncoderType"), encodertype::SHOUTcast);
  simpleTextFormat_ = ReadString(HKLM, key, QStringLiteral("SimpleTextFormat"), simpleTextFormat_);
  SendEmptyStrings = ReadBoolean(HKLM, key, QStringLiteral("SendEmptyStrings"), true);
  OnlySendNewStrings = ReadBoolean(HKLM, key, QStringLiteral("OnlySendNewStrings"), true);
  // An older layout named three of the values after SHOUTcast; they are only read.
  CastServerName =
      ReadString(HKLM, key, QStringLiteral("CastServerName"),
                 ReadString(HKLM, key, QStringLiteral("SHOUTCastServerName"), QStringLiteral("127.0.0.1")));
  CastMountPoint = ReadString(HKLM, key, QStringLiteral("CastMountPoint"), QStringLiteral("/mystream"));
  // The older name is read as the fallback of the newer one: with CastServerPort missing and
  // SHOUTCastServerPort at 9000 the port is 9000, and with both missing it is 8000.
  CastServerPort = ReadLong(HKLM, key, QStringLiteral("CastServerPort"),
                            ReadLong(HKLM, key, QStringLiteral("SHOUTCastServerPort"), 8000));
  CastServerPassword =
      GeneralTools::ScrambleText(ReadString(HKLM, key, QStringLiteral("CastServerPassword"),
                                            ReadString(HKLM, key, QStringLiteral("SHOUTCastServerPassword"))),
                                 true);
  return false;
}

// The defaults passed here are those ReadSettings falls back on, such as 8000 for the port and 1
// for the two switches. Change them in both places together, or a missing value will be read
// differently from what was meant.
void cEncoderOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = OutputRegistryKey(ServiceNumber, outputtype::Encoder, OutputNumber);
  WriteLong(HKLM, key, QStringLiteral("EncoderType"), EncoderType, encodertype::SHOUTcast);
  WriteString(HKLM, key, QStringLiteral("SimpleTextFormat"), simpleTextFormat_, DefaultSimpleTextFormat());
  WriteLong(HKLM, key, QStringLiteral("SendEmptyStrings"), SendEmptyStrings ? 1 : 0, 1);
  WriteLong(HKLM, key, QStringLiteral("OnlySendNewStrings"), OnlySendNewStrings ? 1 : 0, 1);
  WriteString(HKLM, key, QStringLiteral("CastServerName"), CastServerName, QStringLiteral("127.0.0.1"));
  WriteString(HKLM, key, QStringLiteral("CastMountPoint"), CastMountPoint, QStringLiteral("/mystream"));
  WriteLong(HKLM, key, QStringLiteral("CastServerPort"), CastServerPort, 8000);
  // Stored in the form that ReadSettings turns back with the same ScrambleText call, so the two
  // calls must be changed together.
  WriteString(HKLM, key, QStringLiteral("CastServerPassword"), GeneralTools::ScrambleText(CastServerPassword, true));
}

}  // namespace kestrune
