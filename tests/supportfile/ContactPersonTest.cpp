// The contact details that go with a support file.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/TestSupport.h"
#include "supportfile/ContactPerson.h"
#include "supportfile/frmContactDetails.h"
#include "widgets/ModalDialog.h"

namespace kestrune {
namespace {

TEST(ContactPerson, EmailAddressesThatCanBeAnswered) {
  for (const char* good : {"sam@example.org", " sam.e+kiv@mail.example.co.uk ", "a@b.c"})
    EXPECT_TRUE(ContactPerson::isValidEmailAddress(QLatin1String(good))) << good;
  for (const char* bad : {"", "sam", "sam@", "@example.org", "sam@example", "sam@@example.org", "sa m@example.org",
                          "sam@example..org", "sam@exa\nmple.org"})
    EXPECT_FALSE(ContactPerson::isValidEmailAddress(QLatin1String(bad))) << bad;
}

TEST(ContactPerson, DialogStoresTheTypedDetailsOnlyAfterOk) {
  test::ScopedMachineRoot root;
  ContactPerson person;
  person.name = QStringLiteral("Old Name");
  ASSERT_TRUE(person.save());
  for (const bool ok : {false, true}) {
    ScopedModalScript script([ok](QDialog& d) {
      auto& dialog = static_cast<frmContactDetails&>(d);
      EXPECT_EQ(dialog.txtName->text(), QStringLiteral("Old Name"));
      dialog.txtName->setText(QStringLiteral("  Sam Engineer "));
      dialog.txtEmail->setText(QStringLiteral("sam@example.org"));
      QTest::mouseClick(dialog.findChild<QPushButton*>(ok ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel")),
                        Qt::LeftButton);
    });
    ContactPerson edited;
    edited.load();
    EXPECT_EQ(edited.EditDetails(true, {}), ok);
    ContactPerson stored;
    stored.load();
    EXPECT_EQ(stored.name, ok ? QStringLiteral("Sam Engineer") : QStringLiteral("Old Name"));
    EXPECT_EQ(stored.isComplete(), ok);
    EXPECT_EQ(edited.name, stored.name);
  }
}

}  // namespace
}  // namespace kestrune
