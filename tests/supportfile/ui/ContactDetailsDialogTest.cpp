// The contact dialog of the support file: what it keeps and stores.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/TestSupport.h"
#include "supportfile/ContactPerson.h"
#include "supportfile/ui/frmContactDetails.h"
#include "widgets/ModalDialog.h"

namespace kestrune {
namespace {

TEST(ContactPerson, DialogStoresTheTypedDetailsOnlyAfterOk) {
  test::ScopedMachineRoot root;
  ContactPerson person;
  person.name = QStringLiteral("Old Name");
  ASSERT_TRUE(person.save());
  // Cancel has to come first: the dialog is expected to open with "Old Name" both times, and the
  // OK pass overwrites it.
  for (const bool ok : {false, true}) {
    // Set up before EditDetails, which does not return until the dialog is closed.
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
    EXPECT_EQ(frmContactDetails::EditDetails(edited, true, {}), ok);
    ContactPerson stored;
    stored.load();
    // The blanks typed around the name are gone: "  Sam Engineer " is stored as "Sam Engineer".
    EXPECT_EQ(stored.name, ok ? QStringLiteral("Sam Engineer") : QStringLiteral("Old Name"));
    // After Cancel only the name saved at the start is there, which does not make a complete
    // contact.
    EXPECT_EQ(stored.isComplete(), ok);
    EXPECT_EQ(edited.name, stored.name);
  }
}

}  // namespace
}  // namespace kestrune
