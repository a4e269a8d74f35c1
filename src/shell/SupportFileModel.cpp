/*
 * Drives the support-file window: it keeps the state of the controls in c_, changes it on each
 * click and asks the view to redraw. cmdMakeFile_Click() runs the whole job, from checking the
 * entries through gathering files and exporting carts to generating the file and offering the
 * upload. The generator reports back through the event methods at the end, which show progress and
 * hand it the user's wish to stop. busy_ marks a running job, and restore() brings the controls
 * back after it.
 */
#include "shell/SupportFileModel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>

#include "common/DateTimeTools.h"
#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "common/SystemInfo.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "playout/CartStore.h"
#include "playout/PlayoutGeneralInterface.h"
#include "supportfile/SupportFileGenerator.h"
#include "supportfile/SupportSettings.h"
#include "supportfile/ui/frmContactDetails.h"
#include "templates/GenericItemSource.h"
#include "widgets/GoodInputBox.h"

namespace kestrune {

namespace {

QColor buttonFace() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Button); }

// The shared ending of those upload messages that may be followed by saving the file locally
// instead.
QString uploadTail() {
  return QStringLiteral(
      "\n\nFor more information, please contact Kestrune Technical Support\n\nYou will now be able to save the file "
      "to your local system");
}

bool allDigits(const QString& text) {
  // An empty text is not a number, so blank entries are compared as text and not as the value 0.
  if (text.isEmpty()) return false;
  for (const QChar ch : text)
    if (ch < u'0' || ch > u'9') return false;
  return true;
}

// Two typed cart numbers name the same cart: numbers of digits only by their value (0123 is 123),
// others as they stand (a cart number's letters count, and their case).
bool sameCartNumber(const QString& a, const QString& b) {
  if (allDigits(a.trimmed()) && allDigits(b.trimmed())) return GeneralTools::Val(a) == GeneralTools::Val(b);
  return a.trimmed() == b.trimmed();
}

}  // namespace

// The cart archives of one run: made in a private temporary folder (mode 0700) and removed with
// it, so that nothing beside the carts' own files is ever written or deleted.
class SupportFileModel::CartArchives {
 public:
  CartArchives() : folder_(joinPath(tempFolder(), QStringLiteral("kestrune-carts-XXXXXX"))) {
    // QTemporaryDir would delete the folder with everything in it. With that turned off, remove()
    // deletes just the recorded archives, and the folder only when nothing else is left there.
    folder_.setAutoRemove(false);
  }
  ~CartArchives() { remove(); }
  bool isValid() const { return folder_.isValid(); }

  // A name in the folder for the archive of a cart whose file is `cartFile`.
  QString nameFor(const QString& cartFile, const QString& number) {
    QString base = FileSystemTools::BaseNameOf(cartFile);
    if (base.isEmpty()) base = number.trimmed();
    QString name = base + QStringLiteral(".zip");
    // Names are compared in lower case, so they stay distinct where case does not count. Bases
    // "News" and "NEWS" give "News.zip" and "NEWS (2).zip".
    for (int n = 2; taken_.contains(name.toLower()); ++n) name = QStringLiteral("%1 (%2).zip").arg(base).arg(n);
    taken_ << name.toLower();
    return joinPath(folder_.path(), name);
  }
  void made(const QString& path) { made_ << path; }

  // Deletes each archive made here that exists (errors ignored), then the folder when it is empty.
  void remove() {
    for (const QString& path : std::as_const(made_))
      if (QFile::exists(path)) QFile::remove(path);
    // Forgetting the paths lets remove() run twice: cmdMakeFile_Click() calls it explicitly and
    // the destructor calls it again.
    made_.clear();
    if (folder_.isValid()) QDir().rmdir(folder_.path());
  }

 private:
  QTemporaryDir folder_;
  // Lower-case names already handed out, whether or not the export then worked.
  QStringList taken_;
  // Full paths of the finished archives, which are the files remove() deletes.
  QStringList made_;
};

// Serves as the first text of the reason box and as the mark by which cmdMakeFile_Click()
// recognises that no reason was typed.
QString SupportFileModel::reasonPlaceholder() {
  return QStringLiteral("<Enter the reason you are sending this file to Kestrune>");
}

SupportFileModel::SupportFileModel(iSupportFileView& view, std::unique_ptr<SupportFileGenerator> generator,
                                   PlayoutGeneralInterface* general, CartStore* store)
    : view_(view),
      generator_(generator ? std::move(generator) : std::make_unique<SupportFileGenerator>()),
      general_(general ? general : PlayoutGeneralInterface::current()),
      store_(store ? store : CartStore::current()) {
  // The generator calls back into this object from here on; the destructor takes the link away
  // again.
  generator_->setEvents(this);
  c_.reason = reasonPlaceholder();
  const QDate today = Clock::now().date();
  c_.startDate = today.addDays(-1);
  c_.endDate = today;
  // Without a cart store there is nothing to export, so both audio options are switched off and
  // disabled. applySendCart() then passes this on to the cart list and its buttons.
  if (!store_) {
    c_.soundrack = false;
    c_.soundrackEnabled = false;
    c_.sendCart = false;
    c_.sendCartEnabled = false;
    applySendCart();
  }
  c_.logFiles = true;
  applyLogFiles();
  // The program keeps no user directory and no station database: both rows stay unticked and
  // disabled, and nothing of either goes into the file.
  c_.sendDirectory = false;
  c_.sendDirectoryEnabled = false;
  generator_->CfgFileSection = QStringLiteral("Olvanev4");
  c_.sendLog = false;
  c_.sendLogEnabled = false;
  c_.stationDatabaseEnabled = false;
}

SupportFileModel::~SupportFileModel() { generator_->setEvents(nullptr); }

int SupportFileModel::message(const QString& text, int style) {
  return messageBox(text, style, {}, view_.dialogOwner());
}

// ---- Check boxes and the cart list ----------------------------------------------------------------

void SupportFileModel::applyLogFiles() {
  c_.datePickersEnabled = c_.logFiles;
  c_.dateLabelsEnabled = c_.datePickersEnabled;
}

// The list and the Add button follow the tick. The Remove button depends on the list's state, so
// its rule has to be applied last.
void SupportFileModel::applySendCart() {
  c_.cartListEnabled = c_.sendCart;
  c_.addCartEnabled = c_.sendCart;
  applyRemoveRule();
}

void SupportFileModel::applyRemoveRule() { c_.removeCartEnabled = c_.cartListEnabled && c_.selectedCart >= 0; }

void SupportFileModel::chkLogFiles_Click(bool ticked) {
  c_.logFiles = ticked;
  applyLogFiles();
  view_.refresh();
}

void SupportFileModel::chkSendCart_Click(bool ticked) {
  c_.sendCart = ticked;
  applySendCart();
  view_.refresh();
}

// An index outside the list, such as -1 for no row, is stored as -1, so the selection is either a
// valid row or none.
void SupportFileModel::listCarts_Click(int index) {
  c_.selectedCart = index >= 0 && index < c_.carts.size() ? index : -1;
  applyRemoveRule();
  view_.refresh();
}

void SupportFileModel::cmdAddCart_Click() {
  if (!store_) return;
  QString typed;
  // A true result ends the method quietly, with the list unchanged.
  if (GoodInputBox(QStringLiteral("Enter the Cart number that you want to include in the Support File"),
                   QStringLiteral("Add Cart"), {}, int(CartStore::CartNumberMask(0).trimmed().size()), typed,
                   view_.dialogOwner(), {}, true, buttonFace()))
    return;
  const int exclamation = mb::OkOnly | mb::Exclamation;
  const QString number = typed.trimmed();
  if (!CartStore::IsValidCartNumber(typed)) {
    message(QStringLiteral("You must enter a valid Cart to include in the Support File"), exclamation);
    return;
  }
  for (const QString& entry : std::as_const(c_.carts)) {
    // An entry is the number, "-" and the title, so the first field is the number. With
    // "0123-Jingle" in the list, typing 123 is refused as a duplicate.
    if (sameCartNumber(typed, GeneralTools::ExtractField(entry, 1, QStringLiteral("-")))) {
      message(QStringLiteral("Cart ") + number + QStringLiteral(" is already added to the list"), exclamation);
      return;
    }
  }
  int status = 0;
  const PlayoutCartPtr cart = store_->lookup(typed, CartStore::kByCartNumber, &status);
  if (!cart) {
    message(QStringLiteral("Cart ") + number + QStringLiteral(" could not be read from the Soundrack"), exclamation);
    return;
  }
  // Only a negative length counts as empty; a cart of length 0 is accepted.
  if (cart->totalLength < 0) {
    message(QStringLiteral("Cart ") + number + QStringLiteral(" is empty so it cannot be included in the Support File"),
            exclamation);
    return;
  }
  // exportCarts() and the duplicate check read the number back from in front of the first "-", so
  // this form must stay in step with them. A "-" inside the title does no harm.
  c_.carts << typed + QLatin1Char('-') + cart->itemTitle;
  c_.selectedCart = int(c_.carts.size()) - 1;
  applyRemoveRule();
  view_.refresh();
  // Scrolling follows the refresh, because the new row has to be in the view before it can be
  // brought to the top.
  view_.scrollCartToTop(c_.selectedCart);
}

void SupportFileModel::cmdRemoveCart_Click() {
  if (c_.selectedCart < 0 || c_.selectedCart >= c_.carts.size()) return;
  c_.carts.removeAt(c_.selectedCart);
  // The selection stays at the same position, which is now the next cart, or moves up when the
  // last row went. Removing row 2 of rows 0 to 2 selects row 1; removing the only row gives -1.
  c_.selectedCart = GeneralTools::Clamp(c_.selectedCart, -1, int(c_.carts.size()) - 1);
  applyRemoveRule();
  view_.refresh();
}

// ---- The busy panel -------------------------------------------------------------------------------

void SupportFileModel::ShowStatusPanel(const QString& text) {
  // Each phase starts with an empty bar and a usable Stop button. stopRequest_ is left alone: only
  // a new cmdMakeFile_Click() resets it, so a Stop from an earlier phase still counts.
  c_.statusText = text;
  c_.progress = 0;
  c_.stopEnabled = true;
  c_.statusVisible = true;
  view_.refresh();
}

void SupportFileModel::HideStatusPanel() {
  c_.statusVisible = false;
  c_.statusText.clear();
  c_.progress = 0;
  c_.stopEnabled = true;
  view_.refresh();
}

// The fraction is cut off, so 41.2 and 41.9 both give 41 and cause a single redraw.
void SupportFileModel::setProgress(float percentage) {
  // The upload reports every block it sends: the window is redrawn only when the bar moves.
  const int progress = GeneralTools::Clamp(int(percentage), 0, 100);
  if (progress == c_.progress) return;
  c_.progress = progress;
  view_.refresh();
}

// Nothing is interrupted here. The flag is picked up at the generator's next progress event, which
// returns it as `cancel`; until then the panel shows that stopping is under way.
void SupportFileModel::cmdStop_Click() {
  c_.stopEnabled = false;
  stopRequest_ = true;
  c_.statusText = QStringLiteral("Stopping...");
  view_.refresh();
}

bool SupportFileModel::Form_QueryUnload() {
  // A job is still using this model and its view, so the window may only close once restore() has
  // cleared busy_.
  if (!busy_) return true;
  message(QStringLiteral("You cannot close this window while a support file is being generated/uploaded"),
          mb::OkOnly | mb::Exclamation);
  return false;
}

void SupportFileModel::cmdEditPerson_Click() { editContactDetails(); }

// False ends the retry loops of cmdMakeFile_Click() and OfferSupportFileUpload(); true makes them
// try again with the edited details.
bool SupportFileModel::editContactDetails() {
  return frmContactDetails::EditDetails(generator_->ContactDetails(), true, buttonFace(), view_.dialogOwner());
}

// ---- Making the file ------------------------------------------------------------------------------

void SupportFileModel::setWorking(bool working) {
  c_.makeFileEnabled = !working;
  c_.editPersonEnabled = !working;
  c_.supportIdEnabled = !working;
  c_.reasonEnabled = !working;
  c_.informationFrameEnabled = !working;
  c_.reasonFrameEnabled = !working;
  // These two are only switched off here. Whether they come back depends on their ticks, so
  // restore() leaves that to applySendCart() and applyLogFiles().
  if (working) {
    c_.cartListEnabled = false;
    c_.datePickersEnabled = false;
  }
}

// Every way out of cmdMakeFile_Click() after busy_ is set has to pass through here, or the window
// would stay locked. The apply methods come after setWorking(false) to work out the list and date
// controls afresh.
void SupportFileModel::restore() {
  HideStatusPanel();
  busy_ = false;
  setWorking(false);
  applySendCart();
  applyLogFiles();
  view_.setBusyPointer(false);
  view_.refresh();
}

// Adds to the generator's lists, which cmdMakeFile_Click() has just emptied. Carts are not part of
// this: exportCarts() adds them afterwards, because it can fail and end the job.
void SupportFileModel::gatherFiles() {
  SupportFileGenerator& g = *generator_;
  g.AddRegistryKey(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"));
  // The log files are picked by day serials, from the start date to the end date chosen in the
  // window.
  if (c_.logFiles && general_) {
    for (const QString& file : general_->LogFiles().GetLogFiles(DateTimeTools::DateToDaySerial(c_.startDate),
                                                                DateTimeTools::DateToDaySerial(c_.endDate)))
      g.AddFile(file);
  }
  // The name is looked up without regard to case, since file names on Linux are case-sensitive. A
  // missing or empty file is left out.
  const QString ini = findFileNoCase(SystemInfo::WindowsFolder(), QStringLiteral("OLVANE.INI"));
  if (!ini.isEmpty() && FileSystemTools::FileLength(ini) > 0) g.AddFile(ini);
  for (const QString& file : GetExtraSupportFiles()) g.AddFile(file);
  // Without a data folder neither the settings files nor the cart store's files are asked for,
  // whatever the Soundrack tick says.
  if (general_ && !general_->FileLocation(PlayoutGeneralInterface::kDataFolder).isEmpty()) {
    for (const QString& file : general_->GetFiles(PlayoutGeneralInterface::kSettingsFiles)) g.AddFile(file);
    if (c_.soundrack)
      for (const QString& file : general_->GetFiles(PlayoutGeneralInterface::kCartStoreFiles)) g.AddFile(file);
  }
}

// Stops at the first cart that fails, tells the user which one and returns false; the caller then
// gives up the whole support file and does not send it incomplete.
bool SupportFileModel::exportCarts(CartArchives& archives) {
  for (const QString& entry : std::as_const(c_.carts)) {
    const QString number = GeneralTools::ExtractField(entry, 1, QStringLiteral("-"));
    bool ok = store_ && archives.isValid();
    if (ok) {
      const QString archive = archives.nameFor(store_->CartFileName(number, CartStore::kByCartNumber), number);
      ok = store_->ExportCart(view_.dialogOwner(), number, archive);
      if (ok) {
        // Recorded only after a successful export, so that remove() deletes it at the end of the
        // job.
        archives.made(archive);
        generator_->AddFile(archive);
      }
    }
    if (!ok) {
      message(QStringLiteral("Cart ") + number.trimmed() + QStringLiteral(" could not be included"),
              mb::OkOnly | mb::Exclamation);
      return false;
    }
  }
  return true;
}

void SupportFileModel::cmdMakeFile_Click() {
  // Events run during an upload, so a second click could arrive while the first job is still in
  // progress.
  if (!c_.makeFileEnabled || busy_) return;
  // The placeholder is refused in any case and also when other text has been typed around it.
  if (c_.reason.trimmed().isEmpty() || c_.reason.contains(reasonPlaceholder(), Qt::CaseInsensitive)) {
    message(QStringLiteral("You must give a reason for this sending this Support File"), mb::OkOnly | mb::Exclamation);
    view_.setFocusTo(iSupportFileView::Control::Reason);
    return;
  }
  if (c_.sendCart && c_.carts.isEmpty()) {
    message(QStringLiteral("You must add at least one cart that you want to send, or de-select the 'Include "
                           "Audio...' option"),
            mb::OkOnly | mb::Exclamation);
    view_.setFocusTo(iSupportFileView::Control::AddCart);
    return;
  }
  // The Support ID is optional, but going on without one takes an explicit Yes; No is the default
  // button.
  if (c_.supportId.trimmed().isEmpty()) {
    const QString question =
        QStringLiteral(
            "You should enter a Support ID from Kestrune Technical Support before you create this Support "
            "File.\nIf you do not have one, you should email ") +
        supportsettings::supportEmailAddress() +
        QStringLiteral(" and you will receive a code by automated reply.\n\nDo you want to continue?");
    if (message(question, mb::YesNo | mb::Question | mb::DefaultButton2) != mb::Yes) {
      view_.setFocusTo(iSupportFileView::Control::SupportId);
      return;
    }
  }

  stopRequest_ = false;
  busy_ = true;
  view_.setBusyPointer(true);
  setWorking(true);
  ShowStatusPanel(QStringLiteral("Preparing..."));

  SupportFileGenerator& g = *generator_;
  g.LineSeparator = QStringLiteral("\r\n");
  // The same generator serves every run, so files, keys and the reference of an earlier run are
  // cleared before new ones are added.
  g.ClearFiles();
  g.ClearRegistryKeys();
  g.SupportReference.clear();
  // An ID of 1234 gives the reference "[KZN1234]"; without an ID the reference stays empty.
  if (!c_.supportId.trimmed().isEmpty()) g.SupportReference = QStringLiteral("[KZN") + c_.supportId + QLatin1Char(']');
  const ProgramIdentity& program = ProgramIdentity::current();
  g.Title = program.productName +
            QStringLiteral(" v%1.%2.%3").arg(program.major).arg(program.minor).arg(program.revision) +
            QStringLiteral(" Support File for ") + supportsettings::customerName();
  g.Reason = c_.reason;
  gatherFiles();

  // Declared here to outlive both generating and uploading, since the generator is given paths
  // into its folder.
  CartArchives archives;
  if (c_.sendCart && !exportCarts(archives)) {
    archives.remove();
    restore();
    return;
  }

  int result = g.Generate(true);
  // Repeats as long as details are missing and the user keeps confirming the dialog. Leaving the
  // dialog keeps the result at kContactDetailsMissing, so no upload is offered, but Finish() and
  // the clean-up below still run.
  while (result == SupportFileGenerator::kContactDetailsMissing) {
    if (!editContactDetails()) break;
    result = g.Generate(true);
  }
  view_.setBusyPointer(false);
  if (result == SupportFileGenerator::kGenerated) OfferSupportFileUpload();
  // Finish() comes after the offer, because both the upload and the local save work with the file
  // just generated.
  g.Finish();
  archives.remove();
  restore();
}

// Answering No saves the file locally at once. Answering Yes uploads it, and the file is still
// saved locally when the upload ends in anything but success or the user's own cancelling.
void SupportFileModel::OfferSupportFileUpload() {
  if (message(QStringLiteral("Do you want to automatically upload this Support File to Kestrune?\n\nNote that you "
                             "must be connected to the internet before clicking 'Yes'"),
              mb::YesNo | mb::Question) != mb::Yes) {
    generator_->SaveLocally();
    return;
  }
  view_.setBusyPointer(true);
  const int exclamation = mb::OkOnly | mb::Exclamation;
  int result = 0;
  // A further round happens only after an email address problem, and only if the user confirmed
  // the contact details dialog. Every other result leaves the loop after one attempt.
  for (;;) {
    QString reply;
    result = generator_->Upload(generator_->UploadSource(), supportsettings::customerIdentifier(),
                                supportsettings::customerName(), reply);
    bool again = false;
    switch (result) {
      case SupportFileGenerator::kNoConnection:
        message(QStringLiteral("You can not upload a support file because a connection to the Internet could not be "
                               "found.") +
                    uploadTail(),
                exclamation);
        break;
      case SupportFileGenerator::kNoDestination:
        message(QStringLiteral("You can not upload a support file because the information could not be read to "
                               "determine where to upload the Support File to.") +
                    uploadTail(),
                exclamation);
        break;
      case SupportFileGenerator::kInvalidEmailAddress:
        message(QStringLiteral("You must enter a valid email address to send the support file to Kestrune"),
                exclamation);
        again = editContactDetails();
        break;
      case SupportFileGenerator::kEmailAddressBlocked:
        message(QStringLiteral("You can not upload a support file because your email address has been blocked.") +
                    uploadTail(),
                exclamation);
        again = editContactDetails();
        break;
      case SupportFileGenerator::kCustomerBlocked:
        message(
            QStringLiteral("You can not upload a support file because your KZNUID has been blocked.") + uploadTail(),
            exclamation);
        break;
      // Success, cancelling and other failures need no message here; UploadFinished() and
      // UploadFailed() do the reporting for the generator's events.
      default:
        break;
    }
    if (!again) break;
  }
  view_.setBusyPointer(false);
  // After an email address problem the user did not correct, the result is still that problem, so
  // the file is saved locally here too.
  if (result != SupportFileGenerator::kUploaded && result != SupportFileGenerator::kUploadCancelled)
    generator_->SaveLocally();
}

// ---- The generator's events -----------------------------------------------------------------------

void SupportFileModel::CreateStarted() { ShowStatusPanel(QStringLiteral("Creating...")); }

void SupportFileModel::CreateProgress(float percentage, bool& cancel) {
  setProgress(percentage);
  // This is how a Stop click reaches the generator: the flag is handed over at each progress
  // report.
  cancel = stopRequest_;
}

void SupportFileModel::CreateFinished(const QString&) { HideStatusPanel(); }

void SupportFileModel::CreateFailed(qint32, const QString& description) {
  ReportError(QStringLiteral("creating the Support File - ") + description, 0, false);
  HideStatusPanel();
}

void SupportFileModel::UploadStarted() { ShowStatusPanel(QStringLiteral("Sending...")); }

void SupportFileModel::UploadProgress(float percentage, bool& cancel) {
  // Waiting events run first, so that a click on Stop is handled before stopRequest_ is read below
  // and takes effect in this same report. This is also why busy_ has to guard closing the window
  // and starting a second job.
  view_.letEventsRun();
  setProgress(percentage);
  cancel = stopRequest_;
}

void SupportFileModel::UploadFinished() {
  // The panel goes before the message box opens, so that no progress bar is left standing behind
  // it while the user reads.
  HideStatusPanel();
  message(QStringLiteral("Your Support File has been successfully sent to Kestrune"), mb::OkOnly | mb::Information);
}

void SupportFileModel::UploadFailed(qint32, const QString& description) {
  ReportError(QStringLiteral("uploading the Support File - ") + description, 0, false);
  HideStatusPanel();
}

void SupportFileModel::Warning(qint32 code, bool& cancel) {
  // Other warnings pass without a question and leave `cancel` as the generator set it. For a large
  // file, too, it is changed only when the answer is No.
  if (code != SupportFileGenerator::kLargeFileWarning) return;
  if (message(QStringLiteral("Caution - this Support File is quite large and may take some time to send.\n\nAre you "
                             "sure you want to continue?"),
              mb::YesNo | mb::Question) == mb::No)
    cancel = true;
}

void SupportFileModel::Saved(const QString& fileName) {
  message(QStringLiteral("Your Support File has been successfully saved to ") + fileName, mb::OkOnly | mb::Information);
}

void SupportFileModel::SaveFailed(const QString& fileName, const QString& description) {
  message(QStringLiteral("There was a problem saving the Support File to ") + fileName +
              QStringLiteral(" and the Description of the error was:\n\n") + description,
          mb::OkOnly | mb::Information);
}

}  // namespace kestrune
