#pragma once
// A storm from one address at a DAB link server, and slow clients at another address that must log
// on through it. The storm and the clients' slow link are processes of their own (dab_storm.py),
// so the storm comes as it would from outside.
#include <QPair>
#include <QString>
#include <QStringList>

namespace kestrune {
class Muxgate;
}

namespace kestrune::test {

// Runs each storm in turn from 127.0.0.2 at `server` (listening, on its event loop): 200
// connections that take the first steps of a logon just inside a second each and 60 that only
// greet, each back the moment it is dropped. Through each, 20 logons of the client library from
// 127.0.0.1 as the DAB output makes them, over a link that delivers every line the client sends
// 0.8 s late: each must log on at its first attempt within 8 s, at least 18 of the 20. `services`
// (name, password) are services of the server: five logons run at the same time, each on a service
// that is free; with twice as many, the next need not wait for the last one's close to arrive.
void expectSlowLogonsThroughStorms(Muxgate& server, const QList<QPair<QString, QString>>& services);

}  // namespace kestrune::test
