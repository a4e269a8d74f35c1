#pragma once
// The Twitter output (type 16): posts the now-playing text through KestruneChirper.
#include "outputs/social/cSocialOutput.h"

namespace kestrune {

class cTwitterOutput : public cSocialOutput {
 public:
  static constexpr const char* kDefaultTemplate =
      "[(<KIV_NOW_ITEMTYPE>=Song)#nowplaying <KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>]";

  cTwitterOutput();

  qint32 outputType() const override;
  QString GetShortTypeDescription() const override { return QStringLiteral("Twitter"); }
  QString GetInformationString() const override { return QLatin1Char('@') + UserName; }

  // Starts the posting program for one message; nobody reads the result, which is false.
  bool PostToTwitter(const QString& message);

 protected:
  void post(const QString& message) override { PostToTwitter(message); }
};

}  // namespace kestrune
