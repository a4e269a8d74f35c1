#include "service/ServiceOutputs.h"

#include "service/OutputKinds.h"

namespace kestrune {

namespace {

struct KindOperations {
  int type;
  iKIVOutputPtr (cKIVService::*get)(int) const;
  int (cKIVService::*add)(iKIVOutputPtr);
  void (cKIVService::*replace)(int, iKIVOutputPtr);
  void (cKIVService::*remove)(int);
};

constexpr KindOperations kKinds[] = {
    {outputtype::DAB, &cKIVService::DABOutput, &cKIVService::AddDABOutput, &cKIVService::setDABOutput,
     &cKIVService::RemoveDABOutput},
    {outputtype::Encoder, &cKIVService::EncoderOutput, &cKIVService::AddEncoderOutput,
     &cKIVService::setEncoderOutput, &cKIVService::RemoveEncoderOutput},
    {outputtype::Custom, &cKIVService::CustomOutput, &cKIVService::AddCustomOutput, &cKIVService::setCustomOutput,
     &cKIVService::RemoveCustomOutput},
    {outputtype::Serial, &cKIVService::SerialOutput, &cKIVService::AddSerialOutput, &cKIVService::setSerialOutput,
     &cKIVService::RemoveSerialOutput},
    {outputtype::KIVRelay, &cKIVService::KIVRelayOutput, &cKIVService::AddKIVRelayOutput,
     &cKIVService::setKIVRelayOutput, &cKIVService::RemoveKIVRelayOutput},
    {outputtype::HTTP, &cKIVService::HTTPOutput, &cKIVService::AddHTTPOutput, &cKIVService::setHTTPOutput,
     &cKIVService::RemoveHTTPOutput},
    {outputtype::FileFTP, &cKIVService::FileFTPOutput, &cKIVService::AddFileFTPOutput,
     &cKIVService::setFileFTPOutput, &cKIVService::RemoveWebOutput},
    {outputtype::Twitter, &cKIVService::TwitterOutput, &cKIVService::AddTwitterOutput,
     &cKIVService::setTwitterOutput, &cKIVService::RemoveTwitterOutput},
    {outputtype::Facebook, &cKIVService::FacebookOutput, &cKIVService::AddFacebookOutput,
     &cKIVService::setFacebookOutput, &cKIVService::RemoveFacebookOutput},
};

const KindOperations* kindOf(int type) {
  for (const KindOperations& k : kKinds) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

}  // namespace

iKIVOutputPtr serviceOutput(const cKIVService& service, int outputType, int outputNumber) {
  const KindOperations* k = kindOf(outputType);
  return k ? (service.*k->get)(outputNumber) : nullptr;
}

int addServiceOutput(cKIVService& service, int outputType, iKIVOutputPtr output) {
  const KindOperations* k = kindOf(outputType);
  if (!k || !output) return 0;
  return (service.*k->add)(std::move(output));
}

bool replaceServiceOutput(cKIVService& service, int outputType, int outputNumber, iKIVOutputPtr output) {
  const KindOperations* k = kindOf(outputType);
  if (!k || !output) return false;
  (service.*k->replace)(outputNumber, std::move(output));
  return true;
}

bool removeServiceOutput(cKIVService& service, int outputType, int outputNumber) {
  const KindOperations* k = kindOf(outputType);
  if (!k) return false;
  (service.*k->remove)(outputNumber);
  return true;
}

int serviceOutputNumber(const cKIVService& service, int outputType, const iKIVOutput* output) {
  if (!output) return 0;
  for (int n = 1; n <= service.OutputCount(outputType); ++n) {
    if (serviceOutput(service, outputType, n).get() == output) return n;
  }
  return 0;
}

}  // namespace kestrune
