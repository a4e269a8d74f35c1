#include "console/ui/AudioBrowserWindow.h"

#include <QPointer>
#include <QWindow>

namespace kestrune {

namespace {
// Guarded: a browser deleted by anyone reads as none.
QPointer<AudioBrowserWindow>& current() {
  static QPointer<AudioBrowserWindow> browser;
  return browser;
}
}  // namespace

AudioBrowserWindow* AudioBrowser() { return current().data(); }
void setAudioBrowser(AudioBrowserWindow* browser) { current() = browser; }

void AudioBrowserWindow::showOwnedBy(QWidget* owner) {
  winId();  // the native window, so that it can have an owner
  if (QWindow* own = windowHandle()) {
    QWindow* ownerWindow = owner ? owner->window()->windowHandle() : nullptr;
    own->setTransientParent(ownerWindow);
  }
  show();
}

}  // namespace kestrune
