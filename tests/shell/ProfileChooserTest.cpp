/*
 * Checks the profile chooser: an offer of names and a suggested index fills the list, and the
 * answer is the selected name, or an empty string when the dialog is left without one. The
 * blocking calls are worked by modal scripts, one for each way of answering. The last test goes
 * through ProfileLibrary with the dialog installed as its chooser.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "shell/frmProfileChooser.h"
#include "widgets/ModalDialog.h"

namespace kestrune {
namespace {

ProfileOffer offerOf(const QStringList& profiles, int selected) { return {profiles, selected}; }

TEST(ProfileChooser, ShowsTheOfferWithTheSuggestedProfileSelected) {
  frmProfileChooser chooser(offerOf({QStringLiteral("Profile1"), QStringLiteral("Studio"), QStringLiteral("Late")}, 1));
  ASSERT_EQ(chooser.lstProfiles()->count(), 3);
  EXPECT_EQ(chooser.lstProfiles()->item(2)->text(), QStringLiteral("Late"));
  EXPECT_EQ(chooser.selectedProfile(), QStringLiteral("Studio"));
  EXPECT_TRUE(chooser.cmdOK()->isEnabled());
  EXPECT_TRUE(chooser.cmdOK()->isDefault());

  // Nothing selected: OK cannot answer.
  frmProfileChooser none(offerOf({QStringLiteral("Profile1")}, -1));
  EXPECT_TRUE(none.selectedProfile().isEmpty());
  EXPECT_FALSE(none.cmdOK()->isEnabled());
}

TEST(ProfileChooser, OkDoubleClickAndCancelAnswer) {
  // Row 0 is suggested, so the answer "Studio" can only come from the script's own choice of row
  // 1.
  const ProfileOffer offer = offerOf({QStringLiteral("Profile1"), QStringLiteral("Studio")}, 0);
  {
    ScopedModalScript script([](QDialog& d) {
      auto& c = static_cast<frmProfileChooser&>(d);
      c.lstProfiles()->setCurrentRow(1);
      QTest::mouseClick(c.cmdOK(), Qt::LeftButton);
    });
    EXPECT_EQ(frmProfileChooser::choose(offer, nullptr), QStringLiteral("Studio"));
  }
  {
    ScopedModalScript script([](QDialog& d) {
      auto& c = static_cast<frmProfileChooser&>(d);
      // The list needs its final layout before an item's position can be clicked.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
      QListWidgetItem* item = c.lstProfiles()->item(1);
      const QPoint at = c.lstProfiles()->visualItemRect(item).center();
      // visualItemRect() is in viewport coordinates, so the clicks go to the viewport and not to
      // the list itself.
      QTest::mouseClick(c.lstProfiles()->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(c.lstProfiles()->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(frmProfileChooser::choose(offer, nullptr), QStringLiteral("Studio"));
  }
  {
    ScopedModalScript script(
        [](QDialog& d) { QTest::mouseClick(static_cast<frmProfileChooser&>(d).cmdCancel(), Qt::LeftButton); });
    EXPECT_EQ(frmProfileChooser::choose(offer, nullptr), QString());
  }
  {
    // The close box (or a shutdown) answers nothing either.
    ScopedModalScript script([](QDialog& d) { d.reject(); });
    EXPECT_EQ(frmProfileChooser::choose(offer, nullptr), QString());
  }
}

TEST(ProfileChooser, InstalledAsTheLibrarysChooser) {
  installProfileChooserDialog();
  ScopedModalScript script([](QDialog& d) {
    auto& c = static_cast<frmProfileChooser&>(d);
    QTest::mouseClick(c.cmdOK(), Qt::LeftButton);
  });
  ProfileLibrary library;
  library.setSuggestedProfile(QStringLiteral("Evening"));
  // The answer is the suggested name, accepted with OK without touching the list.
  EXPECT_EQ(library.ChooseProfile(QStringLiteral("Software\\Kestrune\\NoSuchKey")), QStringLiteral("Evening"));
  // The chooser is static, so it is cleared to keep the dialog out of later tests.
  ProfileLibrary::setChooser({});
}

}  // namespace
}  // namespace kestrune
