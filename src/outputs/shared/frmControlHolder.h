#pragma once
// The holder of one output's link controls. Each DAB, IP/serial and relay output creates its own
// holder when it is created and destroys it when it is released, so no two outputs ever share a
// connection, a port or a timer. The holder carries every control, whichever output created it;
// an output binds only the ones it uses and the others stay idle (a closed client, a server that
// does not listen).
//
// The controls are children of the holder: destroying the holder destroys them. An output closes
// what its controls hold open before it lets the holder go.
#include <QObject>

namespace kestrune {

class DABClient;
class Muxgate;
class uComm3;
class uNetControlClient;

class frmControlHolder : public QObject {
  Q_OBJECT

 public:
  // Creates the controls with their own defaults (loading the holder).
  explicit frmControlHolder(QObject* parent = nullptr);
  ~frmControlHolder() override;

  // The DAB output's listening service.
  kestrune::Muxgate* Muxgate() const { return muxgate_; }
  // The DAB output's link client.
  kestrune::DABClient* DABClient() const { return dabClient_; }
  // The IP/serial output's device link; it traces when the program's debug mode is on.
  uComm3* krCommControl() const { return krCommControl_; }
  // The relay output's network client, its application object set to the program's.
  uNetControlClient* netControlBounceClient() const { return netControlBounceClient_; }

 private:
  // In the order the controls are created.
  kestrune::Muxgate* muxgate_;
  uComm3* krCommControl_;
  kestrune::DABClient* dabClient_;
  uNetControlClient* netControlBounceClient_;
};

}  // namespace kestrune
