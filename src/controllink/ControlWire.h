#pragma once
// The wire form that the control server and the network client share: lines of text in the
// program's code page, sent with CR LF; on input CR LF, LF and CR each end a line, empty lines are
// dropped and so are NUL bytes. A line longer than its limit ends the connection that sent it: the
// controller's lines may be up to kMaxControllerLineBytes (a whole items list of 51 items with
// long notes), every other line up to kMaxLineBytes. The limits bound memory; no station needs
// to come near them. Both ends read through a LineChannel (common/LineChannel.h, LineEnd::CrOrLf),
// which holds what a peer may cost besides.
#include <QByteArray>
#include <QString>
#include <QStringView>

class QTcpSocket;

namespace kestrune::controllink {

constexpr qsizetype kMaxLineBytes = 64 * 1024;
constexpr qsizetype kMaxControllerLineBytes = 4 * 1024 * 1024;

// The notices of the logon handshake and the built-in commands, as they go on the wire.
inline constexpr char kLogon[] = "NET_CONTROL_LOGON";
inline constexpr char kLogoff[] = "NET_CONTROL_LOGOFF";
inline constexpr char kGranted[] = "NET_CONTROL_GRANTED";
inline constexpr char kRefused[] = "NET_CONTROL_REFUSED";
inline constexpr char kEnded[] = "NET_CONTROL_ENDED";

// One line as sent: the text in the code page, followed by CR LF.
QByteArray encodeLine(const QString& text);
// Text that may hold several lines: as it is, with CR LF added unless it ends with a line end.
QByteArray encodeLines(const QString& text);

// The first blank-separated word of a line in upper case, and the text after that blank with
// leading and trailing blanks removed ("" when the line has no blank).
QString commandWord(const QString& line);
QString commandArgument(const QString& line);

// A connected link socket: lines leave at once (no Nagle delay), and TCP keep-alive with short
// probes and a bound on unacknowledged data notice a peer whose computer vanished within minutes
// instead of hours.
void prepareLinkSocket(QTcpSocket* socket);

// Closes a socket from our side: its notifications no longer reach its owner, what is queued still
// leaves, and the socket deletes itself once closed (or after a grace period when the peer does
// not read).
void closeQuietly(QTcpSocket* socket);

// Trace lines of the link: level 5 for what an operator needs (logons, refusals, failures), 10
// for each connection coming and going.
void trace(const QString& message, int level);
// A trace line about a connection that is not the controller's: anyone may open one, so these
// lines share the debug log's bounded budget for strangers.
void traceStranger(const QString& message, int level);

}  // namespace kestrune::controllink
