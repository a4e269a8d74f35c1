// The update engine of cKIVService: which output types are due, the three passes over a type's
// outputs with their progress signals, the item-near-end send, and the one-at-a-time rule for
// every piece of work that drives outputs. Once the system has asked the program to close, no
// work starts: the running update finishes (its waits on peers end at once) and nothing follows.
#include <algorithm>
#include <exception>

#include "platform/Clock.h"
#include "platform/EventWait.h"
#include "playout/PlayoutItem.h"
#include "service/OutputRoles.h"
#include "service/ServiceInternals.h"
#include "service/cKIVService.h"

namespace kestrune {

using serviceinternal::trace;
using serviceinternal::traceWanted;

namespace {
const QString kNearEndText = QStringLiteral("SAE\r\n");

const char* workName(int kind) {
  switch (kind) {
    case 0:
      return "UpdateOutputs";
    case 1:
      return "CurrentItemNearEnd";
    case 2:
      return "TravelActivateFlag";
    default:
      return "TravelClearFlag";
  }
}
}  // namespace

void cKIVService::UpdateOutputs(qint32 ForceUpdateMode) { request({Work::Update, ForceUpdateMode}); }

void cKIVService::CurrentItemNearEnd() { request({Work::NearEnd, updatemode::NewInformation}); }

void cKIVService::request(Request work) {
  if (systemCloseAsked()) {
    // The program is closing: no work starts.
    trace(10, QStringLiteral("Dropped KIVService.%1(%2) - the program is closing")
                  .arg(QString::fromLatin1(workName(static_cast<int>(work.kind))))
                  .arg(work.mode));
    return;
  }
  if (busy_) {
    // An output is waiting with the message loop running and something asked for more work:
    // remember it. Update requests become one, with the strongest mode; a travel send replaces an
    // older one, since only the latest state of the flag matters to the devices.
    auto same = [&](const Request& r) {
      if (work.kind == Work::TravelActivate || work.kind == Work::TravelClear)
        return r.kind == Work::TravelActivate || r.kind == Work::TravelClear;
      return r.kind == work.kind;
    };
    auto it = std::find_if(pending_.begin(), pending_.end(), same);
    if (it != pending_.end() && work.kind == Work::Update) {
      it->mode = std::max(it->mode, work.mode);
    } else if (it == pending_.end() || work.kind != Work::NearEnd) {
      if (it != pending_.end()) pending_.erase(it);
      pending_.push_back(work);
    }
    trace(10, QStringLiteral("Deferred KIVService.%1(%2) - the service is busy")
                  .arg(QString::fromLatin1(workName(static_cast<int>(work.kind))))
                  .arg(work.mode));
    return;
  }

  auto alive = alive_;
  busy_ = true;
  try {
    perform(work);
    // Work remembered meanwhile waits on peers: a program that is closing starts none of it.
    while (*alive && !pending_.empty() && !systemCloseAsked()) {
      const Request next = pending_.front();
      pending_.erase(pending_.begin());
      perform(next);
    }
  } catch (...) {
    // Only a listener can throw here (outputs are caught per call); never leave the service busy.
    if (*alive) {
      busy_ = false;
      Updating = false;
    }
    throw;
  }
  if (!*alive) return;
  busy_ = false;
  emit WorkFinished();
}

void cKIVService::perform(const Request& work) {
  switch (work.kind) {
    case Work::Update:
      doUpdateOutputs(work.mode);
      break;
    case Work::NearEnd:
      doCurrentItemNearEnd();
      break;
    case Work::TravelActivate:
      doTravelSend(true);
      break;
    case Work::TravelClear:
      doTravelSend(false);
      break;
  }
}

void cKIVService::doUpdateOutputs(qint32 mode) {
  if (mode != updatemode::Periodic) {
    trace(-1, QStringLiteral("Doing FULL Update"));
    int next = LastUpdateOnServerIndex + 1;
    if (next > NumberUpdatesOnServer) next = 1;
    LastUpdateOnServerIndex = static_cast<qint16>(next);
  }
  for (int t = 1; t <= kNumberOutputTypes; ++t) {
    if (OutputCount(t) <= 0) continue;
    if (mode == updatemode::Periodic) {
      const qint32 interval = updateIntervals_[t];
      if (interval <= 0) continue;
      // Due when strictly more than the interval has passed since the type's last update ended.
      if (everUpdated_[t] && Clock::monotonicMs() - lastUpdateMs_[t] <= qint64(interval) * 1000) continue;
    }
    // The program is closing: the type that was running has finished, no other starts.
    if (systemCloseAsked()) return;
    // A service closed (or destroyed) meanwhile: stop after the type that was running.
    if (UpdateOutputType(t, mode) != Outcome::Done) return;
  }
}

cKIVService::Outcome cKIVService::UpdateOutputType(qint32 outputType, qint32 mode) {
  auto alive = alive_;
  const quint64 generation = closeCount_;
  if (traceWanted(5)) {
    trace(5,
          QStringLiteral("Started KIVService.UpdateOutputType(%1): '").arg(outputType) + currentItem_->itemTitle +
              QStringLiteral("' by '") + currentItem_->artistNames(QStringLiteral(", ")) + QLatin1Char('\''),
          indent::In);
  }
  // Whatever a listener does meanwhile, even throw, the type's update ends as it began: one
  // UpdateFinished for the UpdateStarted, and the debug log outdented again. The listener's
  // exception then goes on to the caller.
  std::exception_ptr failure;
  Outcome outcome = Outcome::Closed;
  Updating = true;
  try {
    emit UpdateStarted();
    if (*alive && generation == closeCount_)
      outcome = runPasses(outputType, QStringLiteral("Update - "), mode, "UpdateOutput",
                          [&](iKIVOutput& output) { output.UpdateOutput(this, mode); });
  } catch (...) {
    failure = std::current_exception();
  }

  if (*alive) {
    lastUpdateMs_[outputType] = Clock::monotonicMs();
    everUpdated_[outputType] = true;
    Updating = false;
    try {
      emit UpdateFinished();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  trace(5, QStringLiteral("Finished KIVService.UpdateOutputType"), indent::Out);
  if (failure) std::rethrow_exception(failure);
  if (!*alive) return Outcome::Destroyed;
  return generation == closeCount_ ? outcome : Outcome::Closed;
}

template <class Middle>
cKIVService::Outcome cKIVService::runPasses(int type, const QString& tracePrefix, qint32 mode, const char* middleName,
                                            Middle middle) {
  auto alive = alive_;
  const quint64 generation = closeCount_;
  const QString word = outputTraceWord(type);
  const bool tracing = traceWanted(-1);
  auto interrupted = [&] {
    if (!*alive) return Outcome::Destroyed;
    return generation == closeCount_ ? Outcome::Done : Outcome::Closed;
  };
  auto line = [&](const char* step, int i) {
    if (tracing) trace(-1, tracePrefix + QLatin1String(step) + word + QLatin1Char(' ') + QString::number(i));
  };
#define KESTRUNE_STOP_IF_INTERRUPTED() \
  if (Outcome o = interrupted(); o != Outcome::Done) return o

  int count = OutputCount(type);
  for (int i = 1; i <= count; ++i) {
    line("Preparing ", i);
    emit OutputUpdateStarting(type, i);
    KESTRUNE_STOP_IF_INTERRUPTED();
    if (iKIVOutputPtr output = outputAt(type, i))
      callOutput("PrepareOutput", type, i, [&] { output->PrepareOutput(this, mode); });
    KESTRUNE_STOP_IF_INTERRUPTED();
  }

  count = OutputCount(type);
  for (int i = 1; i <= count; ++i) {
    line("Updating ", i);
    emit OutputUpdateUpdating(type, i);
    KESTRUNE_STOP_IF_INTERRUPTED();
    if (iKIVOutputPtr output = outputAt(type, i)) callOutput(middleName, type, i, [&] { middle(*output); });
    KESTRUNE_STOP_IF_INTERRUPTED();
    emit OutputUpdateUpdated(type, i);
    KESTRUNE_STOP_IF_INTERRUPTED();
  }

  count = OutputCount(type);
  for (int i = 1; i <= count; ++i) {
    line("Finishing ", i);
    if (iKIVOutputPtr output = outputAt(type, i))
      callOutput("FinishOutput", type, i, [&] { output->FinishOutput(this, mode); });
    KESTRUNE_STOP_IF_INTERRUPTED();
    emit OutputUpdateFinished(type, i);
    KESTRUNE_STOP_IF_INTERRUPTED();
  }
#undef KESTRUNE_STOP_IF_INTERRUPTED
  return Outcome::Done;
}

void cKIVService::doCurrentItemNearEnd() {
  const Outcome outcome = runPasses(outputtype::Encoder, QStringLiteral("PreCue - "), updatemode::NewInformation,
                                    "SendHTTPRequest", [&](iKIVOutput& output) {
                                      if (auto* encoder = dynamic_cast<iKIVEncoderOutput*>(&output))
                                        encoder->SendHTTPRequest(kNearEndText);
                                    });
  if (outcome != Outcome::Done) return;
  runPasses(outputtype::Serial, QStringLiteral("PreCue - "), updatemode::NewInformation, "SendString",
            [&](iKIVOutput& output) {
              if (auto* serial = dynamic_cast<iKIVSerialOutput*>(&output)) serial->SendString(this, kNearEndText);
            });
}

void cKIVService::doTravelSend(bool activate) {
  runPasses(outputtype::Serial, QStringLiteral("Update - "), updatemode::NewInformation,
            activate ? "TravelActivateFlag" : "TravelClearFlag", [&](iKIVOutput& output) {
              auto* serial = dynamic_cast<iKIVSerialOutput*>(&output);
              if (!serial) return;
              if (activate)
                serial->TravelActivateFlag(this);
              else
                serial->TravelClearFlag(this);
            });
}

}  // namespace kestrune
