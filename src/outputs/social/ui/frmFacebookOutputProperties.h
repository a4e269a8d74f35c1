#pragma once
// The Facebook output's properties dialog: user name, wall or page, and the post's template.
#include "outputs/social/ui/frmSocialOutputProperties.h"

namespace kestrune {

class frmFacebookOutputProperties : public frmSocialOutputProperties {
  Q_OBJECT

 public:
  explicit frmFacebookOutputProperties(QWidget* owner = nullptr)
      : frmSocialOutputProperties(SocialDialogKind::facebook(), owner) {
    setObjectName(QStringLiteral("frmFacebookOutputProperties"));
  }
};

}  // namespace kestrune
