#include <QStringList>

#include "common/DebugLog.h"
#include "common/LineChannel.h"
#include "common/Secrets.h"
#include "dablink/DabTypes.h"
#include "dablink/DabWire.h"
#include "platform/CodePage.h"
#include "platform/ProgramIdentity.h"
#include "platform/SocketSend.h"

namespace kestrune::dab {

namespace {
const QString kMask = secrets::kMask.toString();
const QString kArrivalPrefix = QStringLiteral("Data Arrival: ");

// One line as the server reads it: a first word "PASSWORD" (after leading blanks) makes the rest
// behind the next blank the password, or the whole line when no blank follows.
QString maskLine(const QString& line) {
  qsizetype start = 0;
  while (start < line.size() && line[start] == QLatin1Char(' ')) ++start;
  const qsizetype blank = line.indexOf(QLatin1Char(' '), start);
  const QString word = blank < 0 ? line.mid(start) : line.mid(start, blank - start);
  if (word != QLatin1String("PASSWORD")) return line;
  if (blank < 0) return kMask;
  return line.left(blank + 1) + kMask;
}
}  // namespace

QString maskPasswords(const QString& data) {
  if (!data.contains(QLatin1String("PASSWORD"))) return data;
  QString out;
  out.reserve(data.size());
  qsizetype pos = 0;
  if (data.startsWith(kArrivalPrefix)) {
    out += kArrivalPrefix;
    pos = kArrivalPrefix.size();
  }
  while (pos <= data.size()) {
    qsizetype end = pos;
    while (end < data.size() && data[end] != QLatin1Char('\r') && data[end] != QLatin1Char('\n')) ++end;
    out += maskLine(data.mid(pos, end - pos));
    if (end >= data.size()) break;
    out += data[end];
    pos = end + 1;
  }
  return out;
}

void adoptHostSettings(int codePage, int debugMode, const QString& debugPath, const QString& exeName) {
  wire::hostSettingsAdopted();
  codepage::setCurrent(codePage);
  setDebugMode(debugMode);
  setDebugPath(debugPath);
  // New settings: what the log kept under the old ones (a notice about the folder, the strangers'
  // budget of the interval) starts afresh, so the new log says what it holds back.
  resetDebugLogState();
  ProgramIdentity identity = ProgramIdentity::current();
  identity.exeName = exeName;
  ProgramIdentity::set(identity);
}

LineChannelPeaks lineChannelPeaks() {
  const LineChannel::Peaks p = LineChannel::peaks();
  return {p.heldBytes, p.unreadBytes, p.linesPerPass, p.unsentBytes};
}

void resetLineChannelPeaks() { LineChannel::resetPeaks(); }

quint64 processorYields() { return kestrune::processorYields(); }

}  // namespace kestrune::dab
