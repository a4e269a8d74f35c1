/*
 * Supplies the functions through which the shell creates, shows and releases a single shared audio
 * browser and opens manual entry windows. The browser lives behind AudioBrowser and
 * setAudioBrowser, and each function looks it up when called, so they can be installed before one
 * exists. Showing does nothing until a browser has been created.
 */
#include "shell/AudioBrowserOpeners.h"

#include "console/ui/frmManualKIV.h"
#include "console/ui/frmService.h"
#include "shell/frmAudioBrowser.h"

namespace kestrune {

ShellWindowOpeners audioBrowserOpeners() {
  ShellWindowOpeners openers;
  openers.createCartBrowser = [] {
    // A second call keeps the existing browser.
    if (!AudioBrowser()) setAudioBrowser(new frmAudioBrowser);
  };
  openers.showCartBrowser = [] {
    if (AudioBrowserWindow* browser = AudioBrowser()) {
      browser->showOwnedBy(nullptr);
      browser->raise();
      browser->activateWindow();
    }
  };
  openers.releaseCartBrowser = [] {
    AudioBrowserWindow* browser = AudioBrowser();
    if (!browser) return;
    browser->Unload();
    // Cleared before the delete, so that code running during destruction cannot find a
    // half-destroyed browser.
    setAudioBrowser(nullptr);
    delete browser;
  };
  openers.showManualEntry = [](frmService* window, const ManualEntryPresets& presets, QWidget* owner) {
    if (!window) return;
    frmManualKIV* manual = frmManualKIV::load(owner);
    // The presets and the service are set before the window shows.
    manual->presetShowInfo(presets.presenterFullname, presets.presenterReference, presets.showReference,
                           presets.showTitle);
    manual->setUpdateService(&window->console());
    manual->showModeless();
  };
  return openers;
}

void installAudioBrowserOpeners() {
  // Moved member by member, because assigning the whole structure would empty the openers set
  // elsewhere.
  ShellWindowOpeners mine = audioBrowserOpeners();
  ShellWindowOpeners& openers = shellWindowOpeners();
  openers.createCartBrowser = std::move(mine.createCartBrowser);
  openers.showCartBrowser = std::move(mine.showCartBrowser);
  openers.releaseCartBrowser = std::move(mine.releaseCartBrowser);
  openers.showManualEntry = std::move(mine.showManualEntry);
}

}  // namespace kestrune
