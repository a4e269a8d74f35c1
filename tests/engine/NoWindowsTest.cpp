// The engine runs without the window libraries: none of Qt's Gui or Widgets libraries is loaded
// into this program (the libraries it links, and theirs).
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> loadedObjects() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

TEST(NoWindows, NoQtGuiOrWidgetsLibraryIsLoaded) {
  const std::vector<std::string> loaded = loadedObjects();
  ASSERT_FALSE(loaded.empty());
  bool core = false;
  for (const std::string& name : loaded) {
    core = core || name.find("libQt6Core.so") != std::string::npos;
    EXPECT_EQ(name.find("libQt6Gui"), std::string::npos) << name;
    EXPECT_EQ(name.find("libQt6Widgets"), std::string::npos) << name;
  }
  EXPECT_TRUE(core) << "the look at the loaded libraries sees Qt Core";
}

}  // namespace
