#pragma once
// Internal to the library: the pieces of the DAB link wire that both controls share.
#include <QByteArray>
#include <QString>

class QTcpSocket;

namespace kestrune::dab::wire {

constexpr char kLineEnd = '\r';
// A peer that sends more than this without a line end is disconnected, at both ends of the link:
// otherwise it could make us hold any amount of memory. Both ends read through a LineChannel
// (common/LineChannel.h, LineEnd::Cr), which holds what a peer may cost besides.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// One line of text as it goes on the wire: the text in the code page followed by CR.
QByteArray encodeLine(const QString& text);
QString decode(const QByteArray& bytes);

// Closes a socket from our side: its notifications no longer reach its owner, data already
// written still leaves in order, and the socket deletes itself once closed (or after a grace
// period when the peer does not read).
void closeQuietly(QTcpSocket* socket);

// Once per process, when the first control is created: the library's own debug settings start
// from the same command line and registry as the host's.
void initialiseLibrary();
void hostSettingsAdopted();  // the host's own settings came first: nothing more to read

// A debug trace line at detail level: `message`, then the wire text `lines` with every password
// masked.
void trace(const QString& message, const QString& lines = {});
// The same for a connection that has not logged on: anyone may open one, so these lines share the
// debug log's bounded budget for strangers.
void traceStranger(const QString& message, const QString& lines = {});

}  // namespace kestrune::dab::wire
