#pragma once
// The service tree of one "generation": the store-kill helper writes generation after generation
// of service 1 of "Profile1", and the test checks that the hive always holds one of them whole.
// Each generation changes every value and the number of outputs of every kind (1 to 3), so a tree
// mixed from two generations, or cut short, shows.
#include <QString>

namespace kestrune {
class cKIVService;
}

namespace kestrune::test {

class RegFile;

inline const QString kGenerationProfile = QStringLiteral("Profile1");
constexpr int kGenerationService = 1;

inline int outputsOfGeneration(int generation) { return 1 + generation % 3; }

// Sets the service's values and output lists (StoredFakeOutput objects) to the generation.
void applyGeneration(cKIVService& service, int generation);

// The generation the file holds whole (its "StripTaggedStrings" must be 0), or -1 with the reason.
int wholeGeneration(const RegFile& file, QString* why);

}  // namespace kestrune::test
