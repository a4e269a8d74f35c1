/*
 * Detects relay rings by writing a hop into a line's path as it leaves a service. takePathLine
 * stores the path that came ahead of a line and takePath hands it over with that line;
 * returnedThrough, timesPassed and tooLong judge it, and extended adds the hop that pathLine or
 * probeLine then sends. The identity drawn in the constructor marks a hop as this service's own.
 */
#include "controllink/RelayPath.h"

#include <QRandomGenerator>
#include <utility>

#include "controllink/ControllerLines.h"

namespace kestrune::controller {

namespace {
const QString kRelayClientPrefix = QStringLiteral("KIV4.OP");
}

QString relayClientName(int outputNumber, const QString& computerName) {
  return kRelayClientPrefix + QString::number(outputNumber) + QLatin1Char('.') + computerName;
}

bool isRelayClientName(const QString& name) {
  if (!name.startsWith(kRelayClientPrefix)) return false;
  qsizetype i = kRelayClientPrefix.size();
  // Allows the minus sign that QString::number writes for a negative output: "KIV4.OP-1.PC"
  // passes, "KIV4.OP.PC" fails for want of a digit.
  if (i < name.size() && name[i] == QLatin1Char('-')) ++i;
  const qsizetype digits = i;
  while (i < name.size() && name[i].isDigit()) ++i;
  return i > digits && i < name.size() && name[i] == QLatin1Char('.');
}

RelayPath::RelayPath(int) {
  // 48 bits from the system's source: two windows meet one identity once in about 10^14 pairs.
  QByteArray bytes(6, Qt::Uninitialized);
  for (char& b : bytes) b = char(QRandomGenerator::system()->bounded(256));
  identity_ = QString::fromLatin1(bytes.toHex());
}

bool RelayPath::takePathLine(const QString& line) {
  const CommandLine parts = splitCommandLine(line);
  if (parts.command != QLatin1String(kRelayPathCommand)) return false;
  // A second path line arriving before takePath replaces the first.
  pending_ = parts.parameters.trimmed();
  return true;
}

bool RelayPath::isProbe(const QString& line, QString& path) {
  const CommandLine parts = splitCommandLine(line);
  if (parts.command != QLatin1String(kRelayProbeCommand)) return false;
  path = parts.parameters.trimmed();
  return true;
}

// Reading empties the slot, so a path serves one line and cannot stick to the next.
QString RelayPath::takePath() { return std::exchange(pending_, QString()); }

int RelayPath::returnedThrough(const QString& path) const {
  if (path.isEmpty()) return 0;
  for (const QString& hop : path.split(QLatin1Char(','))) {
    const qsizetype dot = hop.indexOf(QLatin1Char('.'));
    // The first own hop decides: for identity 0123456789ab, "0123456789ab.3" gives 3. The floor of
    // 1 keeps a number that is 0 or unreadable from looking like "not passed here".
    if (dot > 0 && hop.left(dot) == identity_) return std::max(1, hop.mid(dot + 1).toInt());
  }
  return 0;
}

int RelayPath::timesPassed(const QString& path) const {
  int times = 0;
  if (!path.isEmpty())
    for (const QString& hop : path.split(QLatin1Char(',')))
      if (hop.startsWith(identity_ + QLatin1Char('.'))) ++times;
  return times;
}

// Hops are commas plus one: 31 commas make 32 hops and are refused, so the longest path accepted
// holds 31.
bool RelayPath::tooLong(const QString& path) { return !path.isEmpty() && path.count(QLatin1Char(',')) + 1 >= kMaxHops; }

QString RelayPath::extended(const QString& path, int relayNumber) const {
  const QString hop = identity_ + QLatin1Char('.') + QString::number(relayNumber);
  return path.isEmpty() ? hop : path + QLatin1Char(',') + hop;
}

QString RelayPath::pathLine(const QString& path) { return QLatin1String(kRelayPathCommand) + QLatin1Char(' ') + path; }

QString RelayPath::probeLine(const QString& path) {
  return QLatin1String(kRelayProbeCommand) + QLatin1Char(' ') + path;
}

}  // namespace kestrune::controller
