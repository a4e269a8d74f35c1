#pragma once
// The HTTP output (type 14): tells a web server what the service plays. Each update renders the
// template with URL-encoded values, adds the append characters, cuts the text at "####" and sends
// each piece as an asynchronous GET or POST request, over HTTP or HTTPS, on the URL or as a
// form-encoded body, optionally with Basic authorisation. The answer sets the status, which the
// output reports through its callback.
//
// A custom output wraps one of these as its base output: it gives it a display name and an icon
// for the dialog and its own kind word for the registry key, and otherwise uses every setting and
// rule of this class.
#include <QString>

#include "outputs/shared/WebRequestOutput.h"
#include "service/iKIVOutput.h"

namespace kestrune {

class cHTTPOutput : public iKIVOutput {
 public:
  cHTTPOutput();
  ~cHTTPOutput() override;

  static QString DefaultSimpleTextFormat();

  // ---- Settings -------------------------------------------------------------------------------
  QString CaptionOverride;                           // a custom output's display name (the dialog's caption)
  QString IconOverride;                              // a custom output's icon file (the dialog's picture)
  QString RegBaseType = QStringLiteral("HTTP");      // kind word of the registry key ("Custom" for a custom output)
  QString ServerName = QStringLiteral("127.0.0.1");  // host name or address only
  int ServerPort = 80;                               // 0 to 65535
  qint32 ServerType = 0;                             // 0 HTTP, 1 HTTPS
  qint32 HTTPRequestType = 0;                        // 0 GET, 1 POST  (stored as "RequestType")
  bool UseAuthentication = false;
  QString UserName;  // stored as "HTTPUsername"
  QString Password;  // stored scrambled as "HTTPPassword"
  bool SendEmptyStrings = false;
  bool OnlySendNewStrings = false;
  bool SendDataAsURLForPost = false;  // a POST carries the text on the URL, not in the body
  QString URL = QStringLiteral("/");  // the request path
  QString AppendCharsFormat;          // appended to the rendered text, "{hh}" escapes decoded

  // ---- iKIVOutput -----------------------------------------------------------------------------
  QString SimpleTextFormat() const override { return simpleTextFormat_; }
  void setSimpleTextFormat(const QString& value) override { simpleTextFormat_ = value; }
  bool StartOutput(iKIVOutputCallback* Callback) override;
  bool StopOutput() override;
  bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool FinishOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  qint32 Status() const override { return web_.status; }
  qint32 outputType() const override;
  QString GetShortTypeDescription() const override { return QStringLiteral("HTTP"); }
  QString GetStatusString(qint32& StatusColor) const override;
  QString GetInformationString() const override;
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  // Sends one request that carries `text`; true when it was opened and sent without an error.
  bool SendHTTPRequest(const QString& text);
  // The URL of a request carrying `text`; `shown`: as traces and status texts quote it, without
  // the credentials a server name may hold.
  QString RequestURL(const QString& text, bool shown = false) const;
  // What no trace or status text shows: every secret that the settings carry, in each form it is
  // sent in (secrets::knownSecrets).
  QStringList knownSecrets() const;
  // The output's registry key below the current tree.
  QString RegistryKey(int ServiceNumber, int OutputNumber) const;

  // The text of the last request tried since the start, and the status text (tests, custom outputs).
  QString LastSentText() const { return web_.lastSentText; }
  QString StatusText() const { return web_.statusText; }

 private:
  bool ReadLegacySettings(int ServiceNumber, int OutputNumber);

  QString simpleTextFormat_;
  WebRequestOutput web_;
};

}  // namespace kestrune
