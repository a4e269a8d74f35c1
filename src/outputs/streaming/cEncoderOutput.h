#pragma once
// The streaming-server output (type 2): keeps the now-playing text of a SHOUTcast v1 or Icecast 2
// server up to date. Each update renders the template, cuts it at "####" and sends each piece as
// the song text of one metadata request to the server's administration interface:
//   SHOUTcast v1  http://server:port/admin.cgi?pass=<password>&mode=updinfo&song=<song>
//   Icecast 2     http://server:port/admin/metadata?mount=<mount>&mode=updinfo&song=<song>
//                 &charset=<the code page's character set>
//                 with Basic authorisation for the user "source"
// Every value is percent-encoded from its code-page bytes, so that "&" or "#" in a password
// stays part of it. Icecast is told the character set, since it takes a song without one as
// Latin-1. The service also sends "SAE" + CR LF through SendHTTPRequest when the current item
// nears its end.
//
// The password never shows: trace lines and status texts that quote the URL carry a mask.
#include <QString>

#include "outputs/shared/WebRequestOutput.h"
#include "service/OutputRoles.h"
#include "service/iKIVOutput.h"

namespace kestrune {

namespace encodertype {
constexpr qint32 SHOUTcast = 2;
constexpr qint32 Icecast2 = 3;
}  // namespace encodertype

class cEncoderOutput : public iKIVOutput, public iKIVEncoderOutput, public iKIVEncoderKind {
 public:
  cEncoderOutput();
  ~cEncoderOutput() override;

  static QString DefaultSimpleTextFormat();

  // ---- Settings -------------------------------------------------------------------------------
  qint32 EncoderType = encodertype::SHOUTcast;  // 2 SHOUTcast v1, 3 Icecast 2; nothing else is valid
  QString CastServerName = QStringLiteral("127.0.0.1");
  QString CastMountPoint = QStringLiteral("/mystream");  // Icecast only, with its leading "/"
  qint32 CastServerPort = 8000;
  QString CastServerPassword;  // SHOUTcast administration password, or the Icecast source password
  bool SendEmptyStrings = true;
  bool OnlySendNewStrings = false;

  // ---- iKIVOutput -----------------------------------------------------------------------------
  QString SimpleTextFormat() const override { return simpleTextFormat_; }
  void setSimpleTextFormat(const QString& value) override { simpleTextFormat_ = value; }
  bool StartOutput(iKIVOutputCallback* Callback) override;
  bool StopOutput() override;
  bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool FinishOutput(cKIVService*, qint32) override { return false; }
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  // True when the previous version's settings were imported (and stored at once).
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  // Reading the status of an output with an invalid server kind makes it 5 "Invalid Encoder Type".
  qint32 Status() const override;
  qint32 outputType() const override;
  QString GetShortTypeDescription() const override;
  QString GetStatusString(qint32& StatusColor) const override;
  QString GetInformationString() const override;
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  // ---- iKIVEncoderOutput / iKIVEncoderKind ----------------------------------------------------
  // One metadata request with `scriptCommand` as the song, as it stands: no rendering, cutting or
  // unchanged-text test, and the last sent text is left alone.
  bool SendHTTPRequest(const QString& scriptCommand) override;
  void setEncoderType(qint32 encoderType) override { EncoderType = encoderType; }
  // The default template for a valid server kind.
  void ResetSimpleText() override;

  // The request URL for `song`; with `masked` the password is replaced by the mask and a user and
  // password before the server's name are left out.
  QString RequestURL(const QString& song, bool masked = false) const;
  // What no trace or status text shows: every secret that the settings carry, in each form it is
  // sent in (secrets::knownSecrets).
  QStringList knownSecrets() const;
  QString LastSentText() const { return web_.lastSentText; }
  QString StatusText() const { return web_.statusText; }

 private:
  bool validType() const;

  QString simpleTextFormat_;
  mutable WebRequestOutput web_;
};

}  // namespace kestrune
