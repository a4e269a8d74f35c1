/*
 * Turns what a service plays into web requests and keeps the settings for them in the registry.
 * UpdateOutput renders the template and gives the text to web_, which calls back into
 * SendHTTPRequest for each piece to send; that builds the address with RequestURL and passes the
 * finished request to web_ again. web_ also holds the status that the output reports. ReadSettings
 * loads the output's own key or, when there is none, takes over the values of the previous layout
 * and saves them in the present one.
 */
#include "outputs/http/cHTTPOutput.h"

#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/Secrets.h"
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

// Starts with "?" because RequestURL joins the text to the path without a separator: "/" and this
// template give "/?a=...".
QString cHTTPOutput::DefaultSimpleTextFormat() {
  return QStringLiteral(
      "?a=<KIV_NOW_ARTISTNAMES>&t=<KIV_NOW_ITEMTITLE>&l=<KIV_NOW_CART_URL>&p=<KIV_NOW_CART_PICTUREFILENAME>");
}

// web_ receives this object while it is still being constructed; simpleTextFormat_ is declared
// before web_ and is therefore already set.
cHTTPOutput::cHTTPOutput() : simpleTextFormat_(DefaultSimpleTextFormat()), web_(*this, QStringLiteral("cHTTPOutput")) {}

cHTTPOutput::~cHTTPOutput() = default;

qint32 cHTTPOutput::outputType() const { return outputtype::HTTP; }

bool cHTTPOutput::StartOutput(iKIVOutputCallback* Callback) {
  web_.start(Callback, true);
  return true;
}

bool cHTTPOutput::StopOutput() {
  web_.stop();
  return true;
}

bool cHTTPOutput::PrepareOutput(cKIVService*, qint32) {
  web_.prepare();
  return false;
}

bool cHTTPOutput::FinishOutput(cKIVService*, qint32) { return false; }

// Without a service there is nothing to render, so the call returns false and sends nothing.
bool cHTTPOutput::UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) {
  if (!ParentService) return false;
  QStringList extraFiles;
  // Url mode encodes the inserted values; a bare "&" in a title would otherwise begin a new query
  // parameter. The renderer's list of extra files is not used here.
  QString text = RenderFormatText(simpleTextFormat_, *ParentService, QString(), extraFiles, rendermode::Url);
  // The characters are added after rendering, so they are not URL-encoded. An empty text stays
  // empty unless empty strings are to be sent; otherwise an appended "{0D}" would turn it into a
  // one-character text that no longer counts as empty.
  if (!text.isEmpty() || SendEmptyStrings) text += GeneralTools::DecodeEscapes(AppendCharsFormat);
  return web_.sendPieces(text, ForceUpdateMode, OnlySendNewStrings, SendEmptyStrings,
                         [this](const QString& piece) { return SendHTTPRequest(piece); });
}

// Builds scheme, host, port, path and text in that order. Any ServerType other than 1 gives plain
// HTTP.
QString cHTTPOutput::RequestURL(const QString& text, bool shown) const {
  QString url = (ServerType == 1 ? QStringLiteral("https://") : QStringLiteral("http://")) +
                (shown ? urlHost(serverHost(ServerName)) : urlServer(ServerName)) + QLatin1Char(':') +
                QString::number(ServerPort);
  // Keeps the path apart from the port: "now" on port 80 gives ":80/now", and an empty URL still
  // gives "/".
  if (!URL.startsWith(QLatin1Char('/'))) url += QLatin1Char('/');
  url += URL;
  // A GET has no body here, so its text always goes on the URL. A POST puts it there only with
  // SendDataAsURLForPost; otherwise SendHTTPRequest places it in the body.
  if (HTTPRequestType != 1 || SendDataAsURLForPost) url += text;
  return url;
}

// Fills one request from the current settings. The address is built twice: url is the one to send,
// shownUrl the one that traces and status texts may quote.
bool cHTTPOutput::SendHTTPRequest(const QString& text) {
  WebRequestOutput::Request r;
  const bool post = HTTPRequestType == 1;
  r.method = post ? QStringLiteral("POST") : QStringLiteral("GET");
  r.url = RequestURL(text);
  r.shownUrl = RequestURL(text, true);
  r.secrets = knownSecrets();
  r.text = text;
  r.authenticate = UseAuthentication;
  r.userName = UserName;
  r.password = Password;
  if (post) r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
  // Mirrors the condition in RequestURL, so the text travels either on the URL or in the body and
  // never in both. The body holds code page bytes, while bodyTrace keeps the readable text.
  if (post && !SendDataAsURLForPost) {
    r.body = codepage::fromUnicode(text);
    r.bodyTrace = text;
  }
  return web_.send(r);
}

QStringList cHTTPOutput::knownSecrets() const {
  // A user and password before the server's name go as a Basic token when no log-on is set; a
  // web service may take its password in the URL's query.
  return secrets::knownSecrets({{QStringLiteral("ServerName"), ServerName}, {QStringLiteral("URL"), URL}},
                               {{UserName, Password}});
}

QString cHTTPOutput::GetStatusString(qint32& StatusColor) const { return web_.statusString(StatusColor, true); }

// Gives, for example, "(name:80)", or an empty string when the server name is blank.
QString cHTTPOutput::GetInformationString() const {
  if (ServerName.trimmed().isEmpty()) return {};
  return QLatin1Char('(') + serverHost(ServerName) + QLatin1Char(':') + QString::number(ServerPort) + QLatin1Char(')');
}

// RegBaseType is part of the key, so it must be set before settings are read or saved; another
// kind word leads to other settings.
QString cHTTPOutput::RegistryKey(int ServiceNumber, int OutputNumber) const {
  return OutputRegistryKey(ServiceNumber, RegBaseType, OutputNumber);
}

// Returns true even when neither layout holds anything; the fields then have their default values.
bool cHTTPOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  if (!RegistryTools::KeyExists(HKLM, key)) {
    // ReadLegacySettings returns true in every case, so a missing key always leads to a save, and
    // later starts find the present layout.
    if (ReadLegacySettings(ServiceNumber, OutputNumber)) SaveSettings(ServiceNumber, OutputNumber);
    return true;
  }
  using namespace RegistryTools;
  HTTPRequestType = ReadLong(HKLM, key, QStringLiteral("RequestType"), 0);
  URL = ReadString(HKLM, key, QStringLiteral("URL"), QStringLiteral("/"));
  if (URL.isEmpty()) URL = QStringLiteral("/");
  // The fallback is the current template, so one set before loading survives when the value is
  // missing.
  simpleTextFormat_ = ReadString(HKLM, key, QStringLiteral("SimpleTextFormat"), simpleTextFormat_);
  AppendCharsFormat = ReadString(HKLM, key, QStringLiteral("AppendCharsFormat"), AppendCharsFormat);
  ServerType = ReadLong(HKLM, key, QStringLiteral("ServerType"), 0);
  ServerName = ReadString(HKLM, key, QStringLiteral("ServerName"), QStringLiteral("127.0.0.1"));
  ServerPort = ReadLongInRange(HKLM, key, QStringLiteral("ServerPort"), 80, 0, 65535);
  UseAuthentication = ReadBoolean(HKLM, key, QStringLiteral("UseAuthentication"), false);
  UserName = ReadString(HKLM, key, QStringLiteral("HTTPUsername"));
  // SaveSettings makes the same call with the same flag, so the scrambling has to be its own
  // inverse for the password to survive a round trip.
  Password = GeneralTools::ScrambleText(ReadString(HKLM, key, QStringLiteral("HTTPPassword")), true);
  SendEmptyStrings = ReadBoolean(HKLM, key, QStringLiteral("SendEmptyStrings"), false);
  // A missing value counts as true, although a new object starts with false. SaveSettings passes
  // the matching default of 1; change both together.
  OnlySendNewStrings = ReadBoolean(HKLM, key, QStringLiteral("OnlySendNewStrings"), true);
  SendDataAsURLForPost = ReadBoolean(HKLM, key, QStringLiteral("SendDataAsURLForPost"), false);
  return true;
}

// In the previous layout the key depends on the service alone, and the output number goes into
// each value's name instead.
bool cHTTPOutput::ReadLegacySettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = PreviousKindRegistryKey(ServiceNumber, QStringLiteral("HTTPRequest"));
  auto name = [&](const char* value) { return PreviousOutputValueName(QLatin1String(value), OutputNumber); };
  // The request type was stored as text here, so it is parsed and rounded.
  HTTPRequestType = qRound(GeneralTools::Val(ReadString(HKLM, key, name("RequestType"), QStringLiteral("0"))));
  URL = ReadString(HKLM, key, name("URL"));
  if (URL.isEmpty()) URL = QStringLiteral("/");
  simpleTextFormat_ = ReadString(HKLM, key, name("SimpleTextFormat"), DefaultSimpleTextFormat());
  ServerName = ReadString(HKLM, key, name("ServerName"), QStringLiteral("127.0.0.1"));
  ServerPort = ReadLongInRange(HKLM, key, name("ServerPort"), 80, 0, 65535);
  UseAuthentication = ReadLong(HKLM, key, name("HTTPAuthenticate"), 0) == 1;
  UserName = ReadString(HKLM, key, name("HTTPUsername"));
  Password = GeneralTools::ScrambleText(ReadString(HKLM, key, name("HTTPPassword")), true);
  // Has to happen before ReadSettings saves the result, since the present layout is read back
  // without any tag upgrade.
  simpleTextFormat_ = UpgradeLegacyTags(simpleTextFormat_);
  // The previous version had none of these: they keep a new output's values.
  ServerType = 0;
  AppendCharsFormat.clear();
  SendEmptyStrings = false;
  // Set explicitly so that the save records false; ReadSettings would take a missing value as
  // true.
  OnlySendNewStrings = false;
  SendDataAsURLForPost = false;
  return true;
}

// The defaults given to the write calls, such as 80 for the port, belong with the fallbacks in
// ReadSettings and must be kept in step with them. Booleans are written as 0 or 1.
void cHTTPOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  using namespace RegistryTools;
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  WriteLong(HKLM, key, QStringLiteral("RequestType"), HTTPRequestType, 0);
  WriteString(HKLM, key, QStringLiteral("URL"), URL, QStringLiteral("/"));
  WriteString(HKLM, key, QStringLiteral("SimpleTextFormat"), simpleTextFormat_, DefaultSimpleTextFormat());
  WriteString(HKLM, key, QStringLiteral("AppendCharsFormat"), AppendCharsFormat);
  WriteString(HKLM, key, QStringLiteral("HTTPUsername"), UserName);
  WriteString(HKLM, key, QStringLiteral("HTTPPassword"), GeneralTools::ScrambleText(Password, true));
  WriteLong(HKLM, key, QStringLiteral("UseAuthentication"), UseAuthentication ? 1 : 0, 0);
  WriteLong(HKLM, key, QStringLiteral("ServerType"), ServerType, 0);
  WriteString(HKLM, key, QStringLiteral("ServerName"), ServerName, QStringLiteral("127.0.0.1"));
  WriteLong(HKLM, key, QStringLiteral("ServerPort"), ServerPort, 80);
  WriteLong(HKLM, key, QStringLiteral("SendEmptyStrings"), SendEmptyStrings ? 1 : 0, 0);
  WriteLong(HKLM, key, QStringLiteral("OnlySendNewStrings"), OnlySendNewStrings ? 1 : 0, 1);
  WriteLong(HKLM, key, QStringLiteral("SendDataAsURLForPost"), SendDataAsURLForPost ? 1 : 0, 0);
}

}  // namespace kestrune
