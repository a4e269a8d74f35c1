/*
 * Builds the four link controls with the holder as their parent, then passes program-wide settings
 * to two of them.
 */
#include "outputs/shared/frmControlHolder.h"

#include "common/GeneralTools.h"
#include "controllink/uNetControlClient.h"
#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"
#include "outputs/ipserial/uComm3.h"
#include "platform/ProgramIdentity.h"

namespace kestrune {

frmControlHolder::frmControlHolder(QObject* parent)
    : QObject(parent),
      muxgate_(new kestrune::Muxgate(this)),
      krCommControl_(new uComm3(this)),
      dabClient_(new kestrune::DABClient(this)),
      netControlBounceClient_(new uNetControlClient(this)) {
  // Read once, here: a later change of the debug mode does not reach this control through the
  // holder.
  krCommControl_->setDebugMode(GeneralTools::DebugMode());
  netControlBounceClient_->setApplicationObject(ProgramIdentity::current());
}

// No deletes needed: ~QObject deletes the children after this body.
frmControlHolder::~frmControlHolder() = default;

}  // namespace kestrune
