#include "console/ServiceOutputs.h"

#include "service/OutputKinds.h"

namespace kestrune {

iKIVOutputPtr serviceOutput(const cKIVService& s, int type, int n) {
  switch (type) {
    case outputtype::DAB:
      return s.DABOutput(n);
    case outputtype::Encoder:
      return s.EncoderOutput(n);
    case outputtype::Custom:
      return s.CustomOutput(n);
    case outputtype::Serial:
      return s.SerialOutput(n);
    case outputtype::KIVRelay:
      return s.KIVRelayOutput(n);
    case outputtype::HTTP:
      return s.HTTPOutput(n);
    case outputtype::FileFTP:
      return s.FileFTPOutput(n);
    case outputtype::Twitter:
      return s.TwitterOutput(n);
    case outputtype::Facebook:
      return s.FacebookOutput(n);
    default:
      return nullptr;
  }
}

}  // namespace kestrune
