// What the service window and the output libraries share beside the output contract: the guarded
// callback an output keeps, and the table of properties dialogs.
#include <gtest/gtest.h>

#include <QObject>

#include "FakeOutput.h"
#include "service/OutputDialogs.h"
#include "service/iKIVOutputCallback.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Has no QObject base, unlike WindowCallback, so the two cover a callback whose destruction Qt can
// track and one where it cannot.
struct PlainCallback : iKIVOutputCallback {
  int reports = 0;
  void UpdateStatusDisplay(iKIVOutput*) override { ++reports; }
};

struct WindowCallback : QObject, iKIVOutputCallback {
  int reports = 0;
  void UpdateStatusDisplay(iKIVOutput*) override { ++reports; }
};

}  // namespace

TEST(OutputCallbackRef, ForgetsAWindowThatWasDestroyedAndKeepsAPlainCallback) {
  // On the heap, so that it can be destroyed while the reference still exists.
  auto* window = new WindowCallback;
  OutputCallbackRef toWindow(window);
  toWindow.UpdateStatusDisplay(nullptr);
  EXPECT_EQ(window->reports, 1);
  delete window;
  EXPECT_FALSE(toWindow);
  toWindow.UpdateStatusDisplay(nullptr);  // must not reach the dead window

  PlainCallback plain;
  OutputCallbackRef toPlain(&plain);
  toPlain.UpdateStatusDisplay(nullptr);
  EXPECT_EQ(plain.reports, 1);
  // A plain callback has to be detached by hand. The later report then goes nowhere and the count
  // stays at 1.
  toPlain.reset();
  toPlain.UpdateStatusDisplay(nullptr);
  EXPECT_EQ(plain.reports, 1);
}

TEST(OutputDialogs, ShowsTheRegisteredDialogOfAKindAndNothingForOthers) {
  Journal journal;
  auto output = makeOutput(&journal, outputtype::HTTP, "http");
  EXPECT_EQ(outputdialogs::showOutputDialog(outputtype::HTTP, output), nullptr) << "no dialog yet";
  {
    // A dialog that returns null stands for a cancelled one, and the caller gets that null.
    outputdialogs::ScopedOutputDialog cancels(outputtype::HTTP, [](const iKIVOutputPtr&, QWidget*) { return nullptr; });
    EXPECT_EQ(outputdialogs::showOutputDialog(outputtype::HTTP, output), nullptr);
    // Takes over from the cancelling dialog while both objects live, and returns the very output
    // it was given.
    outputdialogs::ScopedOutputDialog confirms(outputtype::HTTP, [](const iKIVOutputPtr& o, QWidget*) { return o; });
    EXPECT_EQ(outputdialogs::showOutputDialog(outputtype::HTTP, output), output);
    // Type 4 names no kind, so it is refused.
    EXPECT_FALSE(outputdialogs::registerOutputDialog(4, [](const iKIVOutputPtr& o, QWidget*) { return o; }));
  }
  EXPECT_FALSE(outputdialogs::hasOutputDialog(outputtype::HTTP)) << "the scoped dialogs are gone again";
}
