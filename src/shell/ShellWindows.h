#pragma once
// Windows that the main window's menus open but that are built with their own subsystem: the
// audio browser, the manual entry window and the support-file window. Each is installed once,
// before the main window loads, by the code that builds it; while none is installed the menu
// entry does nothing.
#include <QString>
#include <functional>

class QWidget;

namespace kestrune {

class frmService;

// What the manual entry window is preset with: the active service's presenter and show, in their
// readable form.
struct ManualEntryPresets {
  QString presenterFullname;
  QString presenterReference;
  QString showReference;
  QString showTitle;
};

struct ShellWindowOpeners {
  // The main window loads: the audio browser is made, neither loaded nor shown.
  std::function<void()> createCartBrowser;
  // The audio browser, shown without waiting and without an owner.
  std::function<void()> showCartBrowser;
  // The main window unloads: the audio browser, when there is one, is unloaded and released.
  std::function<void()> releaseCartBrowser;
  // The manual entry window for `window`'s service, preset, shown without waiting over `owner`.
  std::function<void(frmService* window, const ManualEntryPresets& presets, QWidget* owner)> showManualEntry;
  // The support-file window, shown without waiting over `owner`.
  std::function<void(QWidget* owner)> showSupportFile;
};

// The openers in force (all empty until installed).
ShellWindowOpeners& shellWindowOpeners();

// Tests: these openers for the lifetime of the object, then the ones before.
class ScopedShellWindowOpeners {
 public:
  explicit ScopedShellWindowOpeners(ShellWindowOpeners openers) : previous_(std::move(shellWindowOpeners())) {
    shellWindowOpeners() = std::move(openers);
  }
  ~ScopedShellWindowOpeners() { shellWindowOpeners() = std::move(previous_); }
  ScopedShellWindowOpeners(const ScopedShellWindowOpeners&) = delete;
  ScopedShellWindowOpeners& operator=(const ScopedShellWindowOpeners&) = delete;

 private:
  ShellWindowOpeners previous_;
};

}  // namespace kestrune
