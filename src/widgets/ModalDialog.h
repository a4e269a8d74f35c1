#pragma once
// Showing a shared dialog modally. In the programs this is QDialog::exec; a test installs a
// script that drives the shown dialog instead, so that no test waits on a modal window.
#include <QDialog>
#include <functional>

namespace kestrune {

// Shows `dialog` modally and returns when it has been hidden (or destroyed). With a script
// installed, shows it, runs the script with it and hides it if the script left it open. Where no
// box can be shown (UserInterface::boxesCanBeShown: the system closes the program, or nobody can
// see the windows) it is cancelled without being shown. Shown while another window of the program
// stays in front of all others (the splash during start-up), it stays in front too.
void execModal(QDialog& dialog);

// Installs a script for every modal dialog shown while this object lives.
class ScopedModalScript {
 public:
  explicit ScopedModalScript(std::function<void(QDialog&)> script);
  ~ScopedModalScript();

 private:
  std::function<void(QDialog&)> previous_;
};

}  // namespace kestrune
