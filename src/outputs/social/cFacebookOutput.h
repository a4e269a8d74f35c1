#pragma once
// The Facebook output (type 17): posts the now-playing text through KestruneBulletin, to the
// user's own wall or to a page.
#include "outputs/social/cSocialOutput.h"

namespace kestrune {

class cFacebookOutput : public cSocialOutput {
 public:
  static constexpr const char* kDefaultTemplate =
      "[(<KIV_NOW_ITEMTYPE>=Song)Now playing: <KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>]";

  QString PageID;  // the page to post to; "" posts to the user's own wall

  cFacebookOutput();

  qint32 outputType() const override;
  QString GetShortTypeDescription() const override { return QStringLiteral("Facebook"); }
  QString GetInformationString() const override { return UserName; }

  // Starts the posting program for one message; nobody reads the result, which is false.
  bool PostToFacebook(const QString& message);

 protected:
  void post(const QString& message) override { PostToFacebook(message); }
  void saveOwnSettings(const QString& key) override;
  void readOwnSettings(const QString& key) override;
};

}  // namespace kestrune
