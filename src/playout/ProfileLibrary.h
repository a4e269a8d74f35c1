#pragma once
// The playout system's profile library. A profile is a subkey of HKEY_LOCAL_MACHINE
// "Software\Kestrune\Olvane v3\Profiles" that holds the profile's own settings (its audio
// settings, for one); opening a profile through the general interface creates its key. The
// library lists the profiles and lets the user choose one.
//
// A profile name becomes part of registry keys and folder paths, so only names without "\", "/",
// "..", control characters and with something left after trimming are ever offered or accepted.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kestrune {

// What the chooser offers: the profiles in the order shown, and the one selected at the start.
struct ProfileOffer {
  QStringList profiles;
  int selected = -1;  // index in `profiles`, -1 for none
};

class ProfileLibrary {
 public:
  // "Software\Kestrune\Olvane v3\Profiles" (below HKEY_LOCAL_MACHINE).
  static QString defaultProfilesKey();
  // The profile of a machine that has none yet: "Profile1".
  static QString firstProfileName();
  static bool isAcceptableName(const QString& name);

  // The profile to preselect.
  QString SuggestedProfile() const { return suggested_; }
  void setSuggestedProfile(const QString& profile) { suggested_ = profile; }

  // The acceptable profile names below `profilesKey`, sorted without regard to case.
  static QStringList Profiles(const QString& profilesKey);
  // The stored profiles, with the suggested profile added when it is acceptable and not stored
  // yet, or "Profile1" when that leaves nothing; the suggested profile is selected, else the first.
  ProfileOffer offer(const QString& profilesKey) const;
  // Lets the user choose among the offer; returns the chosen name, or "" when none was chosen.
  QString ChooseProfile(const QString& profilesKey, QWidget* owner = nullptr) const;

  // The window that asks the user: given the offer and the owner, returns the chosen name or "".
  // The program installs its dialog at start-up; without one, nothing can be chosen.
  using Chooser = std::function<QString(const ProfileOffer& offer, QWidget* owner)>;
  // Returns the chooser installed before.
  static Chooser setChooser(Chooser chooser);

 private:
  QString suggested_;
};

}  // namespace kestrune
