/*
 * Creates the service's item slots, moves items through the history and closes the service by
 * emptying its output lists. A new current item pushes the old one into previous slot 1 and the
 * older ones up by one. Closing takes each output out of its list, stops it through the exception
 * guard and raises the signal last; the destructor takes the same path.
 */
#include "service/cKIVService.h"

#include "playout/PlayoutItem.h"
#include "service/ServiceInternals.h"

namespace kestrune {

using serviceinternal::trace;
using serviceinternal::traceWanted;

namespace serviceinternal {

void reportOutputFailure(const char* member, int type, int number, qint16 serviceNumber, const QString& what) {
  // A type without a trace word is reported by its number, so the message still tells which list
  // failed.
  const QString word = outputTraceWord(type).isEmpty() ? QString::number(type) : outputTraceWord(type);
  ReportError(QStringLiteral("calling %1 on %2 output %3 of service %4")
                  .arg(QString::fromLatin1(member), word)
                  .arg(number)
                  .arg(serviceNumber),
              1, true, what);
}

}  // namespace serviceinternal

namespace {
QString describe(const PlayoutItemPtr& item) {
  return item->itemTypeDescription(0) + QStringLiteral(":'") + item->itemTitle + QLatin1Char('\'');
}
}  // namespace

cKIVService::cKIVService(QObject* parent) : QObject(parent) {
  currentItem_ = PlayoutItem::create();
  // Slots count from 1; element 0 of both arrays stays null and the index checks keep callers away
  // from it.
  for (int i = 1; i <= kItemSlots; ++i) {
    nextItems_[i] = PlayoutItem::create();
    previousItems_[i] = PlayoutItem::create();
  }
}

cKIVService::~cKIVService() {
  // Runs while the members still exist, because stopping outputs and raising ServiceClosed may
  // lead back into this object.
  ClearService();
  for (int i = 1; i <= kItemSlots; ++i) {
    nextItems_[i].reset();
    previousItems_[i].reset();
  }
  // Work of this service still on the stack (an output waiting with the message loop running when
  // the service was destroyed) sees this and returns without touching the object.
  *alive_ = false;
}

// ---- Items ----

bool cKIVService::SetCurrentItem(PlayoutItemPtr NewItem) {
  trace(10, QStringLiteral("Start clsKIVService:SetCurrentItem"), indent::In);
  if (!NewItem) {
    trace(10, QStringLiteral("Exit clsKIVService:SetCurrentItem - No Item"), indent::Out);
    return false;
  }
  // An empty item, such as the one from the constructor, is replaced without entering the history.
  if (currentItem_->itemType == itemtype::kEmpty) {
    trace(10, QStringLiteral("Last 'Current' Item was ItemType:Empty, so no need to move to Previous"));
  } else {
    const bool detail = traceWanted(10);
    // Runs from the oldest slot down, so each item is copied before its slot is overwritten: 49
    // goes to 50, then 48 to 49. The item in slot 50 drops out. Going upwards would spread slot 1
    // over all slots.
    for (int i = kItemSlots; i >= 2; --i) {
      if (!previousItems_[i - 1]) {
        trace(5, QStringLiteral("Previous Item %1 is nothing!").arg(i - 1));
        // With slot i - 1 null, slot i keeps the item it had.
        continue;
      }
      previousItems_[i] = previousItems_[i - 1];
      if (detail) trace(10, QStringLiteral("Setting Previous Item %1 to ").arg(i) + describe(previousItems_[i]));
    }
    previousItems_[1] = currentItem_;
    if (detail) trace(10, QStringLiteral("Setting Previous Item 1 to ") + describe(currentItem_));
  }
  if (traceWanted(10)) trace(10, QStringLiteral("Setting Current Item ") + describe(NewItem));
  // Comes after the trace text, since the move leaves NewItem null.
  currentItem_ = std::move(NewItem);
  trace(10, QStringLiteral("Finish clsKIVService:SetCurrentItem"), indent::Out);
  return true;
}

PlayoutItemPtr cKIVService::ComingSoonItem() {
  // Also makes a fresh item after the setter stored null, so the caller does not get null here.
  if (!comingSoonItem_) comingSoonItem_ = PlayoutItem::create();
  return comingSoonItem_;
}

void cKIVService::setComingSoonItem(PlayoutItemPtr NewItem) { comingSoonItem_ = std::move(NewItem); }

PlayoutItemPtr cKIVService::NextItem(int Index) const {
  return (Index >= 1 && Index <= kItemSlots) ? nextItems_[Index] : nullptr;
}

void cKIVService::setNextItem(int Index, PlayoutItemPtr NewItem) {
  if (Index >= 1 && Index <= kItemSlots) nextItems_[Index] = std::move(NewItem);
}

PlayoutItemPtr cKIVService::PreviousItem(int Index) const {
  return (Index >= 1 && Index <= kItemSlots) ? previousItems_[Index] : nullptr;
}

void cKIVService::setPreviousItem(int Index, PlayoutItemPtr NewItem) {
  if (Index >= 1 && Index <= kItemSlots) previousItems_[Index] = std::move(NewItem);
}

// ---- Clearing ----

void cKIVService::ClearService() {
  trace(5, QStringLiteral("Started KIVService.ClearService"), indent::In);
  // Raised before the first output is stopped, so work that is still running can notice the close.
  ++closeCount_;
  pending_.clear();
  static constexpr int kClearOrder[] = {outputtype::FileFTP, outputtype::Encoder,  outputtype::KIVRelay,
                                        outputtype::Twitter, outputtype::Facebook, outputtype::HTTP,
                                        outputtype::Custom,  outputtype::Serial,   outputtype::DAB};
  for (int type : kClearOrder) {
    std::vector<iKIVOutputPtr>& list = lists_[type];
    const int count = static_cast<int>(list.size());
    // The count is taken once, so outputs added during a stop do not prolong the loop, and the
    // empty test covers a list that shrank meanwhile. The front is taken each time, so k is the
    // output's number before clearing.
    for (int k = 1; k <= count && !list.empty(); ++k) {
      trace(5, QStringLiteral("Clearing %1 Output %2").arg(outputTraceWord(type)).arg(k));
      // Out of the list before it is stopped, so that nothing reached from StopOutput finds it.
      iKIVOutputPtr output = list.front();
      list.erase(list.begin());
      // An exception is reported inside callOutput, so the remaining outputs are still stopped.
      callOutput("StopOutput", type, k, [&] { output->StopOutput(); });
    }
  }
  // Reset only after the stops, so that their failure reports still carry the service's number;
  // listeners of ServiceClosed already see 0.
  serviceNumber_ = 0;
  emit ServiceClosed();
  trace(5, QStringLiteral("Finished KIVService.ClearService"), indent::Out);
}

}  // namespace kestrune
