#pragma once
// A DAB text server (the real server control) on loopback that records what its clients set, a
// status callback that records each report, and a service with one current item.
#include <QStringList>
#include <functional>
#include <memory>

#include "dablink/Muxgate.h"
#include "outputs/dab/cDABOutput.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "service/iKIVOutputCallback.h"
#include "support/Patience.h"

namespace kestrune::test {

// The server control listening on a port of its own with one service.
struct DabServer {
  DabServer(const QString& service = QStringLiteral("Kestrune FM"), const QString& password = QStringLiteral("secret"));
  quint16 port() const { return server.boundPort(); }
  bool waitForText(const QString& text, int ms = kPatienceMs);
  QString lastText() const { return texts.isEmpty() ? QString() : texts.last(); }

  Muxgate server;
  QStringList texts;     // every text that a SET_DLS line made current
  QStringList arrivals;  // the data as it arrived
  QStringList logins;    // "service|1" or "service|0"
  int terminations = 0;
};

// Records "text/colour" of the output on each report. Named apart from the web peers'
// RecordingCallback: the two live in one test program.
struct DabRecordingCallback : iKIVOutputCallback {
  void UpdateStatusDisplay(iKIVOutput* output) override;
  QStringList reports;
  std::function<void(iKIVOutput*)> onReport;
};

PlayoutItemPtr makeSong(const QString& title, const QString& artist);

// A DAB output pointed at `server`, logging on with its service.
std::shared_ptr<cDABOutput> outputFor(const DabServer& server, const QString& service = QStringLiteral("Kestrune FM"),
                                      const QString& password = QStringLiteral("secret"));

// The lines of a text file split at CR LF (the last, empty, piece dropped).
QStringList fileLines(const QString& path);

}  // namespace kestrune::test
