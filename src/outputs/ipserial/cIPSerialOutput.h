#pragma once
// The IP/serial output (type 5): sends a service's now-playing text as one string to a device on
// a COM port or over TCP (the comm link uComm3), plus the travel texts when the service raises or
// clears its travel flag and the item-near-end text the service hands to SendString.
//
// Each update: PrepareOutput opens a closed link and waits up to 5 s for it to connect;
// UpdateOutput renders the template (CR and LF kept), chooses among it and the alternate strings,
// cuts it to MaxNumberChars with the appended characters counted, logs it and sends it;
// FinishOutput closes the link again when CloseAfterSend is set. Every update sends, changed text
// or not. Status: "OK" while the link is open and connected, "Connecting" while open and not (yet,
// or again: a COM port whose adapter was pulled out) connected, otherwise what the last start,
// preparation or stop found ("Off", "OK", "Error").
//
// A link that was lost (a TCP device power-cycled or gone without a word, a COM port's USB adapter
// pulled out) comes back on its own. When the last update's text was lost with it (its send
// failed, or the link broke before the device had it), the output sends it again once the link is
// back, so the device shows what is on air now rather than waiting for the next item; a device
// that had the text and then closed the connection in order (one that hangs up after each text,
// or drops idle connections) does not get it again. A reset before the device answered counts as
// a loss (a close with bytes unread resets), except for a device seen to reset after each text it
// reads: the text sent again after a reset met a reset again.
//
// The daily log has a line for each text once it went out; a send that failed writes none, and
// the text on air sent again is not logged again.
//
// On the system's close (SIGTERM, SIGINT) the waits for a connection and for a send end at once,
// and no new one starts: an update still runs to its end, but no device holds the close.
//
// With UseSlowSend a text goes in pieces of 8 characters at least 0.51 s apart, the first at once
// and the others from a timer (PacedSender), so nothing waits for them: a newer text replaces what
// is left of the older one (the same text again lets it go on), a stop drops it, and with CloseAfterSend the link
// closes after the last piece. A text longer than 32767 characters is cut to that length.
//
// The daily send log lies below the service's LoggingPath, in "Serial-" + the address ("Serial-03"
// for COM3, "Serial-10.0.0.5_23" for 10.0.0.5:23), one file per day named "yyyy-mm-dd.log"; none
// is written while LoggingPath is empty.
//
// It is also the base output of a custom output of the IP/serial kind, which sets CaptionOverride,
// IconOverride and RegBaseType ("Custom").
#include <QObject>
#include <QString>
#include <memory>

#include "outputs/shared/PacedSender.h"
#include "service/OutputRoles.h"
#include "service/iKIVOutput.h"
#include "service/iKIVOutputCallback.h"

namespace kestrune {

class frmControlHolder;
class uComm3;

class cIPSerialOutput : public iKIVOutput, public iKIVSerialOutput {
 public:
  cIPSerialOutput();
  ~cIPSerialOutput() override;
  cIPSerialOutput(const cIPSerialOutput&) = delete;
  cIPSerialOutput& operator=(const cIPSerialOutput&) = delete;

  // ---- Settings ----
  QString CaptionOverride;                          // a custom output's display name; only the dialog shows it
  QString IconOverride;                             // a custom output's icon file; only the dialog shows it
  QString RegBaseType = QStringLiteral("Serial");   // kind key the values are stored under
  qint32 SerialMode = 0;                            // 0 COM port, 1 TCP (2 is kept but offered nowhere)
  QString SerialAddress = QStringLiteral("1");      // COM number, or host:port
  QString Settings = QStringLiteral("9600,n,8,1");  // serial line settings; "" for TCP
  qint32 HandShaking = 0;                           // 0 none, 1 XOn-XOff, 2 RTS-CTS, 3 both
  bool CloseAfterSend = false;                      // open the link only for each update
  QString AppendCharsFormat;                        // appended to every update's text, with {hh} escapes
  QString AlternateStrings;                         // "|"-separated alternates and schedule files
  bool AlternateStringsWhenEmpty = true;
  QString TravelActivateFormat = QStringLiteral("TA=1{0D}{0A}");
  QString TravelDeactivateFormat = QStringLiteral("TA=0{0D}{0A}");
  qint16 MaxNumberChars = 0;  // longest update text, appended characters included; 0 no limit
  bool UseSlowSend = false;   // pieces of 8 characters about half a second apart, sent from a timer

  static const QString kDefaultTemplate;

  // ---- iKIVOutput ----
  QString SimpleTextFormat() const override { return simpleTextFormat_; }
  void setSimpleTextFormat(const QString& value) override { simpleTextFormat_ = value; }
  bool StartOutput(iKIVOutputCallback* Callback) override;
  bool StopOutput() override;
  bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool FinishOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  qint32 Status() const override;
  qint32 outputType() const override { return 5; }
  QString GetShortTypeDescription() const override { return QStringLiteral("IP/Serial"); }
  QString GetStatusString(qint32& StatusColor) const override;
  QString GetInformationString() const override;
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  // ---- iKIVSerialOutput ----
  // Logs and sends the text as it is; true when the send raised no error.
  bool SendString(cKIVService* ParentService, const QString& strString) override;
  void TravelActivateFlag(cKIVService* ParentService) override;
  void TravelClearFlag(cKIVService* ParentService) override;

  // The registry key of the output's values (RegBaseType below the current tree).
  QString RegistryKey(int ServiceNumber, int OutputNumber) const;
  // The daily log's folder for a link address, below `loggingPath` (safe as one folder name;
  // "" when `loggingPath` is empty).
  static QString LogFolder(const QString& loggingPath, const QString& address);

  // The comm link (none only after release); tests read it.
  uComm3* CommControl() const { return commControl_; }

  // Tests: how long PrepareOutput waits for a connection and a normal send for its completion
  // (5000 ms each in the program).
  static void setWaitPeriods(int connectMs, int sendMs);

 private:
  bool ReadLegacySettings(int ServiceNumber, int OutputNumber);
  // `onAir`: the text is the last update's (what is on air), sent again when it is lost.
  bool sendText(const QString& loggingPath, const QString& strString, bool onAir);
  void linkUp();
  void sendLost(bool acknowledged);
  void sendTravelText(cKIVService* ParentService, const QString& format, const char* name);
  PacedSender::Piece sendPiece(const QString& piece);
  void slowSendEnded();

  QString simpleTextFormat_ = kDefaultTemplate;
  std::unique_ptr<frmControlHolder> holder_;  // this output's own controls
  uComm3* commControl_ = nullptr;             // the holder's device link
  std::unique_ptr<QObject> receiver_;         // the link's events reach this output through it
  qint32 storedStatus_ = 0;
  bool sendFinished_ = false;
  std::unique_ptr<PacedSender> paced_;  // the slow send's pieces still to go
  bool closeWhenSent_ = false;          // CloseAfterSend: close once the slow send has ended
  bool preparing_ = false;              // PrepareOutput is under way (its update sends next)
  // The last update's text (what is on air now) and its service's logging path, and whether it was
  // lost (its send failed, or the link broke before the device had it): sent again once the link
  // is back.
  QString onAir_;
  QString onAirLoggingPath_;
  bool onAirLost_ = false;
  bool onAirLogged_ = false;            // the daily log has it
  bool onAirLostToReset_ = false;       // lost after the device had acknowledged it (a reset)
  bool onAirResentAfterReset_ = false;  // sent once more after such a loss
  bool resetsAfterReading_ = false;     // the device resets the connection after each text it reads
  bool pacedOnAir_ = false;             // the slow send under way carries the text on air
  OutputCallbackRef callback_;
};

}  // namespace kestrune
