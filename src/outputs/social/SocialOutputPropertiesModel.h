#pragma once
// What the Facebook and Twitter output dialogs do, apart from showing it: the texts of each kind,
// the fields loaded from the output, the page rule, the checks of OK and the write-back.
#include <QString>

namespace kestrune {

class cSocialOutput;

// The texts and limits in which the two dialogs differ.
struct SocialDialogKind {
  QString caption;               // window caption
  QString outputTypeLabel;       // header label
  QString userNameDescription;   // label of the user name box
  int userNameMaxLength;         // characters the user name box takes
  bool hasPage;                  // Facebook: wall or page
  QString textTab;               // tab of the template
  QString textFrameCaption;      // frame around the template
  QString emptyUserNameMessage;  // OK with a blank user name
  QString emptyPageMessage;      // OK with "Post to Page ID:" and a blank page

  static const SocialDialogKind& facebook();
  static const SocialDialogKind& twitter();
};

class SocialOutputPropertiesModel {
 public:
  static constexpr int kPageIDMaxLength = 254;

  explicit SocialOutputPropertiesModel(const SocialDialogKind& kind) : kind_(kind) {}
  const SocialDialogKind& kind() const { return kind_; }

  // The dialog's fields: the kind's texts, or those of the output's overrides and settings.
  QString caption;
  QString outputTypeLabel;
  QString iconFile;  // the override icon's file; empty for the kind's own icon
  QString simpleText;
  QString userName;
  QString pageID;
  bool postToPage = false;  // "Post to Page ID:" rather than "Post to the Wall"

  // Takes the fields from the output (none: the kind's texts and empty fields).
  void load(const cSocialOutput* output);
  // The page box is usable exactly when "Post to Page ID:" is chosen.
  bool pageBoxEnabled() const { return kind_.hasPage && postToPage; }

  enum class Field { None, UserName, PageID };
  struct Problem {
    Field field = Field::None;
    QString message;
  };
  // The first check of OK that fails, in order: a blank user name, then a blank page.
  Problem check() const;
  // Writes the fields into the output: the template and the user name as typed; the page as typed
  // when "Post to Page ID:" is chosen, else "".
  void apply(cSocialOutput& output) const;

 private:
  const SocialDialogKind& kind_;
};

}  // namespace kestrune
