// The nine output lists of cKIVService, the per-type update intervals and the look-up of an
// output's type and number.
#include "platform/Clock.h"
#include "service/OutputRoles.h"
#include "service/ServiceInternals.h"
#include "service/cKIVService.h"

namespace kestrune {

std::vector<iKIVOutputPtr>* cKIVService::listOf(int type) { return isOutputKind(type) ? &lists_[type] : nullptr; }

const std::vector<iKIVOutputPtr>* cKIVService::listOf(int type) const {
  return isOutputKind(type) ? &lists_[type] : nullptr;
}

// The type is not checked here and must be a valid kind. Returns the new output's number, which
// counts from 1: the third output added gets 3.
int cKIVService::addOutput(int type, iKIVOutputPtr output) {
  std::vector<iKIVOutputPtr>& list = lists_[type];
  list.push_back(std::move(output));
  return static_cast<int>(list.size());
}

void cKIVService::removeOutput(int type, int number) {
  std::vector<iKIVOutputPtr>& list = lists_[type];
  if (number < 1 || number > static_cast<int>(list.size())) return;
  // Held here while it stops: its StopOutput may run the message loop, and whatever runs then
  // (another removal, a clear) must not release it under its own feet.
  iKIVOutputPtr output = list[number - 1];
  callOutput("StopOutput", type, number, [&] { output->StopOutput(); });
  // The list may have changed while the output was stopping: take out this very object.
  if (number <= static_cast<int>(list.size()) && list[number - 1] == output) {
    list.erase(list.begin() + (number - 1));
    return;
  }
  // Reached when the list shifted during the stop: if output 1 was removed while output 3 was
  // stopping, output 3 now sits at number 2. Finding nothing means that a nested removal already
  // took it out.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == output) {
      list.erase(it);
      break;
    }
  }
}

iKIVOutputPtr cKIVService::outputAt(int type, int number) const {
  const std::vector<iKIVOutputPtr>* list = listOf(type);
  if (!list || number < 1 || number > static_cast<int>(list->size())) return nullptr;
  return (*list)[number - 1];
}

// The number is judged after the removal. With A, B, C, replacing 2 leaves A, C and inserts before
// C; replacing 3 leaves two entries, so the new output is appended and is number 3 again. A number
// outside the list also appends.
void cKIVService::replaceOutput(int type, int number, iKIVOutputPtr output) {
  removeOutput(type, number);
  std::vector<iKIVOutputPtr>& list = lists_[type];
  if (number >= 1 && number <= static_cast<int>(list.size()))
    list.insert(list.begin() + (number - 1), std::move(output));
  else
    list.push_back(std::move(output));
}

void cKIVService::setDABOutput(int DABOutputNumber, iKIVOutputPtr o) {
  if (iKIVOutputPtr old = outputAt(outputtype::DAB, DABOutputNumber)) {
    // Stays 0 if Status throws, because callOutput catches it; the stop below is then skipped.
    qint32 status = 0;
    callOutput("Status", outputtype::DAB, DABOutputNumber, [&] { status = old->Status(); });
    if (status != 0) callOutput("StopOutput", outputtype::DAB, DABOutputNumber, [&] { old->StopOutput(); });
  }
  replaceOutput(outputtype::DAB, DABOutputNumber, std::move(o));
}

// In seconds; 0, also the answer for an unknown type, keeps a type out of periodic updates.
qint32 cKIVService::OutputUpdateInterval(qint32 outputType) const {
  return (outputType >= 1 && outputType <= kNumberOutputTypes) ? updateIntervals_[outputType] : 0;
}

void cKIVService::setOutputUpdateInterval(qint32 outputType, qint32 vNewValue) {
  if (outputType >= 1 && outputType <= kNumberOutputTypes) updateIntervals_[outputType] = vNewValue;
}

qint32 cKIVService::OutputCount(qint32 outputType) const {
  const std::vector<iKIVOutputPtr>* list = listOf(outputType);
  return list ? static_cast<qint32>(list->size()) : 0;
}

qint32 cKIVService::TotalNumberOutputs() const {
  qint32 total = 0;
  for (int t = 1; t <= kNumberOutputTypes; ++t) total += OutputCount(t);
  return total;
}

// Returns an invalid time for a type not updated yet. Otherwise the age is taken off the current
// time: a last update at 5000 ms with the monotonic clock at 65000 gives now minus 60 seconds.
QDateTime cKIVService::OutputTypeLastUpdate(qint32 outputType) const {
  if (outputType < 1 || outputType > kNumberOutputTypes || !everUpdated_[outputType]) return {};
  // Kept on the monotonic scale (the periodic rule measures elapsed time); shown as a time of day.
  return Clock::now().addMSecs(lastUpdateMs_[outputType] - Clock::monotonicMs());
}

// The two results are written only when true is returned; the index counts from 1.
bool cKIVService::GetOutputIndex(const iKIVOutput* KIVOutput, qint32& RetOutputType, int& RetOutputIndex) const {
  if (!KIVOutput) return false;
  qint32 type = 0;
  try {
    type = KIVOutput->outputType();
  } catch (...) {
    return false;
  }
  // A miss in the type's own list does not end the search, since the object may be held inside a
  // custom output instead. Other types are looked for only there.
  if (type == outputtype::DAB || type == outputtype::Encoder || type == outputtype::HTTP) {
    const std::vector<iKIVOutputPtr>& list = lists_[type];
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].get() == KIVOutput) {
        RetOutputType = type;
        RetOutputIndex = static_cast<int>(i) + 1;
        return true;
      }
    }
  }
  const std::vector<iKIVOutputPtr>& custom = lists_[outputtype::Custom];
  for (size_t i = 0; i < custom.size(); ++i) {
    const auto* wrapper = dynamic_cast<const iKIVCustomOutput*>(custom[i].get());
    if (!wrapper) continue;
    iKIVOutputPtr base;
    // A wrapper that throws is passed over, so it cannot hide a match further down the list.
    try {
      base = wrapper->BaseOutput();
    } catch (...) {
      continue;
    }
    if (base && base.get() == KIVOutput) {
      RetOutputType = outputtype::Custom;
      RetOutputIndex = static_cast<int>(i) + 1;
      return true;
    }
  }
  return false;
}

}  // namespace kestrune
