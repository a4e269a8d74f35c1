#pragma once
// Members of particular output classes that the service itself calls, beside the common contract.
// The classes live in libraries built on top of the service, so the service reaches these members
// through small interfaces that those classes also implement:
//  - the streaming-server output (type 2) gets the item-near-end text through SendHTTPRequest;
//  - the IP/serial output (type 5) gets the item-near-end text through SendString and the travel
//    flag through TravelActivateFlag / TravelClearFlag;
//  - the custom output (type 3) names the output it wraps, so that a report from the base output
//    is found on the custom output's row.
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
};

}  // namespace kestrune
