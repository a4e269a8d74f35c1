/*
 * Checks the fixed tables that turn a type number into its kind key and trace word, and a status
 * code into its text. Each table also gets numbers outside it, which must give an empty key or
 * "Unknown".
 */
#include <gtest/gtest.h>

#include "service/OutputKinds.h"

using namespace kestrune;

TEST(OutputKinds, KindKeysAndTraceWordsOfTheNineTypes) {
  struct Row {
    int type;
    const char* key;
    const char* word;
  };
  // Type 15 is the one row whose two texts differ: its key is "FileFTP" but traces say "Web".
  const Row rows[] = {{1, "DAB", "DAB"},       {2, "Encoder", "Encoder"},   {3, "Custom", "Custom"},
                      {5, "Serial", "Serial"}, {9, "KIVRelay", "KIVRelay"}, {14, "HTTP", "HTTP"},
                      {15, "FileFTP", "Web"},  {16, "Twitter", "Twitter"},  {17, "Facebook", "Facebook"}};
  for (const Row& r : rows) {
    EXPECT_TRUE(isOutputKind(r.type)) << r.type;
    EXPECT_EQ(outputKindKey(r.type), QLatin1String(r.key)) << r.type;
    EXPECT_EQ(outputTraceWord(r.type), QLatin1String(r.word)) << r.type;
  }
  // The gaps between used numbers, plus values just beyond both ends.
  for (int unused : {0, 4, 6, 7, 8, 10, 11, 12, 13, 18, -1}) {
    EXPECT_FALSE(isOutputKind(unused)) << unused;
    EXPECT_TRUE(outputKindKey(unused).isEmpty()) << unused;
  }
  // This is the highest type number, not the count of kinds, which is nine.
  EXPECT_EQ(kNumberOutputTypes, 17);
}

TEST(OutputKinds, StandardStatusTextsAndUnknownCodes) {
  const std::pair<int, const char*> rows[] = {{0, "Off"},       {1, "Connecting"}, {2, "Connected"}, {3, "Logging On"},
                                              {4, "OK"},        {5, "Error"},      {9, "Starting"},  {10, "Paused"},
                                              {11, "Stopping"}, {12, "Stopped"},   {6, "Unknown"},   {8, "Unknown"},
                                              {13, "Unknown"},  {-1, "Unknown"},   {99, "Unknown"}};
  for (const auto& [code, text] : rows) EXPECT_EQ(standardStatusText(code), QLatin1String(text)) << code;
}
