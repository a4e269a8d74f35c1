#pragma once
// A registry key with its whole subtree in the registry export format, as a support file carries
// it: every secret is replaced by a fixed marker, so that the file can be sent to a stranger.
// Secrets are the values whose name holds "Password" (in any letter case) and the posting
// programs' authorisation references, and the user and password that a server name may carry
// before its host ("user:password@host" in a value whose name holds "ServerName").
#include <QByteArray>
#include <QString>

#include "platform/Registry.h"

namespace kestrune::supportfile {

// What a secret's value becomes.
QString redactedMarker();  // "(removed)"
bool isSecretValueName(const QString& valueName);
bool isServerNameValueName(const QString& valueName);

// "Windows Registry Editor Version 5.00", then the key's section (always, even without values)
// and the sections of its subkeys, in the hive's own form. A missing key gives its empty section.
QByteArray exportRegistryKey(RegRoot root, const QString& keyPath);

// The hive's name as the export format writes it ("HKEY_LOCAL_MACHINE").
QString hiveName(RegRoot root);

}  // namespace kestrune::supportfile
