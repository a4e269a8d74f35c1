#pragma once
// A registry key with its whole subtree in the registry export format, as a support file carries
// it: every secret is replaced by a fixed marker, so that the file can be sent to a stranger.
// What is a secret is the program's one rule (common/Secrets.h): passwords and authorisation
// references as a whole, the user and password before a host in any value.
#include <QByteArray>
#include <QString>

#include "platform/Registry.h"

namespace kestrune::supportfile {

// What a secret's value becomes.
QString redactedMarker();  // "(removed)"

// "Windows Registry Editor Version 5.00", then the key's section (always, even without values)
// and the sections of its subkeys, in the hive's own form. A missing key gives its empty section.
QByteArray exportRegistryKey(RegRoot root, const QString& keyPath);

// The hive's name as the export format writes it ("HKEY_LOCAL_MACHINE").
QString hiveName(RegRoot root);

}  // namespace kestrune::supportfile
