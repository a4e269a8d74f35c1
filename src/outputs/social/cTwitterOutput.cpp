/*
 * Supplies the shared social output with the Twitter kind, its default template and the start of
 * its posting program. It has no settings of its own, so the base class's empty hooks stay in
 * place.
 */
#include "outputs/social/cTwitterOutput.h"

#include "service/OutputKinds.h"
#include "service/PostingPrograms.h"

namespace kestrune {

cTwitterOutput::cTwitterOutput() : cSocialOutput(QStringLiteral("Twitter"), QString::fromLatin1(kDefaultTemplate)) {}

qint32 cTwitterOutput::outputType() const { return outputtype::Twitter; }

// The empty second argument is the place where the Facebook output passes its page.
bool cTwitterOutput::PostToTwitter(const QString& message) {
  posting::startProgram(
      posting::Program::Chirper,
      posting::commandArguments(posting::authReference(posting::AuthReference::OutputTwitter) + UserName, {}, message));
  return false;
}

}  // namespace kestrune
