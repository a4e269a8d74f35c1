// The contact details that go with a support file.
#include <gtest/gtest.h>

#include "supportfile/ContactPerson.h"

namespace kestrune {
namespace {

TEST(ContactPerson, EmailAddressesThatCanBeAnswered) {
  // Blanks around an address are accepted, and one-letter names will do.
  for (const char* good : {"sam@example.org", " sam.e+kiv@mail.example.co.uk ", "a@b.c"})
    EXPECT_TRUE(ContactPerson::isValidEmailAddress(QLatin1String(good))) << good;
  // A blank or line break inside is refused, as are a domain without a dot ("sam@example") and one
  // with an empty part ("example..org").
  for (const char* bad : {"", "sam", "sam@", "@example.org", "sam@example", "sam@@example.org", "sa m@example.org",
                          "sam@example..org", "sam@exa\nmple.org"})
    EXPECT_FALSE(ContactPerson::isValidEmailAddress(QLatin1String(bad))) << bad;
}

}  // namespace
}  // namespace kestrune
