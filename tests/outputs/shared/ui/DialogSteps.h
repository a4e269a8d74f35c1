#pragma once
// Driving modal dialogs in the tests: one step per dialog shown, in order.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

#include "widgets/ModalDialog.h"

namespace kestrune::test {

// Runs one step for each modal dialog shown while it lives; a dialog with no step left fails the
// test (and is closed as by Cancel), and so does a step left over. `shown` lists the dialogs'
// object names.
class ModalSteps {
 public:
  std::deque<std::function<void(QDialog&)>> steps;
  QStringList shown;

  ~ModalSteps() { EXPECT_TRUE(steps.empty()) << steps.size() << " dialog(s) expected but not shown"; }

 private:
  ScopedModalScript script_{[this](QDialog& d) {
    shown << d.objectName();
    if (steps.empty()) {
      ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
      return;
    }
    auto step = std::move(steps.front());
    steps.pop_front();
    step(d);
  }};
};

// Lets a dialog that has just been shown run its first activation.
inline void activate() { QCoreApplication::processEvents(); }

}  // namespace kestrune::test
