// The program's one wiring step puts every seam of the layers below in force: the windows' user
// interface, the service window's settings and add-output dialogs, every output kind with its
// properties dialog (the custom output opens its base's).
#include <gtest/gtest.h>

#include "console/ServiceConsole.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "shell/MainProgramWiring.h"
#include "widgets/DialogUserInterface.h"

using namespace kestrune;

TEST(MainProgramWiring, PutsEveryOpenerAndOutputKindInForce) {
  std::unique_ptr<UserInterface> previous = UserInterface::install(nullptr);
  ASSERT_FALSE(settingsDialogOpener());
  ASSERT_FALSE(outputTypeChooser());
  wireMainProgram();
  EXPECT_NE(dynamic_cast<DialogUserInterface*>(&UserInterface::current()), nullptr);
  EXPECT_TRUE(settingsDialogOpener());
  EXPECT_TRUE(outputTypeChooser());
  for (int type = 1; type <= kNumberOutputTypes; ++type) {
    if (!isOutputKind(type)) continue;
    EXPECT_TRUE(outputfactory::hasOutputClass(type)) << type;
    EXPECT_EQ(outputdialogs::hasOutputDialog(type), type != outputtype::Custom) << type;
  }
  setSettingsDialogOpener({});
  setOutputTypeChooser({});
  UserInterface::install(std::move(previous));
}
