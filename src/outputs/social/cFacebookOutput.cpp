/*
 * Adds to the shared social output the page setting and the start of the posting program. The base
 * class decides when to post and calls post(), and it calls the two settings methods with the
 * output's registry key.
 */
#include "outputs/social/cFacebookOutput.h"

#include "common/RegistryTools.h"
#include "service/OutputKinds.h"
#include "service/PostingPrograms.h"

namespace kestrune {

cFacebookOutput::cFacebookOutput() : cSocialOutput(QStringLiteral("Facebook"), QString::fromLatin1(kDefaultTemplate)) {}

qint32 cFacebookOutput::outputType() const { return outputtype::Facebook; }

// The account reference is a fixed part followed by the user name; PageID is passed even when
// empty, which stands for the wall.
bool cFacebookOutput::PostToFacebook(const QString& message) {
  posting::startProgram(
      posting::Program::Bulletin,
      posting::commandArguments(posting::authReference(posting::AuthReference::OutputFacebook) + UserName, PageID,
                                message));
  return false;
}

void cFacebookOutput::saveOwnSettings(const QString& key) {
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, key, QStringLiteral("PageID"), PageID);
}

void cFacebookOutput::readOwnSettings(const QString& key) {
  PageID = RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, key, QStringLiteral("PageID"));
}

}  // namespace kestrune
