#pragma once
// Members of particular output classes that the service itself calls, beside the common contract.
// The classes live in libraries built on top of the service, so the service reaches these members
// through small interfaces that those classes also implement:
//  - the streaming-server output (type 2) gets the item-near-end text through SendHTTPRequest;
//  - the IP/serial output (type 5) gets the item-near-end text through SendString and the travel
//    flag through TravelActivateFlag / TravelClearFlag;
//  - the custom output (type 3) names the output it wraps, so that a report from the base output
//    is found on the custom output's row.
// The service window, which is built before some of these classes exist, reaches a few more
// members the same way:
//  - the relay output (type 9) gets every controller line before the window parses it;
//  - the streaming-server output is given its server kind when it is added;
//  - the custom output loads its definition and asks its questions when it is added.
// An element of a list that does not implement the interface it is asked for is passed over.
#include <QString>

#include "service/iKIVOutput.h"

namespace kestrune {

class cKIVService;

class iKIVEncoderOutput {
 public:
  virtual ~iKIVEncoderOutput() = default;
  // Sends one metadata update whose song text is `scriptCommand`; true when the request went out.
  virtual bool SendHTTPRequest(const QString& scriptCommand) = 0;
};

// The streaming-server output's server kind, which the add flow sets on a new output before its
// dialog opens.
class iKIVEncoderKind {
 public:
  virtual ~iKIVEncoderKind() = default;
  // 2 SHOUTcast v1, 3 Icecast 2.
  virtual void setEncoderType(qint32 encoderType) = 0;
  // Gives the output the default template of its server kind.
  virtual void ResetSimpleText() = 0;
};

class iKIVSerialOutput {
 public:
  virtual ~iKIVSerialOutput() = default;
  // Sends the text unchanged to the device; true when it was sent.
  virtual bool SendString(cKIVService* ParentService, const QString& strString) = 0;
  virtual void TravelActivateFlag(cKIVService* ParentService) = 0;
  virtual void TravelClearFlag(cKIVService* ParentService) = 0;
};

class iKIVCustomOutput {
 public:
  virtual ~iKIVCustomOutput() = default;
  // The IP/serial or HTTP output that the custom output wraps (none before its definition is read).
  virtual iKIVOutputPtr BaseOutput() const = 0;
  // Reads the definition file of that name (only its file-name part, in the program folder's
  // "Outputs" folder) and creates the base output; with `SetToDefaults` the definition's presets
  // go into the base output's settings. False when the definition cannot be used.
  virtual bool LoadFromIni(const QString& IniFileName, bool SetToDefaults) = 0;
  // Asks the definition's open questions; true when the answers make the output complete.
  virtual bool AskForVariables() = 0;
  // The definition's base type: 5 IP/serial, 14 HTTP (0 before a definition was read).
  virtual qint32 ActualOutputType() const = 0;
  // The display name of the definition and the full path of its icon file (valid after
  // LoadFromIni returned true).
  virtual QString OutputName() const = 0;
  virtual QString IconFilePath() const = 0;
};

class iKIVRelayOutput {
 public:
  virtual ~iKIVRelayOutput() = default;
  // Passes one controller line, unchanged, to the other copy of the program; never fails.
  // `path`: the way the line came, with this relay's own hop (controllink/RelayPath.h); it goes
  // before the line on a line of its own ("" sends the line alone).
  virtual void SendMessageToNetwork(const QString& line, const QString& path = QString()) = 0;
  // A line this relay passed on came back to its own service: the relays form a ring.
  virtual void ReportLoop() = 0;
  // The other copy has made this relay its controller.
  virtual bool HoldsControl() const = 0;
  // The other copy's computer name and the relay's port number n (it listens on 6900 + n), for
  // the window's trace lines.
  virtual QString RelayAddress() const = 0;
  virtual qint16 RelayPort() const = 0;
};

}  // namespace kestrune
