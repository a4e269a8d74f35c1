#pragma once
// The way a relayed controller line came, so that copies of the program that relay to each other
// in a ring stop a line when it comes back instead of passing it round for ever.
//
// A relay output sends, before each line it passes on, a line of its own: kRelayPathCommand, a
// blank and the line's path, a comma list of hops. A hop names the service that sent the line on
// (its identity, 12 hexadecimal digits) and, after a ".", the number of the relay output it left
// by. The line itself goes on unchanged. A copy that does not know the path line takes it for an
// unknown command, which it ignores and passes on with the next line, as it passes every line; a
// line without a path line (from a playout system, or from such a copy's own memory) starts a new
// path where it arrives. A probe (kRelayProbeCommand and a path, with no line after it) goes the
// same way when a controller logs on, so that a ring is found before any item goes round it.
#include <QString>

namespace kestrune::controller {

inline constexpr const char* kRelayPathCommand = "KIV_RELAY_PATH";
// A path line with no line after it: sent on through the relays when a controller logs on at a
// service, it finds a ring of relays before any item goes round it.
inline constexpr const char* kRelayProbeCommand = "KIV_RELAY_PROBE";

// The name a relay output logs on with at the copy it feeds: "KIV4.OP" + its output number + "."
// + this computer's name. A playout system, or any other client, logs on under a name of its own,
// so a controller that is another copy's relay can be told from one that is not.
QString relayClientName(int outputNumber, const QString& computerName);
bool isRelayClientName(const QString& name);

class RelayPath {
 public:
  // A path that long is taken for a ring whatever it holds (a service that restarted with another
  // identity, say).
  static constexpr int kMaxHops = 32;

  // The identity of the service window whose lines these are, drawn at random when the window
  // is made: unique among the running copies even on computers cloned from one disk image (one
  // machine id, one user, one machine root). It does not outlive the run; a line that a copy
  // remembered from before another restarted is stopped by the hop limit.
  // A caller may name the service (`serviceNumber`); the number plays no part in the identity.
  explicit RelayPath(int serviceNumber = 0);
  QString identity() const { return identity_; }

  // A line from the controller: true when it is the path line of the line that follows (kept
  // until then; the line itself needs nothing else).
  bool takePathLine(const QString& line);
  // A line from the controller: true, with its path, when it is a probe.
  static bool isProbe(const QString& line, QString& path);
  // The path of the line that arrives now: the one its path line gave, "" when it came without.
  QString takePath();
  // Forgets a path line whose line never came (the controller changed).
  void forget() { pending_.clear(); }

  // The number of this service's relay output by which a line of `path` left here before (it has
  // come back), 0 when it has not passed here.
  int returnedThrough(const QString& path) const;
  static bool tooLong(const QString& path);
  // How many hops of this service `path` holds.
  int timesPassed(const QString& path) const;
  // `path` with the hop of this service's relay output `relayNumber` added.
  QString extended(const QString& path, int relayNumber) const;
  // The line that goes before a relayed line, and a probe.
  static QString pathLine(const QString& path);
  static QString probeLine(const QString& path);

 private:
  QString identity_;
  QString pending_;
};

}  // namespace kestrune::controller
