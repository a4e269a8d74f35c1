/*
 * Carries the settings of a social output into the dialog's fields and back. The order is load,
 * then the user's changes, then check, and apply only once check reports Field::None, since apply
 * tests nothing itself. The kind supplies the texts and says whether there is a page to choose.
 */
#include "outputs/social/SocialOutputPropertiesModel.h"

#include "common/TextTools.h"
#include "outputs/social/cFacebookOutput.h"

namespace kestrune {

// The values are matched to the struct's fields by position, so both must change together. The
// static object lives until the program ends, which lets a model keep a mere reference to it.
const SocialDialogKind& SocialDialogKind::facebook() {
  static const SocialDialogKind kind{QStringLiteral("Facebook Output Properties"),
                                     QStringLiteral("Post to Facebook"),
                                     QStringLiteral("Facebook Username:"),
                                     50,
                                     true,
                                     QStringLiteral("Post Format:"),
                                     QStringLiteral("Format to use when creating the Post that will be sent:"),
                                     QStringLiteral("You must enter your Facebook Username"),
                                     QStringLiteral("You must enter a valid Facebook Page ID number")};
  return kind;
}

// The page message is empty because check() does not use it while hasPage is false.
const SocialDialogKind& SocialDialogKind::twitter() {
  static const SocialDialogKind kind{QStringLiteral("Twitter Output Properties"),
                                     QStringLiteral("Post to Twitter"),
                                     QStringLiteral("Twitter Username:"),
                                     15,
                                     false,
                                     QStringLiteral("Tweet Format:"),
                                     QStringLiteral("Format to use when creating the Tweet that will be sent:"),
                                     QStringLiteral("You must enter your Twitter Username"),
                                     QString()};
  return kind;
}

// Every field is reset first, so a second load keeps nothing of the output before.
void SocialOutputPropertiesModel::load(const cSocialOutput* output) {
  caption = kind_.caption;
  outputTypeLabel = kind_.outputTypeLabel;
  iconFile.clear();
  simpleText.clear();
  userName.clear();
  pageID.clear();
  postToPage = false;
  if (!output) return;
  // An override of "Chat" gives the header "Send to Chat" and the caption "Chat Output
  // Properties".
  if (!output->CaptionOverride.isEmpty()) {
    outputTypeLabel = QStringLiteral("Send to ") + output->CaptionOverride;
    caption = output->CaptionOverride + QStringLiteral(" Output Properties");
  }
  iconFile = output->IconOverride;
  simpleText = output->SimpleTextFormat();
  userName = output->UserName;
  if (const auto* facebook = dynamic_cast<const cFacebookOutput*>(output); facebook && kind_.hasPage) {
    pageID = facebook->PageID;
    // The choice between wall and page is not stored on its own; it follows from whether a page is
    // set.
    postToPage = !pageID.isEmpty();
  }
}

// Trimming serves the test alone: a name of three blanks fails, but " bob" passes and is written
// with its blank.
SocialOutputPropertiesModel::Problem SocialOutputPropertiesModel::check() const {
  if (TextTools::TrimBlanks(userName).isEmpty()) return {Field::UserName, kind_.emptyUserNameMessage};
  if (kind_.hasPage && postToPage && TextTools::TrimBlanks(pageID).isEmpty())
    return {Field::PageID, kind_.emptyPageMessage};
  return {};
}

// Choosing the wall clears the output's page, so the next load comes up with the wall chosen
// again.
void SocialOutputPropertiesModel::apply(cSocialOutput& output) const {
  output.setSimpleTextFormat(simpleText);
  output.UserName = userName;
  if (auto* facebook = dynamic_cast<cFacebookOutput*>(&output); facebook && kind_.hasPage)
    facebook->PageID = postToPage ? pageID : QString();
}

}  // namespace kestrune
