/*
 * Translates the shared type numbers and status codes into the words used for them, and decides
 * which numbers are output kinds at all. The functions are plain switches without state, so they
 * can be called in any order. The dialog and class tables rely on the check here before they index
 * by type number.
 */
#include "service/OutputKinds.h"

namespace kestrune {

// A range test from 1 to 17 would not do, because the numbers have gaps: 4, 6 to 8 and 10 to 13
// are refused. A new kind needs a case here, a key below and a place in kOutputTypesInUpdateOrder,
// or key lookup will not find it.
bool isOutputKind(int outputType) {
  switch (outputType) {
    case outputtype::DAB:
    case outputtype::Encoder:
    case outputtype::Custom:
    case outputtype::Serial:
    case outputtype::KIVRelay:
    case outputtype::HTTP:
    case outputtype::FileFTP:
    case outputtype::Twitter:
    case outputtype::Facebook:
      return true;
    default:
      return false;
  }
}

// The factory compares against these words to get back from key to number, so each must stay
// unique even without regard to case.
QString outputKindKey(int outputType) {
  switch (outputType) {
    case outputtype::DAB:
      return QStringLiteral("DAB");
    case outputtype::Encoder:
      return QStringLiteral("Encoder");
    case outputtype::Custom:
      return QStringLiteral("Custom");
    case outputtype::Serial:
      return QStringLiteral("Serial");
    case outputtype::KIVRelay:
      return QStringLiteral("KIVRelay");
    case outputtype::HTTP:
      return QStringLiteral("HTTP");
    case outputtype::FileFTP:
      return QStringLiteral("FileFTP");
    case outputtype::Twitter:
      return QStringLiteral("Twitter");
    case outputtype::Facebook:
      return QStringLiteral("Facebook");
    default:
      return {};
  }
}

QString outputTraceWord(int outputType) {
  if (outputType == outputtype::FileFTP) return QStringLiteral("Web");
  return outputKindKey(outputType);
}

QString standardStatusText(int status) {
  switch (status) {
    case outputstatus::Off:
      return QStringLiteral("Off");
    case outputstatus::Connecting:
      return QStringLiteral("Connecting");
    case outputstatus::Connected:
      return QStringLiteral("Connected");
    case outputstatus::LoggingOn:
      return QStringLiteral("Logging On");
    case outputstatus::OK:
      return QStringLiteral("OK");
    case outputstatus::Error:
      return QStringLiteral("Error");
    case outputstatus::Starting:
      return QStringLiteral("Starting");
    case outputstatus::Paused:
      return QStringLiteral("Paused");
    case outputstatus::Stopping:
      return QStringLiteral("Stopping");
    case outputstatus::Stopped:
      return QStringLiteral("Stopped");
    // Codes 6 to 8 fall in a gap and end here too.
    default:
      return QStringLiteral("Unknown");
  }
}

}  // namespace kestrune
