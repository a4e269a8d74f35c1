#pragma once
// A server name as the web and FTP settings hold it: a host name or address, optionally with a
// user and password to log on with written before it ("user:password@host"). The host may be an
// IPv6 address, with or without its brackets. What any text shows of it is the host alone; the
// user and password only go to the server.
#include <QString>
#include <QStringList>

namespace kestrune {

// The host: what follows the last "@" (the whole name without one).
QString serverHost(const QString& serverName);
// The host as a URL writes it: an IPv6 address ("::1") in brackets, anything else as it stands.
QString urlHost(const QString& host);
// The name with its host as a URL writes it ("user:password@[::1]"): the user and password stay.
QString urlServer(const QString& serverName);

}  // namespace kestrune
