// The output factory: classes registered by type number, found by type number or kind key.
#include <gtest/gtest.h>

#include <stdexcept>

#include "StoredFakeOutput.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"

using namespace kestrune;
using namespace kestrune::outputfactory;

TEST(OutputFactory, MakesTheRegisteredClassByNumberOrKindKey) {
  test::ScopedStoredFakeClasses classes;
  for (int type : kOutputTypesInUpdateOrder) {
    ASSERT_TRUE(createOutput(type)) << type;
    EXPECT_EQ(createOutput(type)->outputType(), type);
    EXPECT_EQ(createOutput(outputKindKey(type).toLower())->outputType(), type) << "kind keys ignore case";
    // Both temporaries live until the comparison ends, so a freed address cannot be reused and
    // make two objects look equal.
    EXPECT_NE(createOutput(type), createOutput(type)) << "a new object every time";
  }
  struct Case {
    const char* key;
    bool previous;
    int type;
  };
  // The flag admits the old kind keys: "Web" gives 0 without it and FileFTP with it. An empty key
  // and a key such as "Output1" give 0, meaning no type.
  for (const Case c :
       {Case{"Web", false, 0}, Case{"Web", true, outputtype::FileFTP}, Case{"file", true, outputtype::FileFTP},
        Case{"HTTPRequest", true, outputtype::HTTP}, Case{"HTTPRequest", false, 0},
        Case{"Serial", true, outputtype::Serial}, Case{"", true, 0}, Case{"Output1", false, 0}})
    EXPECT_EQ(outputTypeOfKindKey(c.key, c.previous), c.type) << c.key << " " << c.previous;
  EXPECT_FALSE(createOutput("Web")) << "old kind keys name no class of their own";
}

TEST(OutputFactory, TypesWithoutAClassOrAWorkingCreatorGiveNone) {
  // Type 4 lies between used numbers but names no kind, so registration is refused and
  // createOutput finds nothing later.
  EXPECT_FALSE(registerOutputClass(4, [] { return std::make_shared<test::StoredFakeOutput>(4); }));
  EXPECT_FALSE(registerOutputClass(0, [] { return nullptr; }));
  EXPECT_FALSE(createOutput(4));
  EXPECT_FALSE(createOutput(99));
  {
    // The creator's exception must end in an empty pointer instead of reaching the caller.
    // hasOutputClass still answers true because it reports the registration, not whether creation
    // works.
    ScopedOutputClass failing(outputtype::DAB, []() -> iKIVOutputPtr { throw std::runtime_error("no library"); });
    EXPECT_TRUE(hasOutputClass(outputtype::DAB));
    EXPECT_FALSE(createOutput(outputtype::DAB));
  }
  EXPECT_FALSE(hasOutputClass(outputtype::DAB)) << "the scope restores what was there";
}
