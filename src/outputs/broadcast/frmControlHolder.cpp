/*
 * Creates the communication controls as children of one QObject, so that Qt deletes them with it;
 * the debug mode is passed on once, at construction.
 */
#include "outputs/broadcast/frmControlHolder.h"

#include "common/GeneralTools.h"
#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"
#include "outputs/broadcast/uComm3.h"

namespace kestrune {

frmControlHolder::frmControlHolder(QObject* parent)
    : QObject(parent),
      muxgate_(new kestrune::Muxgate(this)),
      dabClient_(new kestrune::DABClient(this)),
      krCommControl_(new uComm3(this)) {
  krCommControl_->setDebugMode(GeneralTools::DebugMode());
}

frmControlHolder::~frmControlHolder() = default;

}  // namespace kestrune
