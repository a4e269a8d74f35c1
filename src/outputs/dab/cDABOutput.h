#pragma once
// The DAB output (type 1): sends a service's now-playing text as the DLS text of a DAB service
// over the DAB link. On every update it renders its template, chooses one text among that text
// and its alternate strings, cuts it to the configured length, appends the configured characters,
// writes it to a daily log and hands it to its link client, which sends it to the DAB text server.
//
// Each output also owns a server control through which it can run a small listening service of
// its own: another DAB link client (the DAB output of another copy of the program, say) may log on
// and set a text; the output keeps the last text so received and sends it through its own client
// the moment the playout system's controller logs off.
//
// Both controls live on the output's own control holder. The output's status is read from the
// client's state each time, except that a logon the server refused shows as "Error" until a
// logon succeeds. While the output runs, a lost or refused link is taken up again at every tick of
// the text refresh period (the client's MsgPollInterval), so the text goes back on air when a
// server that was down returns, or a refused logon is put right there, without waiting for the
// next item; an update (or a text passed on from the listening service) while the output was not
// logged on still chooses its text, and that text (what is on air now) is the one sent at the
// next logon.
#include <QString>
#include <memory>
#include <optional>

#include "dablink/DabTypes.h"
#include "service/iKIVOutput.h"
#include "service/iKIVOutputCallback.h"

class QObject;
class QTimer;

namespace kestrune {

class DABClient;
class Muxgate;
class frmControlHolder;

class cDABOutput : public iKIVOutput {
 public:
  // The template of a new output.
  static const QString kDefaultTemplate;

  cDABOutput();
  ~cDABOutput() override;
  cDABOutput(const cDABOutput&) = delete;
  cDABOutput& operator=(const cDABOutput&) = delete;

  // ---- Settings (named like the registry values that store them) ----
  QString ServerName;                     // host name or address of the DAB text server
  quint16 ServerPort = 4000;              // its TCP port
  QString ServiceName;                    // the service the output logs on to
  QString ServicePassword;                // and its password
  quint16 ListenServerPort = 4000;        // the port of the output's own listening service
  QString ListenServiceName;              // its one service; empty: no listening service
  QString ListenServicePassword;          // the password a client gives to log on to it
  qint16 PollSeconds = 20;                // shown and kept; the link's own timing does not depend on it
  QString AppendCharsFormat;              // appended to every text, "{hh}" escapes ("{0D}{0A}" is CR LF)
  QString AlternateStrings;               // "|"-separated alternates and "FILE:" schedule files
  bool AlternateStringsWhenEmpty = true;  // alternates only when the main text is empty
  qint16 MaxNumberChars = 128;            // the longest text sent, appended characters included; <= 0 no limit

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
  qint32 outputType() const override;
  QString GetShortTypeDescription() const override;
  QString GetStatusString(qint32& StatusColor) const override;
  QString GetInformationString() const override;
  void ControllerConnected(cKIVService* ParentService) override;
  void ControllerDisconnected(cKIVService* ParentService) override;

  // ---- Own operations ----
  bool ConnectToMuxgate();
  void LoginToMuxgate();
  // Cuts, appends, logs and hands the text to the client. While the output is not logged on
  // nothing is sent or logged: the text is kept as the text on air, which the next logon sends.
  void SendDLSText(cKIVService* ParentService, const QString& Text);
  bool ReadLegacySettings(int ServiceNumber, int OutputNumber);

  // The text a client last set through the listening service (empty at first).
  QString ReceivedText() const { return receivedText_; }

  // The controls, for the output's own dialog and for tests.
  kestrune::DABClient* Client() const;
  kestrune::Muxgate* ListeningServer() const;

  // Tests: the limit of each of the waits of PrepareOutput (3000 ms unless set), and a port that
  // the listening service takes instead of ListenServerPort (0: any free one, read back from the
  // server's boundPort()).
  void setPhaseWaitMs(int ms) { phaseWaitMs_ = ms; }
  void overrideListenPort(quint16 port) { listenPortOverride_ = port; }

  // The stored form of ListenServicePassword, and the password from either that form or the
  // clear text an older version stored.
  static QString StoredListenPassword(const QString& password);
  static QString ListenPasswordFromStored(const QString& stored);

 private:
  enum class Waited { Done, TimedOut, Gone };
  Waited waitForState(bool (*condition)(DABStatus), int limitMs);
  void clientEvent(bool connected);
  void loginFailed();
  void refreshTick();
  void startListening();
  void stopListening();
  void reportStatus();
  void sendText(const QString& loggingPath, const QString& Text);

  // The text on air now: the last one chosen, with the logging path of its service, and whether
  // it went out while logged on (one chosen while the link was down goes at the next logon).
  struct OnAir {
    QString text;
    QString loggingPath;
    bool sent = false;
  };

  QString simpleTextFormat_ = kDefaultTemplate;
  QString receivedText_;
  OutputCallbackRef callback_;
  std::unique_ptr<frmControlHolder> holder_;
  std::unique_ptr<QObject> receiver_;  // the context of the control connections; goes first
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int eventDepth_ = 0;  // inside a handler of one of the controls' events
  int phaseWaitMs_ = 3000;
  bool logonRefused_ = false;  // the server refused the last logon; cleared by a successful one
  bool preparing_ = false;     // PrepareOutput is under way
  OnAir onAir_;
  QTimer* refresh_ = nullptr;  // reconnects a lost link at the pace of the text refresh
  std::optional<quint16> listenPortOverride_;
};

}  // namespace kestrune
