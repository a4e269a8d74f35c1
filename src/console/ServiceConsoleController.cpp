// The controller link as the window sees it: the command lines from the controller (and from the
// manual entry window), its logon and logoff, and the texts that answer HELP and STATUS?.
//
// Every line goes to the relay outputs first, unchanged, whatever it holds, so that another copy
// of the program fed by a relay sees exactly what this one saw. A line relayed by another copy
// comes after a path line that says the way it came; a line that comes back to this service goes
// no further (controllink/RelayPath.h). Then the command word picks the
// first matching row of the command table below. No command is answered: a playout system gets
// no reply, and a bad line does nothing beyond its traces.
#include <QPointer>
#include <algorithm>
#include <array>

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "console/ControllerCommands.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "controllink/RelayPath.h"
#include "platform/EventWait.h"
#include "service/OutputKinds.h"
#include "service/OutputRoles.h"
#include "service/ServiceGlobals.h"
#include "templates/ItemRoutines.h"

namespace kestrune {

namespace {

using controller::parameterValue;

void trace(const QString& text, int indentAction = indent::None) { WriteDebugLine(text, 5, indentAction); }

// The commands, in the order they are tested; the first row whose word matches is the command.
enum class Command {
  SetItem,             // item text for the current, next 1, previous 1 or coming-soon item
  ItemsList,           // "LOG" + the current and next items
  ClearItem,           // an empty item for one of those four slots
  ClearNextItems,      // every next item emptied
  ClearPreviousItems,  // every previous item emptied
  Presenter,
  Show,
  Social,
  Update,   // the information counts as changed
  NearEnd,  // the current item is about to end
};

struct CommandRow {
  Command command;
  std::array<const char*, 4> words;  // the synonyms; for the item rows in slot order
};

constexpr std::array<CommandRow, 10> kCommands{{
    {Command::SetItem, controller::kSetItemCommands},
    {Command::ItemsList, {controller::kItemsListCommand}},
    {Command::ClearItem, controller::kClearItemCommands},
    {Command::ClearNextItems, {controller::kClearNextItemsCommand}},
    {Command::ClearPreviousItems, {"CLEAR_PREVIOUS_ITEMS"}},
    {Command::Presenter, {controller::kPresenterCommands[0], controller::kPresenterCommands[1]}},
    {Command::Show, {controller::kShowCommands[0], controller::kShowCommands[1]}},
    {Command::Social, {"SOCIAL"}},
    {Command::Update, {"UPDATE"}},
    {Command::NearEnd, {"CURRENTITEM_NEAREND"}},
}};

// The row and the synonym's position in it; false for a word no row has.
bool findCommand(const QString& word, Command& command, int& synonym) {
  for (const CommandRow& row : kCommands) {
    for (int i = 0; i < int(row.words.size()); ++i) {
      if (row.words[i] && word == QLatin1String(row.words[i])) {
        command = row.command;
        synonym = i;
        return true;
      }
    }
  }
  return false;
}

// The first of the keys that has a value in the parameter text.
QString firstValue(const QString& parameters, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QString value = parameterValue(parameters, QString::fromLatin1(key));
    if (!value.isEmpty()) return value;
  }
  return {};
}

}  // namespace

void ServiceConsole::SetKIVInformation(const QString& line) { MessageFromController(line); }

void ServiceConsole::MessageFromController(const QString& line) {
  if (!service_) return;
  // The program is closing: a line that comes now starts no work, neither here nor at a relay.
  if (systemCloseAsked()) {
    WriteDebugLine(QStringLiteral("Ignored a controller line - the program is closing"), 10);
    return;
  }
  // The path line of a line relayed by another copy: kept for the line that follows it.
  if (relayPath_.takePathLine(line)) {
    WriteDebugLine(QStringLiteral("Relay path of the next line: ") + line.mid(line.indexOf(QLatin1Char(' ')) + 1), 10);
    return;
  }
  QString probe;
  if (controller::RelayPath::isProbe(line, probe)) {
    WriteDebugLine(QStringLiteral("Relay probe: ") + probe, 10);
    const int returned = relayPath_.returnedThrough(probe);
    if (returned > 0 || controller::RelayPath::tooLong(probe)) stopReturnedLine(returned);
    // A probe goes round a ring twice, so that every service of the ring sees it come back.
    if (relayPath_.timesPassed(probe) < 2 && !controller::RelayPath::tooLong(probe)) relayProbe(probe);
    return;
  }
  const QString path = relayPath_.takePath();
  BusyScope busy(this);
  QPointer<ServiceConsole> self(this);
  trace(QStringLiteral("Started MessageFromController (%1) :").arg(service_->ServiceNumber()) + line, indent::In);
  const int returnedThrough = relayPath_.returnedThrough(path);
  if (returnedThrough > 0 || controller::RelayPath::tooLong(path)) {
    stopReturnedLine(returnedThrough);
    trace(QStringLiteral("Finished MessageFromController"), indent::Out);
    return;
  }
  relayControllerLine(line, path);
  if (self && service_) {
    const controller::CommandLine parts = controller::splitCommandLine(line);
    runControllerCommand(parts.command, parts.parameters);
  }
  trace(QStringLiteral("Finished MessageFromController"), indent::Out);
}

void ServiceConsole::relayControllerLine(const QString& line, const QString& path) {
  QPointer<ServiceConsole> self(this);
  // The count is read again each time: a relay may wait with the message loop running.
  for (int n = 1; self && service_ && n <= service_->OutputCount(outputtype::KIVRelay); ++n) {
    const iKIVOutputPtr output = service_->KIVRelayOutput(n);
    auto* relay = dynamic_cast<iKIVRelayOutput*>(output.get());
    if (!relay) continue;
    trace(QStringLiteral("Bouncing to Client KIV ") + relay->RelayAddress() + QLatin1Char(':') +
          QString::number(relay->RelayPort()));
    relay->SendMessageToNetwork(line, relayPath_.extended(path, n));
  }
}

void ServiceConsole::relayProbe(const QString& path) {
  for (int n = 1; service_ && n <= service_->OutputCount(outputtype::KIVRelay); ++n) {
    const iKIVOutputPtr output = service_->KIVRelayOutput(n);
    if (auto* relay = dynamic_cast<iKIVRelayOutput*>(output.get()))
      relay->SendMessageToNetwork(controller::RelayPath::probeLine(relayPath_.extended(path, n)));
  }
}

void ServiceConsole::stopReturnedLine(int relay) {
  const iKIVOutputPtr output = relay > 0 ? service_->KIVRelayOutput(relay) : iKIVOutputPtr();
  auto* through = dynamic_cast<iKIVRelayOutput*>(output.get());
  // The ring runs through that relay only while the copy it feeds has made it its controller,
  // and back here only through another copy's relay: a controller that logged on under a name of
  // its own (a playout system, any other client) is no part of a ring, whatever its lines name.
  // A path that names this service by a relay that feeds no one, one that a client brings, or
  // one that is merely too long, stops here and changes nothing else.
  const bool ring = through && through->HoldsControl() && server_->hasController() &&
                    controller::isRelayClientName(server_->Controller().Name);
  if (ring) {
    through->ReportLoop();
    // The controller here, the relay of the copy before this one in the ring, brings back
    // nothing but what this service passed on: it gives way to a playout system (or any other
    // client) that asks for control, for as long as the ring stands. Once a studio takes the
    // copy that relay feeds, the ring is open and the line the controller here brings is the
    // studio's.
    std::weak_ptr<iKIVOutput> weak = output;
    server_->setControllerYields([weak] {
      const iKIVOutputPtr o = weak.lock();
      auto* r = dynamic_cast<iKIVRelayOutput*>(o.get());
      return r && r->HoldsControl();
    });
  }
  // Said once per controller logon for a ring, and once for paths stopped without one.
  bool& reported = ring ? loopReported_ : strayPathReported_;
  if (reported) return;
  reported = true;
  const QString from = server_->hasController() ? server_->Controller().Name : QStringLiteral("the controller");
  WriteDebugLine(
      QStringLiteral("Relay loop at service %1: what it passes on").arg(service_->ServiceNumber()) +
          (relay > 0 ? QStringLiteral(" through relay output %1").arg(relay) : QString()) +
          QStringLiteral(" comes back from ") + from + QStringLiteral(" and goes no further") +
          (ring ? QStringLiteral("; ") + from + QStringLiteral(" gives way to the next controller that logs on")
                : QString()),
      5);
}

void ServiceConsole::runControllerCommand(const QString& command, const QString& parameters) {
  Command which;
  int synonym = 0;
  if (!findCommand(command, which, synonym)) return;

  switch (which) {
    case Command::SetItem:
    case Command::ClearItem: {
      PlayoutItemPtr item;
      if (which == Command::SetItem) {
        // A text the loader cannot use changes nothing: what is on air stays.
        if (!buildItem(parameters, item)) return;
      } else {
        item = PlayoutItem::create();
      }
      switch (synonym) {
        case 0:
          SetCurrentItem(item, true);
          break;
        case 1:
          SetNextItem(1, item, true);
          break;
        case 2:
          SetPreviousItem(1, item, true);
          break;
        default:
          SetComingSoonItem(item, true);
          break;
      }
      return;
    }
    case Command::ItemsList:
      SetItemsList(parameters);
      return;
    case Command::ClearNextItems:
    case Command::ClearPreviousItems:
      for (int slot = 1; slot <= cKIVService::kItemSlots; ++slot) {
        if (which == Command::ClearNextItems)
          service_->setNextItem(slot, PlayoutItem::create());
        else
          service_->setPreviousItem(slot, PlayoutItem::create());
      }
      if (view_) view_->itemsListChanged();
      return;
    case Command::Presenter:
    case Command::Show: {
      bool process;
      if (which == Command::Presenter) {
        service_->PresenterLoginName = firstValue(parameters, {"PRESENTER", "REFERENCE", "LOGIN"});
        service_->PresenterFullName = parameterValue(parameters, QStringLiteral("FULLNAME"));
        process = service_->ProcessPresenterUpdates;
      } else {
        service_->ShowReference = firstValue(parameters, {"SHOW", "HOUR", "REFERENCE"});
        service_->ShowTitle = firstValue(parameters, {"TITLE", "DESCRIPTION"});
        process = service_->ProcessShowUpdates;
      }
      // The values are kept either way; the switch decides whether they count as news.
      if (process) {
        MarkInformationChange();
        setPanel(QStringLiteral("information"), QStringLiteral("Information Update received, waiting.."));
        if (view_) view_->itemsListChanged();
      }
      return;
    }
    case Command::Social: {
      QPointer<ServiceConsole> self(this);
      service_->SocialPost(parameterValue(parameters, QStringLiteral("Ref")),
                           parameterValue(parameters, QStringLiteral("Message")));
      if (self && view_) view_->itemsListChanged();
      return;
    }
    case Command::Update:
      MarkInformationChange();
      setPanel(QStringLiteral("information"), QStringLiteral("Forcing Information Update, waiting.."));
      return;
    case Command::NearEnd:
      service_->CurrentItemNearEnd();
      return;
  }
}

bool ServiceConsole::buildItem(const QString& text, PlayoutItemPtr& item) {
  item = PlayoutItem::create();
  if (LoadItemFromText(this, text, item) != kItemTextRead) return false;
  // Read for every item: the setting may be changed by hand while the program runs.
  const qint32 strip =
      RegistryTools::ReadLong(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(service_->ServiceNumber()),
                              QStringLiteral("StripTaggedStrings"), 1);
  if (strip != 0) controller::stripTaggedText(*item);
  return true;
}

void ServiceConsole::SetItemsList(const QString& parameters) {
  const controller::ItemsList list = controller::parseItemsList(parameters);
  if (!list.valid) return;
  QPointer<ServiceConsole> self(this);
  const int received = int(list.items.size());
  trace(QStringLiteral("Received %1 items").arg(received));
  // The current item and the next items 1 to 50 are all there is to fill.
  const int used = std::min(received, controller::kItemsListSlots);
  if (used < received)
    trace(QStringLiteral("Only %1 items can be held: ignoring the last %2").arg(used).arg(received - used));

  bool changed = false;
  for (int i = 1; i <= used; ++i) {
    const QString& asReceived = list.items[i - 1];
    trace(QStringLiteral("Updating item number %1 to ").arg(i) + asReceived);
    trace(QStringLiteral("Calling GetItemInformation"));
    PlayoutItemPtr item;
    if (!buildItem(list.decodeEscapes ? GeneralTools::DecodeEscapes(asReceived) : asReceived, item)) {
      trace(QStringLiteral("Failed"));
      continue;
    }
    trace(QStringLiteral("Succeeded"));
    const bool timing = service_->UpdateOnTimingChange != 0;
    const PlayoutItemPtr present = i == 1 ? service_->CurrentItem() : service_->NextItem(i - 1);
    if (!ItemsAreEqual(present, item, timing)) {
      if (i == 1 ? SetCurrentItem(item, false) : SetNextItem(qint16(i - 1), item, false)) changed = true;
    }
    // A new current item may have waited for the travel flag's send; the window may be gone.
    if (windowGone(self)) return;
  }

  trace(QStringLiteral("Erasing unused items"));
  if (eraseNextItemsFrom(used, true)) changed = true;
  trace(QStringLiteral("Unused items erased"));

  if (!changed) return;
  trace(QStringLiteral("Calling UpdateItemsList"));
  if (view_) view_->itemsListChanged();
  MarkInformationChange();
  setPanel(QStringLiteral("information"), QStringLiteral("Information Update received, Updating.."));
  trace(QStringLiteral("Calling UpdateOutputs"));
  UpdateOutputs(updatemode::NewInformation);
}

QString ServiceConsole::GetHelpMessage() const { return controller::helpMessage(); }

QString ServiceConsole::GetStatusMessage() const {
  return controller::statusMessage(service_ ? service_->ServiceName : QString());
}

void ServiceConsole::ControllerLoggedOn(const ControllerClient& client) {
  relayPath_.forget();
  loopReported_ = false;
  strayPathReported_ = false;
  if (!service_) return;
  setPanel(QStringLiteral("netcontrol"), client.Name + QStringLiteral(" has Control"));
  service_->ControllerConnected();
  server_->SendToController(QStringLiteral("GET_INFORMATION"));
  // Should this service's relays lead back here, the probe comes back through the new controller.
  if (service_) relayProbe(QString());
}

void ServiceConsole::ControllerLoggedOff() {
  relayPath_.forget();
  setPanel(QStringLiteral("netcontrol"), QStringLiteral("No controller connected"));
  if (service_) service_->ControllerDisconnected();
}

}  // namespace kestrune
