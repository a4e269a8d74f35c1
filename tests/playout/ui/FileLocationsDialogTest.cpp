// The file-locations dialog: what it stores and its keys.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "platform/Paths.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/ui/frmFileLocations.h"
#include "support/DialogKeyChecks.h"
#include "support/TestSupport.h"
#include "widgets/ModalDialog.h"

namespace kestrune {
namespace {

TEST(FileLocations, TheDialogStoresOnOkOnly) {
  test::ScopedMachineRoot root;
  // The guard puts the earlier opener back however the test ends, including an early return from
  // an ASSERT. The lambda is mutable because it moves the captured opener out.
  const auto restore = qScopeGuard([previous = PlayoutGeneralInterface::setFileLocationsOpener({})]() mutable {
    PlayoutGeneralInterface::setFileLocationsOpener(std::move(previous));
  });
  installFileLocationsDialog();
  PlayoutGeneralInterface general;
  const QString wanted = joinPath(root.path(), QStringLiteral("templates"));
  auto typeInto = [&wanted](frmFileLocations& d, bool ok) {
    QLineEdit* box = d.findChild<QLineEdit*>(QStringLiteral("txtFolder12"));
    ASSERT_NE(box, nullptr);
    // Typing would otherwise insert into the folder already shown instead of replacing it.
    box->selectAll();
    QTest::keyClicks(box, wanted);
    QTest::mouseClick(ok ? d.cmdOK() : d.cmdCancel(), Qt::LeftButton);
  };
  {
    // The script must be in place before ShowFileLocations, because that call does not return
    // until the dialog closes. Here the new folder is typed and then cancelled, so the result is
    // false and the default stays.
    ScopedModalScript script([&](QDialog& d) { typeInto(static_cast<frmFileLocations&>(d), false); });
    EXPECT_FALSE(general.ShowFileLocations(true, true, false));
  }
  EXPECT_EQ(general.FileLocation(12), PlayoutGeneralInterface::defaultFileLocation(12));
  {
    ScopedModalScript script([&](QDialog& d) { typeInto(static_cast<frmFileLocations&>(d), true); });
    EXPECT_TRUE(general.ShowFileLocations(true, true, true));
  }
  EXPECT_EQ(general.FileLocation(12), wanted);
  {
    // OK without a change changes nothing.
    ScopedModalScript script(
        [](QDialog& d) { QTest::mouseClick(static_cast<frmFileLocations&>(d).cmdOK(), Qt::LeftButton); });
    // The result reports a changed folder, not the button pressed: OK on unchanged folders gives
    // false as well.
    EXPECT_FALSE(general.ShowFileLocations(true, true, false));
  }
}

TEST(FileLocations, EnterOnAFocusedButtonPressesThatButton) {
  test::ScopedMachineRoot root;
  frmFileLocations dialog;
  // The helper lists the buttons that failed the check, so an empty list is the pass.
  EXPECT_EQ(test::enterOnEachFocusedButton(dialog), QStringList());
}

}  // namespace
}  // namespace kestrune
