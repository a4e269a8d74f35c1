#pragma once
// A control server that misbehaves, at an address a relay output or a control link client feeds:
// it sends every connection one notice over and over and never reads what it is sent
// (tests/controllink/flooding_control_server.py, a process of its own, so the flood comes as fast
// as the system takes it whatever the test's event loop does).
#include <QByteArray>
#include <QProcess>
#include <QString>

#include "support/CorePatience.h"
#include "support/TestSupport.h"

namespace kestrune::test {

class FloodingControlServer {
 public:
  // `notice`: "granted", "refused" or "answers" (a built-in's reply line).
  explicit FloodingControlServer(const QString& notice) {
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {sourceDir() + QStringLiteral("/tests/controllink/flooding_control_server.py"), notice});
    if (!process_.waitForStarted(kPatienceMs)) return;
    while (!out_.contains('\n') && process_.waitForReadyRead(kPatienceMs)) out_ += process_.readAll();
    port = quint16(out_.left(out_.indexOf('\n')).trimmed().toUInt());
  }
  ~FloodingControlServer() {
    process_.kill();
    process_.waitForFinished(kPatienceMs);
  }
  FloodingControlServer(const FloodingControlServer&) = delete;
  FloodingControlServer& operator=(const FloodingControlServer&) = delete;

  // Connections taken so far.
  int accepted() {
    out_ += process_.readAll();
    return int(out_.count("accepted "));
  }
  // The bytes the system has taken for the latest connection so far (in steps of about a MiB).
  qint64 sent() {
    out_ += process_.readAll();
    const qsizetype at = out_.lastIndexOf("sent ");
    if (at < 0) return 0;
    const qsizetype end = out_.indexOf('\n', at);
    return end < 0 ? 0 : out_.mid(at + 5, end - at - 5).toLongLong();
  }

  quint16 port = 0;

 private:
  QProcess process_;
  QByteArray out_;
};

}  // namespace kestrune::test
