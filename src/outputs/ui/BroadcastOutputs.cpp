/*
 * Enters the DAB, serial, relay and custom outputs in two tables keyed by output type: the factory
 * gets a function that makes a new object on each call, the dialog table a function that edits an
 * existing one. Both entries of a kind must use the same type constant, or an output would be
 * created under one type and its dialog looked up under another.
 */
#include "outputs/ui/BroadcastOutputs.h"

#include <memory>

#include "outputs/custom/cCustomOutput.h"
#include "outputs/dab/cDABOutput.h"
#include "outputs/dab/ui/frmDABOutputProperties.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/ipserial/ui/frmIPSerialOutputProperties.h"
#include "outputs/relay/cKIVRelayOutput.h"
#include "outputs/relay/ui/frmKIVRelayOutputProperties.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

namespace kestrune {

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
