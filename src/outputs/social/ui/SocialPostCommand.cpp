/*
 * Runs one manual post from the window to the service and keeps the chosen destinations in the
 * registry between runs.
 */
#include "outputs/social/ui/SocialPostCommand.h"

#include "common/RegistryTools.h"
#include "outputs/social/ui/frmSocialMediaMessage.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"

namespace kestrune {

bool ShowSocial(cKIVService* service) {
  if (!service) return false;
  using namespace RegistryTools;
  const QString name = QStringLiteral("SocialPostReferences");
  const QString fallback = QStringLiteral("twitter");
  QString destinations = ReadString(HKEY_CURRENT_USER, ServicesKey(), name, fallback);
  QString message;
  if (!frmSocialMediaMessage::ShowSocial(destinations, message)) return false;
  // Written only after OK, so a cancelled window leaves the remembered destinations as they were.
  WriteString(HKEY_CURRENT_USER, ServicesKey(), name, destinations, fallback);
  service->SocialPost(destinations, message);
  return true;
}

}  // namespace kestrune
