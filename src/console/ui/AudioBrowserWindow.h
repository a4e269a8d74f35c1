#pragma once
// The program's one audio browser window as the service console's windows use it: the main window
// creates it hidden at start-up and unloads it at shut-down; the manual entry window borrows it to
// pick a cart. The window itself lives with the main window (shell/frmAudioBrowser).
#include <QString>
#include <QWidget>

namespace kestrune {

class AudioBrowserWindow : public QWidget {
 public:
  using QWidget::QWidget;

  // The library reference of the browser's current item; writing one moves the browser to it.
  virtual QString HDReference() = 0;
  virtual void setHDReference(const QString& reference) = 0;
  // The prompt the caption shows ("" for the window's own caption).
  virtual QString Description() const = 0;
  virtual void setDescription(const QString& description) = 0;
  // True after the user dismissed the browser (Escape, the close box); false after a choice.
  virtual bool Cancelled() const = 0;
  // Shut-down: the browser stops and lets go of the cart store; the caller then deletes it.
  virtual void Unload() = 0;

  // Shows the browser without waiting, in front of `owner`'s window (none: free-standing).
  void showOwnedBy(QWidget* owner);
};

// The program-wide audio browser, or none (before start-up made it, after shut-down released it).
AudioBrowserWindow* AudioBrowser();
void setAudioBrowser(AudioBrowserWindow* browser);

}  // namespace kestrune
