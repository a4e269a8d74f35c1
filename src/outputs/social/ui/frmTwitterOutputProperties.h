#pragma once
// The Twitter output's properties dialog: user name and the tweet's template.
#include "outputs/social/ui/frmSocialOutputProperties.h"

namespace kestrune {

class frmTwitterOutputProperties : public frmSocialOutputProperties {
  Q_OBJECT

 public:
  explicit frmTwitterOutputProperties(QWidget* owner = nullptr)
      : frmSocialOutputProperties(SocialDialogKind::twitter(), owner) {
    setObjectName(QStringLiteral("frmTwitterOutputProperties"));
  }
};

}  // namespace kestrune
