#include "outputs/broadcast/frmControlHolder.h"

#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"

namespace kestrune {

frmControlHolder::frmControlHolder(QObject* parent)
    : QObject(parent), muxgate_(new kestrune::Muxgate(this)), dabClient_(new kestrune::DABClient(this)) {}

frmControlHolder::~frmControlHolder() = default;

}  // namespace kestrune
