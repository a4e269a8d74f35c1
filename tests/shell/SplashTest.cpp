/*
 * Tests the splash screen in two layers. The model tests work on SplashModel and its static
 * functions without a widget: the logo search, the places in twips, the icon rules and the fade of
 * the product name's colour. The window tests then check that frmSplash puts those results on its
 * labels and pictures in pixels, at 15 twips each. They share a fixture that sets a known program
 * identity and, at the end, unloads the one shared splash window before restoring the identity.
 * The last test covers which windows come up in front of the splash.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSysInfo>
#include <functional>
#include <utility>

#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "shell/SplashModel.h"
#include "shell/frmProfileChooser.h"
#include "shell/frmSplash.h"
#include "support/TestSupport.h"
#include "widgets/DialogUserInterface.h"
#include "widgets/ModalDialog.h"
#include "widgets/TopmostWindow.h"

namespace kestrune {
namespace {

// The format is given outright, so the file is a real bitmap whatever its name. A failed save ends
// only this helper, not the calling test, though the test is still marked as failed.
void writePicture(const QString& path, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(path, "BMP")) << path.toStdString();
}

// ---- The model --------------------------------------------------------------------------------

TEST(SplashModel, TheLogoSearchTakesTheFirstFileThatExists) {
  test::ScopedMachineRoot root;
  const QString program = joinPath(root.path(), QStringLiteral("OlvaneKIV4"));
  QDir().mkpath(program);
  const QString above = root.path();
  struct Case {
    QStringList present;  // relative to the machine root
    QString chosen;
  };
  // Each case pairs a winner with the candidate ranked just below it, so together they prove the
  // whole order: the program's own name, tools and logo in the program folder, then tools and logo
  // in the folder above.
  const std::vector<Case> cases{
      {{}, QStringLiteral("(stored)")},
      {{QStringLiteral("logo.bmp")}, QStringLiteral("logo.bmp")},
      {{QStringLiteral("tools.bmp"), QStringLiteral("logo.bmp")}, QStringLiteral("tools.bmp")},
      {{QStringLiteral("OlvaneKIV4/logo.bmp"), QStringLiteral("tools.bmp")}, QStringLiteral("OlvaneKIV4/logo.bmp")},
      {{QStringLiteral("OlvaneKIV4/tools.bmp"), QStringLiteral("OlvaneKIV4/logo.bmp")},
       QStringLiteral("OlvaneKIV4/tools.bmp")},
      {{QStringLiteral("OlvaneKIV4/OlvaneKIV4.bmp"), QStringLiteral("OlvaneKIV4/tools.bmp")},
       QStringLiteral("OlvaneKIV4/OlvaneKIV4.bmp")},
  };
  for (const Case& c : cases) {
    // Clears every candidate, or a file left from the previous case could win this one.
    for (const QString& f : SplashModel::logoCandidates(program, QStringLiteral("OlvaneKIV4"))) QFile::remove(f);
    // Opening for writing creates an empty file, and the temporary closes it at once. Empty is
    // enough, because the search goes by existence and not by content.
    for (const QString& f : c.present) QFile(joinPath(root.path(), f)).open(QIODevice::WriteOnly);
    const QString expected =
        c.chosen == QLatin1String("(stored)") ? QStringLiteral("(stored)") : joinPath(above, c.chosen);
    EXPECT_EQ(SplashModel::findLogoFile(program, QStringLiteral("OlvaneKIV4"), QStringLiteral("(stored)")), expected)
        << c.present.join(' ').toStdString();
  }
}

TEST(SplashModel, IconsStandInEqualCellsAndFewerIconsHideTheRest) {
  SplashModel m;
  m.placeLogo(6000, 2670);
  // Two thirds of the free width lie to the left of the logo: (7650 - 6000) * 2 / 3 = 1100.
  EXPECT_EQ(m.logo(), QRect(1100, 1440, 6000, 2670));
  // The name ends level with the logo: 3480 + 630 = 1440 + 2670 = 4110.
  EXPECT_EQ(m.productName(), QRect(120, 3480, 5225, 630));

  // Five icons are filled and then cut to three, so that icons 4 and 5 have something left over to
  // be hidden.
  m.setNumberIcons(5);
  for (int i = 1; i <= 5; ++i) m.SetIconInfo(i, QStringLiteral("local"), QStringLiteral("Step %1").arg(i));
  m.setNumberIcons(3);
  EXPECT_EQ(m.NumberIcons(), 3);
  EXPECT_EQ(m.windowHeight(), 1440 + 2670 + 1720);
  // Cells of (7650 - 120) / 3 = 2510 twips; each icon centred in its cell above its caption.
  EXPECT_EQ(m.icon(1).place, QRect(1075, 5830 - 90 - 480 - 435, 480, 480));
  EXPECT_EQ(m.icon(2).place.left(), 2510 + 1075);
  EXPECT_EQ(m.icon(1).captionPlace, QRect(90, 5830 - 90 - 435, 2450, 435));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(m.icon(i).visible && m.icon(i).captionVisible) << i;
  for (int i = 4; i <= 5; ++i) {
    EXPECT_FALSE(m.icon(i).visible) << i;
    EXPECT_TRUE(m.icon(i).picture.isEmpty()) << i;
    EXPECT_FALSE(m.icon(i).captionVisible) << i;
    // Cutting the count empties the picture but keeps the caption, unlike a count of zero below.
    EXPECT_EQ(m.icon(i).caption, QStringLiteral("Step %1").arg(i));
  }

  // None: every icon hidden and emptied, the window 720 twips shorter, the stored count kept.
  m.setNumberIcons(0);
  EXPECT_EQ(m.windowHeight(), 1440 + 2670 + 1000);
  EXPECT_EQ(m.NumberIcons(), 3);
  for (const auto& icon : m.icons()) {
    EXPECT_FALSE(icon.visible);
    EXPECT_TRUE(icon.picture.isEmpty());
    EXPECT_TRUE(icon.caption.isEmpty());
  }
}

TEST(SplashModel, SetIconInfoActsOnlyWithinTheStoredCount) {
  SplashModel m;
  m.setNumberIcons(3);
  ASSERT_TRUE(m.SetIconInfo(2, QStringLiteral("playout"), QStringLiteral("Audio Systems")));
  // Valid indexes run from 1 to the stored count of 3. These fall just outside or below it, and a
  // refused call must not move the last changed index.
  for (int index : {0, -1, 4}) {
    EXPECT_FALSE(m.SetIconInfo(index, QStringLiteral("local"), QStringLiteral("x"))) << index;
    EXPECT_EQ(m.LastIconChangedIndex(), 2) << index;
  }
  // An unknown key keeps the picture; the caption and the last index still change.
  ASSERT_TRUE(m.SetIconInfo(2, QStringLiteral("nonsense"), QStringLiteral("Still")));
  EXPECT_EQ(m.icon(2).picture, QStringLiteral("playout"));
  EXPECT_EQ(m.icon(2).caption, QStringLiteral("Still"));
  // Picture keys are matched without regard to case and kept in lower case. An empty caption is
  // accepted.
  ASSERT_TRUE(m.SetIconInfo(3, QStringLiteral("SecurityOn"), QString()));
  EXPECT_EQ(m.icon(3).picture, QStringLiteral("securityon"));
  EXPECT_EQ(m.LastIconChangedIndex(), 3);
}

TEST(SplashModel, TheFadeRunsFromWhiteToDarkGreyInFortyThreeSteps) {
  quint32 colour = SplashModel::kBackColour;
  int steps = 0;
  bool changed = true;
  while (true) {
    colour = SplashModel::fadeStep(colour, changed);
    // The call that finds nothing left to change reports so and is not counted as a step.
    if (!changed) break;
    ++steps;
    // Turns a fade that never reaches its target into a failure instead of an endless loop.
    ASSERT_LT(steps, 100);
  }
  // A channel drops by 5 a step, from 255 to 43: 42 steps reach 45, and the 43rd takes only the
  // last 2, so it does not pass the target.
  EXPECT_EQ(steps, 43);
  EXPECT_EQ(colour, 0x2B2B2Bu);
  // Channels already at or below the target stay.
  EXPECT_EQ(SplashModel::fadeStep(0x10FF20, changed), 0x10FA20u);
  EXPECT_TRUE(changed);
}

TEST(SplashModel, ServicePackTextEndsAtTheFirstNulOrComma) {
  EXPECT_EQ(SplashModel::servicePackText(QStringLiteral("Service Pack 3, v.5512")), QStringLiteral("Service Pack 3"));
  // The NUL comes before the comma here, so the text is cut at whichever is found first.
  EXPECT_EQ(SplashModel::servicePackText(QStringLiteral("Linux 6.1") + QChar(0) + QStringLiteral("junk, more")),
            QStringLiteral("Linux 6.1"));
  EXPECT_EQ(SplashModel::servicePackText(QString()), QString());
}

// ---- The window -------------------------------------------------------------------------------

class SplashWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ProgramIdentity::current();
    ProgramIdentity id;
    id.major = 4;
    id.minor = 1;
    id.revision = 12;
    id.companyName = QStringLiteral("Kestrune");
    id.legalCopyright = QStringLiteral("Copyright (C) Kestrune");
    ProgramIdentity::set(id);
  }
  void TearDown() override {
    // Unloading does nothing for tests that hold their splash as a local variable; it is for those
    // that use the shared one.
    frmSplash::unload();
    ProgramIdentity::set(saved_);
  }
  test::ScopedMachineRoot root;
  ProgramIdentity saved_;
};

TEST_F(SplashWindow, ShowsTheVersionInformationAndThePlatform) {
  frmSplash splash;
  EXPECT_EQ(splash.lblVersion()->text(), QStringLiteral("Version 4.1.12"));
  EXPECT_EQ(splash.lblCompany()->text(), QStringLiteral("Kestrune "));
  // The company panel ends 8 pixels to the right of its label.
  EXPECT_EQ(splash.picCompany()->width(), splash.lblCompany()->x() + splash.lblCompany()->width() + 8);
  EXPECT_EQ(splash.lblCopyright()->text(), QStringLiteral("Copyright (C) Kestrune"));
  EXPECT_EQ(splash.lblProductName()->text(), QStringLiteral("KIV"));
  const QString platform = QSysInfo::prettyProductName();
  // The expected text follows the machine running the test, with the caption "Platform" when the
  // system gives no name.
  EXPECT_EQ(splash.lblPlatform()->text(), platform.isEmpty() ? QStringLiteral("Platform") : platform);
  EXPECT_TRUE(splash.lblPlatformSP()->text().startsWith(QSysInfo::kernelType()));
  EXPECT_EQ(splash.lblStatus()->text(), QStringLiteral("Loading"));
  // No logo file: the stored logo, two thirds across.
  EXPECT_TRUE(splash.LogoFilename.isEmpty());
  // 6000 by 2670 twips at 15 twips a pixel give 400 by 178.
  EXPECT_EQ(splash.imgLogo()->pixmap().size(), QSize(400, 178));
  EXPECT_EQ(splash.NumberIcons(), 0);
  EXPECT_EQ(splash.productNameColour(), SplashModel::kBackColour);

  splash.SetCurrentAction(QStringLiteral("Initialising Tool"));
  EXPECT_EQ(splash.lblStatus()->text(), QStringLiteral("Initialising Tool"));
}

TEST_F(SplashWindow, ALogoFileReplacesTheStoredLogoUnlessItIsNoPicture) {
  const QString program = ProgramIdentity::current().programFolder();
  writePicture(joinPath(program, QStringLiteral("tools.bmp")), QSize(300, 120));
  {
    frmSplash splash;
    EXPECT_EQ(splash.LogoFilename, joinPath(program, QStringLiteral("tools.bmp")));
    EXPECT_EQ(splash.imgLogo()->pixmap().size(), QSize(300, 120));
    // (7650 - 300 * 15) * 2 / 3 twips from the left.
    EXPECT_EQ(splash.model().logo().left(), 2100);
  }
  // This name ranks ahead of tools.bmp, which is still there. The search stops at the first
  // existing file, so an unreadable one leads to the stored logo and not to the next candidate.
  QFile garbage(joinPath(program, QStringLiteral("OlvaneKIV4.bmp")));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("this is no picture");
  garbage.close();
  frmSplash splash;
  EXPECT_EQ(splash.LogoFilename, garbage.fileName());
  EXPECT_EQ(splash.imgLogo()->pixmap().size(), QSize(400, 178));
}

TEST_F(SplashWindow, IconsShowTheirPicturesAndCaptionsAndTheFadeRunsOnce) {
  frmSplash* splash = frmSplash::load();
  // Loading again returns the window already loaded; there is one until unload().
  EXPECT_EQ(frmSplash::load(), splash);
  splash->setNumberIcons(2);
  splash->SetIconInfo(1, QStringLiteral("local"), QStringLiteral("Local Settings"));
  splash->SetIconInfo(2, QStringLiteral("playout"), QStringLiteral("Audio Systems"));
  const int heightWithIcons = splash->height();
  ASSERT_NE(splash->imgIcon(2), nullptr);
  EXPECT_FALSE(splash->imgIcon(2)->pixmap().isNull());
  EXPECT_EQ(splash->lblIconDescription(2)->text(), QStringLiteral("Audio Systems"));
  // Icon widgets exist only up to the count that was set, so the third is null.
  EXPECT_EQ(splash->imgIcon(3), nullptr);

  splash->showModeless();
  EXPECT_TRUE(splash->isVisible());
  // The fade is finished by the time showModeless() returns, so the final colour can be checked at
  // once.
  EXPECT_TRUE(splash->faded());
  EXPECT_EQ(splash->productNameColour(), 0x2B2B2Bu);
  EXPECT_TRUE(splash->imgIcon(1)->isVisible());
  splash->hide();
  // Showing the splash again must not start the fade over from the back colour.
  splash->showModeless();
  EXPECT_EQ(splash->productNameColour(), 0x2B2B2Bu);

  splash->setNumberIcons(0);
  EXPECT_EQ(splash->height(), heightWithIcons - 48);  // 720 twips
  // The widget still exists after the count went to zero, since the icons are hidden and emptied
  // rather than removed.
  EXPECT_FALSE(splash->imgIcon(1)->isVisible());
  EXPECT_TRUE(splash->lblIconDescription(1)->text().isEmpty());

  frmSplash::unload();
  EXPECT_EQ(frmSplash::loaded(), nullptr);
}

// The splash stays in front of every window, so what asks during start-up (a problem with the
// settings, the debug folder, the profile) comes up in front of it too, or nobody could answer it.
// Without the splash such a window stays in front of nothing.
TEST_F(SplashWindow, WhatAsksWhileItShowsComesUpInFrontOfIt) {
  DialogUserInterface ui;
  // Each entry blocks in a modal dialog until the script below rejects it.
  const std::pair<const char*, std::function<void()>> asking[] = {
      {"a message box",
       [&] { ui.messageBox(QStringLiteral("The Debug Files folder could not be created"), mb::OkOnly, {}, nullptr); }},
      {"the profile chooser",
       [] {
         frmProfileChooser::choose(ProfileOffer{{QStringLiteral("Studio")}, 0}, nullptr);
       }},
  };
  for (bool splashShown : {true, false}) {
    if (splashShown) frmSplash::load()->showModeless();
    // In the second round nothing is loaded, so a null window has to count as not topmost.
    ASSERT_EQ(isTopmost(frmSplash::loaded()), splashShown);
    for (const auto& [name, ask] : asking) {
      // Starts as the opposite of what is expected, so the check fails if the dialog never opens
      // and the script never runs.
      bool inFront = !splashShown;
      // Has to be in place before ask(), which does not return until the dialog is closed.
      ScopedModalScript script([&](QDialog& d) {
        inFront = isTopmost(&d);
        d.reject();
      });
      ask();
      EXPECT_EQ(inFront, splashShown) << name << (splashShown ? " under the splash" : " in front without a splash");
    }
    // Without this the shared splash would still be loaded in the round that tests its absence.
    frmSplash::unload();
  }
}

}  // namespace
}  // namespace kestrune
