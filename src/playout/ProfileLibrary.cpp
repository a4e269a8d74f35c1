/*
 * Lists the profile subkeys from the registry, builds an offer from them and passes it to the
 * installed chooser callback. Names go through isAcceptableName when they come from the registry
 * and again when the chooser returns one, so a name outside the offer is checked too. The chooser
 * is shared by the whole process, while the suggested profile belongs to each library object.
 */
#include "playout/ProfileLibrary.h"

#include <algorithm>

#include "platform/Registry.h"

namespace kestrune {

namespace {
ProfileLibrary::Chooser& chooser() {
  static ProfileLibrary::Chooser c;
  return c;
}
}  // namespace

QString ProfileLibrary::defaultProfilesKey() { return QStringLiteral("Software\\Kestrune\\Olvane v3\\Profiles"); }

QString ProfileLibrary::firstProfileName() { return QStringLiteral("Profile1"); }

bool ProfileLibrary::isAcceptableName(const QString& name) {
  if (name.trimmed().isEmpty()) return false;
  if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
    return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

QStringList ProfileLibrary::Profiles(const QString& profilesKey) {
  QStringList names;
  for (const QString& name : Registry::instance().subKeys(RegRoot::LocalMachine, profilesKey)) {
    if (isAcceptableName(name)) names << name;
  }
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

ProfileOffer ProfileLibrary::offer(const QString& profilesKey) const {
  ProfileOffer o;
  o.profiles = Profiles(profilesKey);
  // Case is ignored here and in the loop below: with "Main" stored, a suggested "main" adds no
  // second entry and selects "Main".
  if (isAcceptableName(suggested_) && !o.profiles.contains(suggested_, Qt::CaseInsensitive)) {
    o.profiles.prepend(suggested_);
  }
  if (o.profiles.isEmpty()) o.profiles << firstProfileName();
  o.selected = 0;
  for (int i = 0; i < o.profiles.size(); ++i) {
    if (o.profiles[i].compare(suggested_, Qt::CaseInsensitive) == 0) o.selected = i;
  }
  return o;
}

QString ProfileLibrary::ChooseProfile(const QString& profilesKey, QWidget* owner) const {
  if (!chooser()) return {};
  const QString chosen = chooser()(offer(profilesKey), owner);
  return isAcceptableName(chosen) ? chosen : QString();
}

ProfileLibrary::Chooser ProfileLibrary::setChooser(Chooser c) {
  // The old chooser is moved out before the slot is overwritten, so the caller can put it back
  // later.
  Chooser previous = std::move(chooser());
  chooser() = std::move(c);
  return previous;
}

}  // namespace kestrune
