// The program's one wiring step puts every seam of the layers below in force: the windows' user
// interface, the profile chooser, the file locations dialog, the windows' reading of rich text in
// template fields, the main window's audio browser, manual entry and support-file windows, the
// service window's settings and add-output dialogs, the renderers of manual social posts, and
// every output kind with its properties dialog (the custom output opens its base's).
#include <gtest/gtest.h>

#include <deque>

#include "console/ServiceConsole.h"
#include "platform/UserInterface.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/ProfileLibrary.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"
#include "shell/MainProgramWiring.h"
#include "shell/ShellWindows.h"
#include "support/TestSupport.h"
#include "templates/HtmlText.h"
#include "widgets/DialogUserInterface.h"

using namespace kestrune;

namespace {

// Empties every seam the wiring fills and puts back what it found at the end, so that a test
// after these in the same program finds the seams as they were (no output kind left registered).
class WiringScope {
 public:
  WiringScope()
      : ui_(UserInterface::install(nullptr)),
        chooser_(ProfileLibrary::setChooser({})),
        fileLocations_(PlayoutGeneralInterface::setFileLocationsOpener({})),
        richText_(htmltext::setReader({})),
        settings_(settingsDialogOpener()),
        outputType_(outputTypeChooser()),
        render_(cKIVService::setRenderFormatText({})),
        expand_(cKIVService::setExpandTemplateFiles({})) {
    setSettingsDialogOpener({});
    setOutputTypeChooser({});
    for (int type = 1; type <= kNumberOutputTypes; ++type) {
      classes_.emplace_back(type, outputfactory::Creator());
      dialogs_.emplace_back(type, outputdialogs::Dialog());
    }
  }
  ~WiringScope() {
    cKIVService::setExpandTemplateFiles(std::move(expand_));
    cKIVService::setRenderFormatText(std::move(render_));
    setOutputTypeChooser(std::move(outputType_));
    setSettingsDialogOpener(std::move(settings_));
    htmltext::setReader(std::move(richText_));
    PlayoutGeneralInterface::setFileLocationsOpener(std::move(fileLocations_));
    ProfileLibrary::setChooser(std::move(chooser_));
    UserInterface::install(std::move(ui_));
  }
  WiringScope(const WiringScope&) = delete;
  WiringScope& operator=(const WiringScope&) = delete;

 private:
  std::unique_ptr<UserInterface> ui_;
  ProfileLibrary::Chooser chooser_;
  PlayoutGeneralInterface::FileLocationsOpener fileLocations_;
  htmltext::Reader richText_;
  SettingsDialogOpener settings_;
  OutputTypeChooser outputType_;
  cKIVService::TextRenderer render_;
  cKIVService::TextRenderer expand_;
  ScopedShellWindowOpeners openers_{{}};
  std::deque<outputfactory::ScopedOutputClass> classes_;
  std::deque<outputdialogs::ScopedOutputDialog> dialogs_;
};

TEST(MainProgramWiring, PutsEveryOpenerAndOutputKindInForce) {
  WiringScope scope;
  ASSERT_FALSE(settingsDialogOpener());
  ASSERT_FALSE(outputTypeChooser());
  wireMainProgram();
  EXPECT_NE(dynamic_cast<DialogUserInterface*>(&UserInterface::current()), nullptr);
  EXPECT_TRUE(settingsDialogOpener());
  EXPECT_TRUE(outputTypeChooser());
  const ProfileLibrary::Chooser chooser = ProfileLibrary::setChooser({});
  EXPECT_TRUE(chooser) << "the profile chooser";
  ProfileLibrary::setChooser(chooser);
  const PlayoutGeneralInterface::FileLocationsOpener fileLocations =
      PlayoutGeneralInterface::setFileLocationsOpener({});
  EXPECT_TRUE(fileLocations) << "the file locations dialog";
  PlayoutGeneralInterface::setFileLocationsOpener(fileLocations);
  const htmltext::Reader richText = htmltext::setReader({});
  EXPECT_TRUE(richText) << "the windows' reading of rich text";
  htmltext::setReader(richText);
  const ShellWindowOpeners& openers = shellWindowOpeners();
  EXPECT_TRUE(openers.createCartBrowser && openers.showCartBrowser && openers.releaseCartBrowser)
      << "the audio browser";
  EXPECT_TRUE(openers.showManualEntry) << "the manual entry window";
  EXPECT_TRUE(openers.showSupportFile) << "the support-file window";
  for (int type = 1; type <= kNumberOutputTypes; ++type) {
    if (!isOutputKind(type)) continue;
    EXPECT_TRUE(outputfactory::hasOutputClass(type)) << type;
    EXPECT_EQ(outputdialogs::hasOutputDialog(type), type != outputtype::Custom) << type;
  }
}

TEST(MainProgramWiring, AManualSocialPostGoesOutRenderedNotAsTemplateText) {
  test::ScopedMachineRoot root;
  WiringScope scope;
  wireMainProgram();
  cKIVService service;
  service.ServiceName = QStringLiteral("Radio Nine");
  // A reference that names no posting program: the message is rendered, nothing is started.
  ASSERT_TRUE(service.SocialPost(QStringLiteral("none"), QStringLiteral("####On <KIV_SPECIAL_SERVICENAME>")));
  EXPECT_EQ(service.LastSocialPost, QStringLiteral("On Radio Nine"));
}

}  // namespace
