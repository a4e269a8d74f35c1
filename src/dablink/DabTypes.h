#pragma once
// Types shared by the DAB link controls and their hosts.
#include <QString>

#include "dablink/DabExport.h"

namespace kestrune {

// The client's connection state.
enum DABStatus {
  DABClosed = 0,
  DABClosing = 10,
  DABConnecting = 20,
  DABConnected = 30,
  DABLoggingOn = 80,
  DABLoggedOn = 100,
};

// The result of DABClient::Connect and DABClient::CloseConnection.
enum DABResult {
  DABRSuccess = 0,
  DABRInvalidState = 1,
};

namespace dab {

// The DAB link's default TCP port.
constexpr quint16 kDefaultPort = 4000;

// Returns `data` (a DataArrival text or any text that carries DAB link lines) with the argument of
// every "PASSWORD " line replaced by "********", so the text can be logged or shown. Lines end at
// CR or LF; everything else is kept as it is.
DAB_EXPORT QString maskPasswords(const QString& data);

// The library keeps its own copy of the program-wide code page and debug settings. A host passes
// its own on once they are set up (and again when they change), so that the library's wire text
// and trace lines follow the host's. shareHostSettings() below does this from the host's values.
DAB_EXPORT void adoptHostSettings(int codePage, int debugMode, const QString& debugPath, const QString& exeName);

// Tests: the most that the library's line channels (the bounds every connection of both controls
// is held to) held, found waiting unread, handled in one pass of the event loop and left queued unsent, since
// the last reset.
struct LineChannelPeaks {
  qint64 heldBytes = 0;
  qint64 unreadBytes = 0;
  int linesPerPass = 0;
  qint64 unsentBytes = 0;
};
DAB_EXPORT LineChannelPeaks lineChannelPeaks();
DAB_EXPORT void resetLineChannelPeaks();

// Tests: how often the library has given up the processor after a line it sent to a peer on this
// machine (for whom it does).
DAB_EXPORT quint64 processorYields();

}  // namespace dab
}  // namespace kestrune
