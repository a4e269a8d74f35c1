// Adding, editing and deleting the service's outputs, and an output's full status text. The
// window hands over the texts of the outputs grid's current row; the kinds' properties dialogs are
// reached through outputdialogs, the service's lists through the operations by type number.
//
// Any of the modal dialogs here keeps the message loop running, so the window may unload, or its
// service reload, while one is open: after each dialog the console checks that it is still there.
// The service's work (an update, a near-end or travel send) may also be on the stack below a
// dialog; the change of the outputs that follows is then left until that work has ended, since
// an output must not leave or join the lists under a running update.
#include <cmath>
#include <limits>

#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "console/ServiceWindowHost.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/OutputRoles.h"
#include "service/ServiceOutputs.h"

namespace kestrune {

namespace {
OutputTypeChooser& chooserSlot() {
  static OutputTypeChooser chooser;
  return chooser;
}

void trace(const QString& text, int indentAction = indent::None) { WriteDebugLine(text, 10, indentAction); }

// The type number of a cell text as the run time's Val reads it; 0 for anything but a kind.
int typeOfText(const QString& text) {
  const double value = GeneralTools::Val(text);
  const int type = static_cast<int>(value);
  return (value == type && isOutputKind(type)) ? type : 0;
}

// An output number cell rounded to a 16-bit number (halves to even); 0 when it does not fit.
int numberOfText(const QString& text) {
  const double value = std::nearbyint(GeneralTools::Val(text));
  if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max()) return 0;
  return static_cast<int>(value);
}

// How an edit treats the output once its dialog has closed.
enum class EditStyle {
  Replace,        // the dialog hands back the object that takes the output's place (DAB, File/FTP, streaming)
  InPlace,        // edited in place and restarted; a cancel still stores (relay, Twitter, Facebook, HTTP)
  InPlaceSerial,  // as InPlace, and a cancel refreshes the grid as well (IP/serial)
  Custom,         // the base output's dialog, then the custom output restarted either way
};

EditStyle editStyleOf(int type) {
  switch (type) {
    case outputtype::DAB:
    case outputtype::FileFTP:
    case outputtype::Encoder:
      return EditStyle::Replace;
    case outputtype::Serial:
      return EditStyle::InPlaceSerial;
    case outputtype::Custom:
      return EditStyle::Custom;
    default:
      return EditStyle::InPlace;
  }
}

QString programTitle() { return ProgramIdentity::current().title; }

}  // namespace

void setOutputTypeChooser(OutputTypeChooser chooser) { chooserSlot() = std::move(chooser); }
OutputTypeChooser outputTypeChooser() { return chooserSlot(); }

bool ServiceConsole::windowGone(const QPointer<ServiceConsole>& self) {
  return !self || self->bUnloaded || !self->service_;
}

bool ServiceConsole::addAbandoned(const QPointer<ServiceConsole>& self) {
  if (!windowGone(self)) return false;
  trace(QStringLiteral("Exit frmService:cmdAddOutput_Click - Form unloaded"), indent::Out);
  return true;
}

void ServiceConsole::cmdAddOutput_Click() {
  if (!service_ || bUnloaded) return;
  BusyScope busy(this);
  QPointer<ServiceConsole> self(this);
  trace(QStringLiteral("Start frmService:cmdAddOutput_Click"), indent::In);
  const OutputTypeChooser& choose = chooserSlot();
  const QString key = choose ? choose(view_ ? view_->dialogOwner() : nullptr) : QStringLiteral("0");
  if (addAbandoned(self)) return;
  trace(QStringLiteral("Selected ") + key);
  const bool custom = key.contains(QLatin1String(".ini"), Qt::CaseInsensitive);
  const int type = custom ? outputtype::Custom : static_cast<int>(GeneralTools::Val(key));
  if (type == 0) {
    trace(QStringLiteral("Exit frmService:cmdAddOutput_Click - No type selected"), indent::Out);
    return;
  }
  if (type == outputtype::Custom) {
    if (!addCustomOutput(key)) return;  // it wrote its own exit line
  } else if (isOutputKind(type)) {
    if (!addBuiltInOutput(type, key)) return;
  }
  // A cancelled dialog stores too: what the service holds is written as it is.
  whenServiceIdle([this] {
    SaveSettings();
    if (view_) view_->UpdateOutputList();
  });
  trace(QStringLiteral("Finish frmService:cmdAddOutput_Click"), indent::Out);
}

// False when the window went while the dialog was open (the exit line is written).
bool ServiceConsole::addBuiltInOutput(int type, const QString& kindKey) {
  QPointer<ServiceConsole> self(this);
  iKIVOutputPtr output = outputfactory::createOutput(type);
  if (!output) {
    trace(QStringLiteral("No output class for type %1").arg(type));
    return true;
  }
  if (auto* encoder = dynamic_cast<iKIVEncoderKind*>(output.get())) {
    if (kindKey.contains(QLatin1String("Shoutcast"), Qt::CaseInsensitive)) {
      encoder->setEncoderType(2);
      encoder->ResetSimpleText();
    } else if (kindKey.contains(QLatin1String("Icecast2"), Qt::CaseInsensitive)) {
      encoder->setEncoderType(3);
      encoder->ResetSimpleText();
    }
  }
  // The dialog belongs to no other window: the new output is nobody's until it is added.
  const iKIVOutputPtr confirmed = outputdialogs::showOutputDialog(type, output, nullptr);
  if (addAbandoned(self)) return false;
  if (!confirmed) return true;
  // These two dialogs hand back the object to keep; the others only say that the user confirmed.
  const bool handsBack = type == outputtype::FileFTP || type == outputtype::DAB;
  const iKIVOutputPtr added = handsBack ? confirmed : output;
  if (added->outputType() != type) return true;
  appendOutput(type, added);
  return true;
}

bool ServiceConsole::addCustomOutput(const QString& kindKey) {
  QPointer<ServiceConsole> self(this);
  iKIVOutputPtr output = outputfactory::createOutput(outputtype::Custom);
  auto* custom = dynamic_cast<iKIVCustomOutput*>(output.get());
  // Only the file-name part of the name counts: a definition is always read from the program
  // folder's "Outputs" folder, whatever path the name might carry.
  if (!custom || !custom->LoadFromIni(FileSystemTools::FileNameOf(kindKey), true)) {
    trace(QStringLiteral("Exit frmService:cmdAddOutput_Click - Couldn't load Custom INI ") + kindKey, indent::Out);
    return false;
  }
  const bool complete = custom->AskForVariables();
  if (addAbandoned(self)) return false;
  if (!complete) {
    const int base = custom->ActualOutputType();
    if (base == outputtype::Serial || base == outputtype::HTTP) {
      const iKIVOutputPtr confirmed = outputdialogs::showOutputDialog(base, custom->BaseOutput(), nullptr);
      if (addAbandoned(self)) return false;
      if (!confirmed) output.reset();
    }
  }
  if (!output) {
    trace(QStringLiteral("Exit frmService:cmdAddOutput_Click - No Custom Output"), indent::Out);
    return false;
  }
  appendOutput(outputtype::Custom, output);
  return true;
}

void ServiceConsole::appendOutput(int type, const iKIVOutputPtr& output) {
  whenServiceIdle([this, type, output] {
    const int number = addServiceOutput(*service_, type, output);
    // Fetched again by its number: the service's list is what counts from now on.
    if (const iKIVOutputPtr added = serviceOutput(*service_, type, number)) added->StartOutput(this);
  });
}

void ServiceConsole::EditOutput() {
  if (!service_ || bUnloaded || !view_) return;
  BusyScope busy(this);
  QPointer<ServiceConsole> self(this);
  const iServiceView::OutputRowTexts row = view_->currentOutputRow();
  const int type = typeOfText(row.type);
  const int number = numberOfText(row.number);
  if (type == 0) {
    // Not an output row (the heading): nothing to edit; the service is stored as it is.
    SaveSettings();
    return;
  }
  const iKIVOutputPtr output = serviceOutput(*service_, type, number);
  if (!output) {
    // The row's output was removed meanwhile (the grid not yet refilled).
    trace(QStringLiteral("frmService:EditOutput - no output %1 of type %2").arg(number).arg(type));
    return;
  }
  QWidget* owner = view_->dialogOwner();

  const EditStyle style = editStyleOf(type);
  switch (style) {
    case EditStyle::Replace: {
      const iKIVOutputPtr edited = outputdialogs::showOutputDialog(type, output, owner);
      if (windowGone(self) || !edited || edited->outputType() != type) return;  // a cancel changes and stores nothing
      whenServiceIdle([this, type, output, edited] {
        const int n = serviceOutputNumber(*service_, type, output.get());
        if (n == 0) return;  // removed while its dialog was open
        output->StopOutput();
        replaceServiceOutput(*service_, type, n, edited);
        if (const iKIVOutputPtr now = serviceOutput(*service_, type, n)) now->StartOutput(this);
        if (view_) view_->UpdateOutputList();
        SaveSettings();
      });
      return;
    }
    case EditStyle::InPlace:
    case EditStyle::InPlaceSerial: {
      const bool confirmed = outputdialogs::showOutputDialog(type, output, owner) != nullptr;
      if (windowGone(self)) return;
      if (confirmed) {
        restartOutput(type, output, true);
      } else {
        const bool refresh = style == EditStyle::InPlaceSerial;
        whenServiceIdle([this, refresh] {
          if (refresh && view_) view_->UpdateOutputList();
          SaveSettings();
        });
      }
      return;
    }
    case EditStyle::Custom: {
      if (auto* custom = dynamic_cast<iKIVCustomOutput*>(output.get())) {
        const int base = custom->ActualOutputType();
        // The base output is edited in place; the custom output restarts whatever the answer.
        if (base == outputtype::HTTP || base == outputtype::Serial)
          outputdialogs::showOutputDialog(base, custom->BaseOutput(), owner);
      }
      if (windowGone(self)) return;
      restartOutput(type, output, true);
      return;
    }
  }
}

void ServiceConsole::restartOutput(int type, const iKIVOutputPtr& output, bool refresh) {
  whenServiceIdle([this, type, output, refresh] {
    // An output removed meanwhile is not started again: it is no longer the service's.
    if (serviceOutputNumber(*service_, type, output.get()) > 0) {
      output->StopOutput();
      output->StartOutput(this);
    }
    if (refresh && view_) view_->UpdateOutputList();
    SaveSettings();
  });
}

void ServiceConsole::DeleteOutput() {
  if (!service_ || bUnloaded || !view_) return;
  BusyScope busy(this);
  QPointer<ServiceConsole> self(this);
  const QString kind = view_->currentOutputRow().output;
  const int answer = messageBox(QStringLiteral("Do you want to delete this ") + kind + QStringLiteral(" output?"),
                                mb::YesNo | mb::Question | mb::DefaultButton2, programTitle(), view_->dialogOwner());
  if (windowGone(self) || answer != mb::Yes) return;
  // The row as it is now: the grid may have been refilled while the question was open.
  const iServiceView::OutputRowTexts row = view_->currentOutputRow();
  const int type = typeOfText(row.type);
  const iKIVOutputPtr output = serviceOutput(*service_, type, numberOfText(row.number));
  whenServiceIdle([this, type, output] {
    // Removed by what it is, not by the number it had: numbers move when an output before it goes.
    if (const int n = serviceOutputNumber(*service_, type, output.get()); n > 0)
      removeServiceOutput(*service_, type, n);
    SaveSettings();
    if (view_) view_->UpdateOutputList();
  });
}

void ServiceConsole::ShowOutputStatus() {
  if (!service_ || bUnloaded || !view_) return;
  const iServiceView::OutputRowTexts row = view_->currentOutputRow();
  const int type = typeOfText(row.type);
  // Only these kinds have status texts that the grid's cell may not show whole.
  if (type != outputtype::FileFTP && type != outputtype::HTTP && type != outputtype::Encoder &&
      type != outputtype::Custom)
    return;
  const iKIVOutputPtr output = serviceOutput(*service_, type, numberOfText(row.number));
  if (!output) return;
  BusyScope busy(this);
  qint32 colour = 0;
  const QString text =
      output->GetShortTypeDescription() + QStringLiteral(" Output Status: ") + output->GetStatusString(colour);
  messageBox(text, mb::OkOnly | mb::Information, programTitle(), view_->dialogOwner());
}

void ServiceConsole::whenServiceIdle(std::function<void()> change) {
  if (!service_ || bUnloaded) return;
  if (!updateRunning() && deferredOutputChanges_.empty()) {
    change();
    return;
  }
  trace(QStringLiteral("frmService: output change deferred until the service's running work has ended"));
  deferredOutputChanges_.push_back(std::move(change));
}

void ServiceConsole::ServiceWorkEnded() {
  // The console's own update may still have more to do: its end comes back here.
  if (updateRunning()) return;
  if (ServiceWindowHost* host = serviceWindowHost()) host->ServiceFinished();
  if (deferredOutputChanges_.empty() || deferredRunQueued_) return;
  deferredRunQueued_ = true;
  // From the event loop, not from inside the signal of the work that has just ended.
  QMetaObject::invokeMethod(this, &ServiceConsole::runDeferredOutputChanges, Qt::QueuedConnection);
}

void ServiceConsole::runDeferredOutputChanges() {
  deferredRunQueued_ = false;
  QPointer<ServiceConsole> self(this);
  BusyScope busy(this);
  while (self && !deferredOutputChanges_.empty()) {
    if (bUnloaded || !service_) {
      deferredOutputChanges_.clear();
      return;
    }
    // Work that started meanwhile ends in ServiceWorkEnded, which brings the rest back here.
    if (updateRunning()) return;
    std::function<void()> change = std::move(deferredOutputChanges_.front());
    deferredOutputChanges_.erase(deferredOutputChanges_.begin());
    change();
  }
}

}  // namespace kestrune
