// Manual social posts of cKIVService: the message is rendered for the service and handed to the
// maker's posting programs, which run as separate processes below the Common Files folder.
#include <utility>

#include "common/TextTools.h"
#include "service/PostingPrograms.h"
#include "service/cKIVService.h"

namespace kestrune {

namespace {

cKIVService::TextRenderer& renderFormatTextHook() {
  static cKIVService::TextRenderer hook;
  return hook;
}

cKIVService::TextRenderer& expandTemplateFilesHook() {
  static cKIVService::TextRenderer hook;
  return hook;
}

}  // namespace

cKIVService::TextRenderer cKIVService::setRenderFormatText(TextRenderer renderer) {
  return std::exchange(renderFormatTextHook(), std::move(renderer));
}

cKIVService::TextRenderer cKIVService::setExpandTemplateFiles(TextRenderer expander) {
  return std::exchange(expandTemplateFilesHook(), std::move(expander));
}

bool cKIVService::SocialPost(QString SocialReference, QString SocialMessage) {
  if (SocialReference.isEmpty()) return false;

  if (const TextRenderer& render = renderFormatTextHook()) SocialMessage = render(SocialMessage, *this);
  if (const TextRenderer& expand = expandTemplateFilesHook()) SocialMessage = expand(SocialMessage, *this);
  // Only blanks make a message empty: a post of tabs or line breaks is the user's to make.
  if (TextTools::TrimBlanks(SocialMessage).isEmpty()) return false;

  LastSocialReference = SocialReference;
  LastSocialPost = SocialMessage;

  const QString number = QString::number(serviceNumber_);
  if (SocialReference.contains(QLatin1String("twit"), Qt::CaseInsensitive)) {
    posting::startProgram(
        posting::Program::Chirper,
        posting::commandArguments(posting::authReference(posting::AuthReference::ServiceTwitter) + number, {},
                                  SocialMessage));
  }
  if (SocialReference.contains(QLatin1String("face"), Qt::CaseInsensitive)) {
    posting::startProgram(
        posting::Program::Bulletin,
        posting::commandArguments(posting::authReference(posting::AuthReference::ServiceFacebook) + number,
                                  FacebookPageID, SocialMessage));
  }
  return true;
}

}  // namespace kestrune
