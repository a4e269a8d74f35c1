/*
 * Makes the broadcast output kinds known to the program: each kind gets a factory for its output
 * object and, except for Custom, the function that opens its properties dialog. Factory and dialog
 * are tied together by the outputtype code alone, so both lines of a kind must name the same one.
 */
#include "outputs/broadcast/BroadcastOutputs.h"

#include <memory>

#include "outputs/broadcast/cCustomOutput.h"
#include "outputs/broadcast/cDABOutput.h"
#include "outputs/broadcast/cIPSerialOutput.h"
#include "outputs/broadcast/cKIVRelayOutput.h"
#include "outputs/broadcast/frmDABOutputProperties.h"
#include "outputs/broadcast/frmIPSerialOutputProperties.h"
#include "outputs/broadcast/frmKIVRelayOutputProperties.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

// Must run before one of these kinds is created or edited, since it is this call that enters them.
void registerBroadcastOutputs() {
  outputfactory::registerOutputClass(outputtype::DAB, [] { return std::make_shared<cDABOutput>(); });
  outputdialogs::registerOutputDialog(outputtype::DAB, &frmDABOutputProperties::EditOutput);
  outputfactory::registerOutputClass(outputtype::Serial, [] { return std::make_shared<cIPSerialOutput>(); });
  outputdialogs::registerOutputDialog(outputtype::Serial, &frmIPSerialOutputProperties::EditOutput);
  outputfactory::registerOutputClass(outputtype::KIVRelay, [] { return std::make_shared<cKIVRelayOutput>(); });
  outputdialogs::registerOutputDialog(outputtype::KIVRelay, &frmKIVRelayOutputProperties::EditOutput);
  // A custom output has no dialog of its own: the window opens its base output's.
  outputfactory::registerOutputClass(outputtype::Custom, [] { return std::make_shared<cCustomOutput>(); });
}

}  // namespace kestrune
