#pragma once
// The user's reference of the template tags (docs/template-tags.md): every word of the field
// catalogue with what it gives, the selectors, case suffixes, modes and sections around them, and
// examples that the tests render against a sample service.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrune {

class cKIVService;

namespace tagreference {

struct Example {
  QString templateText;
  QString result;       // what the template gives against the sample service
  int mode = 0;         // rendermode
  QString ownTemplate;  // what <KIV_SIMPLETEXT> stands for
};

// The whole page in Markdown.
QString markdown();

// Every example the page shows.
std::vector<Example> examples();

// Puts the sample items and values the examples read into `service`; the date examples read the
// clock at sampleMoment().
void fillSampleService(cKIVService& service);
QDateTime sampleMoment();

// Catalogue words without a description, and described words the catalogue does not hold.
QStringList descriptionMismatches();

// Words of the Special group the service understands beside those of the catalogue.
QStringList extraSpecialWords();

}  // namespace tagreference
}  // namespace kestrune
