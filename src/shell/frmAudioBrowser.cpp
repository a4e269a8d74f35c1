/*
 * Hosts one uAudioBrowser control in a window that is hidden, not destroyed, between uses. The
 * first show, or the first call that reads or sets the reference or sets the description, loads it
 * through ensureLoaded. From then on the control's signals drive the window: a new view mode
 * changes the size limits, and a chosen item hides it with cancelled_ false. Escape and the close
 * box hide it with cancelled_ true, and each activation clears that flag again. Unload saves the
 * settings and detaches the control.
 */
#include "shell/frmAudioBrowser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

#include "common/GeneralTools.h"
#include "playout/CartStore.h"
#include "playout/ui/uAudioBrowser.h"
#include "shell/Tools4Common.h"
#include "shell/frmMain.h"
#include "templates/GenericItemSource.h"
#include "widgets/DialogMetrics.h"
#include "widgets/KeyPreview.h"

namespace kestrune {

namespace {
const QString kCaption = QStringLiteral("Audio Browser");
}

// The values are minimum width, minimum height, maximum width, maximum height. Mode 1 has equal
// minimum and maximum, so its size is fixed; mode 2 fixes only the height at 7060; mode 3 lets
// both sides change.
std::optional<frmAudioBrowser::SizeLimits> frmAudioBrowser::limitsOfViewMode(int viewMode) {
  switch (viewMode) {
    case 1:
      return SizeLimits{10950, 9000, 10950, 9000};
    case 2:
      return SizeLimits{5610, 7060, 90000, 7060};
    case 3:
      return SizeLimits{5610, 2000, 90000, 90000};
    default:
      return std::nullopt;
  }
}

frmAudioBrowser::frmAudioBrowser(QWidget* parent)
    : AudioBrowserWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAudioBrowser"));
  setWindowTitle(kCaption);
  ctlBrowser_ = new uAudioBrowser(this);
  ctlBrowser_->setMiniBrowserMode(true);
  // The control always fills the client area.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ctlBrowser_);
  // A twip is 1/1440 inch: at 96 dots per inch, 5430 twips are 362 pixels.
  resize(twipsToPixelsX(this, kDesignWidthTwips), twipsToPixelsY(this, kDesignHeightTwips));
  connect(ctlBrowser_, &uAudioBrowser::ViewModeChanged, this, &frmAudioBrowser::applyLimits);
  connect(ctlBrowser_, &uAudioBrowser::ItemChosen, this, &frmAudioBrowser::ctlBrowser_ItemChosen);
  connect(ctlBrowser_, &uAudioBrowser::ItemSelected, this, &frmAudioBrowser::ctlBrowser_ItemSelected);
  // The handler's result tells the preview whether the key was used up.
  keyPreview_ = new KeyPreview(this, [this](QKeyEvent* key) { return Form_KeyDown(key); });
}

frmAudioBrowser::~frmAudioBrowser() = default;

// ---- Loading ---------------------------------------------------------------------------------

void frmAudioBrowser::ensureLoaded() {
  // loading_ keeps a call that arrives during Form_Load from starting a second load; loaded_ turns
  // true only once the load is complete.
  if (loaded_ || loading_) return;
  loading_ = true;
  Form_Load();
  loading_ = false;
  loaded_ = true;
}

void frmAudioBrowser::Form_Load() {
  // 1.
  resize(twipsToPixelsX(this, limits_.minWidth), height());
  // 2.
  ctlBrowser_->setOptionFlag1(true);
  ctlBrowser_->setOptionFlag2(true);
  // 3. The control may report the change too; the limits are the same either way.
  ctlBrowser_->setViewMode(2);
  applyLimits(2);
  // 4-5.
  ctlBrowser_->setCartStore(CartStore::current());
  // The control starts last, when its options, view mode and cart store are set.
  ctlBrowser_->StartBrowser();
}

void frmAudioBrowser::applyLimits(int viewMode) {
  const std::optional<SizeLimits> limits = limitsOfViewMode(viewMode);
  // A mode without limits of its own leaves both the limits and the present size alone.
  if (!limits) return;
  limits_ = *limits;
  const int minW = twipsToPixelsX(this, limits_.minWidth);
  const int maxW = twipsToPixelsX(this, limits_.maxWidth);
  const int minH = twipsToPixelsY(this, limits_.minHeight);
  const int maxH = twipsToPixelsY(this, limits_.maxHeight);
  setMinimumSize(minW, minH);
  setMaximumSize(maxW, maxH);
  // The present size is kept as far as the new limits allow. At 96 dots per inch mode 1 gives 730
  // by 600 pixels, so a window 374 pixels wide grows to 730.
  resize(GeneralTools::Clamp(width(), minW, maxW), GeneralTools::Clamp(height(), minH, maxH));
}

// ---- Members ---------------------------------------------------------------------------------

QString frmAudioBrowser::HDReference() {
  // Even reading the reference loads the window, and with it starts the control.
  ensureLoaded();
  return ctlBrowser_->HDReference();
}

void frmAudioBrowser::setHDReference(const QString& reference) {
  ensureLoaded();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ctlBrowser_->setHDReference(reference);
  QApplication::restoreOverrideCursor();
}

void frmAudioBrowser::setDescription(const QString& description) {
  ensureLoaded();
  // An empty description brings back the standard caption, but Description() then returns the
  // empty text, not the caption.
  description_ = description;
  setWindowTitle(description.isEmpty() ? kCaption : description);
}

// ---- Showing and putting away --------------------------------------------------------------

void frmAudioBrowser::showEvent(QShowEvent* event) {
  // Loading comes first because Form_Activate below works with the started control.
  ensureLoaded();
  AudioBrowserWindow::showEvent(event);
  // Shown without being activated (in front of the manual entry window), it still starts afresh.
  Form_Activate();
}

void frmAudioBrowser::changeEvent(QEvent* event) {
  AudioBrowserWindow::changeEvent(event);
  // Qt sends this event when activation is lost as well as gained, hence the test for the active
  // window. Showing and activating together run Form_Activate twice, so it must bear repetition.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) Form_Activate();
}

void frmAudioBrowser::Form_Activate() {
  // The view is refreshed on activation in every mode but 3.
  if (ctlBrowser_->ViewMode() != 3) ctlBrowser_->RefreshView();
  ctlBrowser_ItemSelected(ctlBrowser_->HDReference());
  cancelled_ = false;
}

bool frmAudioBrowser::Form_KeyDown(QKeyEvent* key) {
  qint16 flag = 0;
  // ProcessHotKey sees the key first, and the decision rests on the code it returns. Unless that
  // is Escape, false lets the key travel on.
  const qint16 code =
      ProcessHotKey(keycode::windowsKeyCode(key), keycode::windowsShiftState(key), ctlBrowser_->HDReference(), flag);
  if (code != keycode::kEscape) return false;
  putAway();
  return true;  // the key goes no further
}

// Escape and the close box: the user cancelled.
void frmAudioBrowser::putAway() {
  // The flag is set before hiding, so whatever reacts to the window's disappearance already reads
  // the right answer.
  cancelled_ = true;
  if (frmMain* main = frmMain::instance()) main->StopSpeaking();
  hide();
}

void frmAudioBrowser::closeEvent(QCloseEvent* event) {
  if (ctlBrowser_->ActivityRunning()) ctlBrowser_->StopActivity();
  // The window stays loaded; only the main window's unload at shut-down ends it.
  event->ignore();
  putAway();
}

void frmAudioBrowser::Unload() {
  // A window that was never loaded has no started browser to stop and no settings to save.
  if (!loaded_) return;
  if (ctlBrowser_->ActivityRunning()) ctlBrowser_->StopActivity();
  // Settings are saved while the browser still runs, and the store is taken away only after it has
  // stopped.
  ctlBrowser_->SaveBrowserSettings(QString::fromLatin1(kSettingsApplication), QString::fromLatin1(kSettingsSection));
  ctlBrowser_->StopBrowser();
  ctlBrowser_->setCartStore(nullptr);
  ctlBrowser_->setDirectoryUser(nullptr);
  hide();
  cancelled_ = false;
  // Any later use would run the whole load again.
  loaded_ = false;
}

// ---- The control's events ------------------------------------------------------------------

void frmAudioBrowser::ctlBrowser_ItemChosen(const QString&) {
  if (frmMain* main = frmMain::instance()) main->StopSpeaking();
  // The reference is not stored here; callers get it from the control through HDReference().
  cancelled_ = false;
  hide();
}

void frmAudioBrowser::ctlBrowser_ItemSelected(const QString& reference) {
  // Form_Activate also calls this for a window shown without activation, which must stay silent.
  if (reference.isEmpty() || !isActiveWindow()) return;
  const CartStore* store = CartStore::current();
  // Without a store, or with a reference it does not know, there is no cart and nothing is spoken.
  const PlayoutCartPtr cart = store ? store->lookup(reference, CartStore::kByLibraryReference) : nullptr;
  if (!cart) return;
  if (frmMain* main = frmMain::instance()) main->Speak(GetCartSpeechText(cart.get(), true));
}

}  // namespace kestrune
