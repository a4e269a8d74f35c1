// The four item setters: every item of the service arrives through them (controller lines, the
// manual entry window, the generic file). An item equal to the one in its slot is dropped; a new
// current item decides the travel flag.
#include <algorithm>

#include "common/DebugLog.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "service/OutputKinds.h"
#include "templates/ItemRoutines.h"

namespace kestrune {

namespace {

// Trace wording for one kind of slot. setItem picks one of the four sets below, so a single
// routine serves all slots while each keeps its own lines in the log.
struct SetterTexts {
  const char* start;
  const char* noItem;
  const char* stored;
  const char* finish;
  int itemLevel;       // the level of the "Item - " line
  bool callingTraces;  // "Calling UpdateItemsList" and "Calling UpdateOutputs" before those steps
};

constexpr SetterTexts kCurrentTexts{"Start frmService:SetCurrentItem UpdateOutputs:",
                                    "Exit frmService:SetCurrentItem - No Item",
                                    "Current Item Set",
                                    "Finish frmService:SetCurrentItem",
                                    -1,
                                    false};
constexpr SetterTexts kNextTexts{"Started Service.SetNextItem  UpdateOutputs:",
                                 "Exit as Nothing Passed!",
                                 "Next Item Set",
                                 "Finished Service.SetNextItem",
                                 10,
                                 true};
constexpr SetterTexts kPreviousTexts{"Start frmService:SetPreviousItem  UpdateOutputs:",
                                     "Exit frmService:SetPreviousItem - No Item",
                                     "Previous Item Set",
                                     "Finish frmService:SetPreviousItem",
                                     -1,
                                     true};
constexpr SetterTexts kComingSoonTexts{"Start frmService:SetComingSoonItem  UpdateOutputs:",
                                       "Exit frmService:SetComingSoonItem - No Item",
                                       "Coming Soon Item Set",
                                       "Finish frmService:SetComingSoonItem",
                                       -1,
                                       false};

QString text(const char* s) { return QString::fromLatin1(s); }

// Item text for the traces: a title Hello with artists A and B gives 'Hello' by 'A, B'. It takes a
// reference, so the caller must have ruled out a null item.
QString describe(const PlayoutItem& item) {
  return QLatin1Char('\'') + item.itemTitle + QStringLiteral("' by '") + item.artistNames(QStringLiteral(", ")) +
         QLatin1Char('\'');
}

}  // namespace

// The index 0 is a filler: setItem checks the range for next and previous slots only.
bool ServiceConsole::SetCurrentItem(PlayoutItemPtr& item, bool bUpdateOutputs) {
  return setItem(Slot::Current, 0, item, bUpdateOutputs);
}

bool ServiceConsole::SetNextItem(qint16 ItemIndex, PlayoutItemPtr& item, bool bUpdateOutputs) {
  return setItem(Slot::Next, ItemIndex, item, bUpdateOutputs);
}

bool ServiceConsole::SetPreviousItem(qint16 ItemIndex, PlayoutItemPtr& item, bool bUpdateOutputs) {
  return setItem(Slot::Previous, ItemIndex, item, bUpdateOutputs);
}

bool ServiceConsole::SetComingSoonItem(PlayoutItemPtr& item, bool bUpdateOutputs) {
  return setItem(Slot::ComingSoon, 0, item, bUpdateOutputs);
}

// Shared body of the four setters: refuse unusable input, drop an equal item, decide the travel
// flag, store, then announce. False means nothing was stored, whether the item or service was
// missing, the index was out of range, the item was equal, or the window went during the travel
// send.
bool ServiceConsole::setItem(Slot slot, int index, PlayoutItemPtr& item, bool bUpdateOutputs) {
  const SetterTexts& t = slot == Slot::Current    ? kCurrentTexts
                         : slot == Slot::Next     ? kNextTexts
                         : slot == Slot::Previous ? kPreviousTexts
                                                  : kComingSoonTexts;
  // This line indents the log, so every return below has to write a line with indent::Out or later
  // traces stay shifted.
  WriteDebugLine(text(t.start) + (bUpdateOutputs ? QStringLiteral("Yes") : QStringLiteral("No")), 10, indent::In);
  if (!item || !service_) {
    WriteDebugLine(text(t.noItem), 10, indent::Out);
    return false;
  }
  // Current and coming-soon calls pass index 0, which the lower bound would refuse, so the range
  // checks are tied to the slots that count.
  const bool indexed = slot == Slot::Next || slot == Slot::Previous;
  if (indexed && index > cKIVService::kItemSlots) {
    WriteDebugLine(QStringLiteral("Index Number Too High - %1").arg(index), 10, indent::Out);
    return false;
  }
  if (indexed && index < 1) {
    // No caller passes less than 1; a slot that does not exist is not a change.
    WriteDebugLine(QStringLiteral("Index Number Too Low - %1").arg(index), 10, indent::Out);
    return false;
  }

  // Held until return, because the travel send and the update can both run the message loop; a
  // window handed to releaseWhenIdle meanwhile is deleted only after this scope ends.
  BusyScope busy(this);
  QPointer<ServiceConsole> self(this);
  PlayoutItemPtr present;
  switch (slot) {
    case Slot::Current:
      present = service_->CurrentItem();
      break;
    case Slot::Next:
      present = service_->NextItem(index);
      break;
    case Slot::Previous:
      present = service_->PreviousItem(index);
      break;
    case Slot::ComingSoon:
      present = service_->ComingSoonItem();
      break;
  }
  // An equal item leaves before the travel decision, so a repeated current item neither raises the
  // flag nor restarts its time-out.
  if (ItemsAreEqual(present, item, service_->UpdateOnTimingChange != 0)) {
    WriteDebugLine(QStringLiteral("Same as existing so aborting - ") + describe(*item), 10, indent::Out);
    return false;
  }

  if (slot == Slot::Current) {
    // The new item is not in its slot yet while the travel send runs.
    travelFlagDecision(*item);
    // The travel send may have waited with the message loop running.
    if (!self || !service_) {
      // The texts are constants outside the object, so this trace works even when the console
      // itself has gone.
      WriteDebugLine(text(t.finish), 10, indent::Out);
      return false;
    }
  }
  WriteDebugLine(QStringLiteral("Item - ") + describe(*item), t.itemLevel);
  switch (slot) {
    case Slot::Current:
      service_->SetCurrentItem(item);
      break;
    case Slot::Next:
      service_->setNextItem(index, item);
      break;
    case Slot::Previous:
      service_->setPreviousItem(index, item);
      break;
    case Slot::ComingSoon:
      service_->setComingSoonItem(item);
      break;
  }
  WriteDebugLine(text(t.stored), 5);

  // Without bUpdateOutputs the item is stored silently. SetItemsList relies on this: three changed
  // items lead to one grid refresh and one update, not three.
  if (bUpdateOutputs) {
    if (t.callingTraces) WriteDebugLine(QStringLiteral("Calling UpdateItemsList"), 5);
    if (view_) view_->itemsListChanged();
    // Marked before the InstantUpdate test because, with that setting off, this mark is what makes
    // the update timer send the item later.
    MarkInformationChange();
    if (service_->InstantUpdate) {
      setPanel(QStringLiteral("information"), QStringLiteral("Information Update received, Updating.."));
      if (t.callingTraces) WriteDebugLine(QStringLiteral("Calling UpdateOutputs"), 5);
      UpdateOutputs(updatemode::NewInformation);
    } else {
      setPanel(QStringLiteral("information"), QStringLiteral("Information Update received, waiting.."));
    }
  }
  // UpdateOutputs may have run the message loop, so nothing from here on reads a member.
  WriteDebugLine(text(t.finish), 10, indent::Out);
  // True says the item was stored, not that the outputs have already sent it.
  return true;
}

// The caller's count of used items doubles as the first slot to empty: four items fill the current
// slot and next 1 to 3, so erasing starts at next 4. A count of 0 is raised to 1, since next slots
// start there.
bool ServiceConsole::eraseNextItemsFrom(int firstSlot, bool traced) {
  bool changed = false;
  for (int slot = std::max(firstSlot, 1); slot <= cKIVService::kItemSlots && service_; ++slot) {
    if (traced) WriteDebugLine(QStringLiteral("Erasing item number %1").arg(slot), 5);
    PlayoutItemPtr empty = PlayoutItem::create();
    // Comparing here first keeps slots that are already empty from writing the setter's traces;
    // passing false leaves the refresh and the update to the caller.
    if (!ItemsAreEqual(service_->NextItem(slot), empty, service_->UpdateOnTimingChange != 0) &&
        SetNextItem(qint16(slot), empty, false))
      changed = true;
  }
  return changed;
}

// A new current item whose title starts with the activate text raises the travel flag; any other
// one, while the flag is up, (re)starts the time-out after which the next update clears it.
void ServiceConsole::travelFlagDecision(const PlayoutItem& item) {
  const QString& activate = service_->TravelFlagActivateString;
  // Every title begins with an empty text, so without this exit a service with no activate text
  // would raise the flag for ordinary items.
  if (activate.isEmpty()) return;
  // Only the start of the title counts, in any case: with the text Travel, "TRAVEL news" matches
  // and "Local travel" does not.
  if (item.itemTitle.startsWith(activate, Qt::CaseInsensitive)) {
    // The panel is set first because TravelActivateFlag may run the message loop, after which the
    // console may be gone.
    setPanel(QStringLiteral("travel"), QStringLiteral("TA"));
    service_->TravelActivateFlag();
  } else if (service_->TravelFlagActivated.isValid()) {
    // The panel goes blank at once, although the flag stays up until the time-out has passed.
    setPanel(QStringLiteral("travel"), QString());
    service_->TravelClearFlagPending();
  }
}

}  // namespace kestrune
