#pragma once
// Our own Internet client layer in place of the Windows one: a session, an FTP connection kept
// logged on between calls, remote files opened for writing, renames, deletes, an existence
// check, URLs opened for reading, and the server's last reply. Built on libcurl.
//
// Objects are reached through 32-bit handles (0 means none), as the callers keep them in their
// settings-like members. Every call that waits for the network keeps the message loop running;
// a call on an object that is still busy with an earlier call (re-entered from an event handled
// meanwhile) fails with error::TransferInProgress. Closing a busy object ends its running call.
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace kestrune::wininet {

using Handle = quint32;

// Access types of a session.
constexpr int INTERNET_OPEN_TYPE_PRECONFIG = 0;  // the system's setting (ftp_proxy, all_proxy, no_proxy)
constexpr int INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr int INTERNET_OPEN_TYPE_PROXY = 3;  // through the named proxy "host:port"

constexpr int INTERNET_SERVICE_FTP = 1;
constexpr int INTERNET_DEFAULT_FTP_PORT = 21;

constexpr quint32 INTERNET_FLAG_PASSIVE = 0x08000000;
constexpr quint32 INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr quint32 INTERNET_FLAG_RELOAD = 0x80000000;
constexpr quint32 FTP_TRANSFER_TYPE_ASCII = 1;
constexpr quint32 FTP_TRANSFER_TYPE_BINARY = 2;
constexpr quint32 GENERIC_READ = 0x80000000;
constexpr quint32 GENERIC_WRITE = 0x40000000;

// Error numbers of LastInternetError() (the values the Windows program knew).
namespace error {
constexpr quint32 InvalidHandle = 6;
constexpr quint32 InvalidParameter = 87;
constexpr quint32 Timeout = 12002;
constexpr quint32 ExtendedError = 12003;  // the server refused: see the last response
constexpr quint32 InternalError = 12004;
constexpr quint32 InvalidUrl = 12005;
constexpr quint32 UnrecognizedScheme = 12006;
constexpr quint32 NameNotResolved = 12007;
constexpr quint32 LoginFailure = 12015;
constexpr quint32 OperationCancelled = 12017;
constexpr quint32 IncorrectHandleType = 12018;
constexpr quint32 CannotConnect = 12029;
constexpr quint32 ConnectionAborted = 12030;
constexpr quint32 TransferInProgress = 12110;
}  // namespace error

// What a successful existence check found.
struct FindData {
  QString fileName;
  qint64 size = -1;  // -1 when the server did not say
  QDateTime lastWriteTime;
};

// A session. Fails (0) for an unknown access type or a proxy setting that cannot be used.
Handle InternetOpen(const QString& agent, int accessType, const QString& proxy = {}, const QString& proxyBypass = {},
                    quint32 flags = 0);

// Connects to an FTP server and logs on; the connection is kept for the calls below until it
// is closed. An empty user name logs on anonymously. Port 0 means 21.
Handle InternetConnect(Handle session, const QString& server, int port, const QString& user, const QString& password,
                       int service, quint32 flags, quintptr context = 0);

// Closes any handle, and the handles opened through it. Closing an FTP file that was opened
// for writing completes the upload: false when the server did not confirm it.
bool InternetCloseHandle(Handle handle);

// Opens a remote file for writing (only GENERIC_WRITE is supported); the server has accepted
// the transfer when this returns. One file at a time per connection.
Handle FtpOpenFile(Handle connection, const QString& fileName, quint32 access, quint32 flags, quintptr context = 0);
bool InternetWriteFile(Handle file, const char* data, qint64 length, qint64* written);

// Reads a URL opened with InternetOpenUrl; true with 0 bytes at the end.
bool InternetReadFile(Handle file, char* buffer, qint64 size, qint64* read);

// Existence check of one remote file. Gives a handle to close when the file exists, else 0.
Handle FtpFindFirstFile(Handle connection, const QString& fileName, FindData* found, quint32 flags,
                        quintptr context = 0);

// Ends the call that is running on an FTP connection (from an event handled meanwhile) without
// closing the connection, which logs on again for its next call. False when none is running.
bool FtpAbortCall(Handle connection);

bool FtpRenameFile(Handle connection, const QString& from, const QString& to);
bool FtpDeleteFile(Handle connection, const QString& fileName);

// Opens an http, https or ftp URL for reading. Fails when the server refuses it (HTTP status 400
// or above) or cannot be reached.
Handle InternetOpenUrl(Handle session, const QString& url, const QString& headers = {}, quint32 flags = 0,
                       quintptr context = 0);

// The server's last reply lines (each ended by CR LF) and the error number of the last failed
// call on this thread. A password never appears in the text.
bool InternetGetLastResponseInfo(quint32* errorNumber, QString* text);
quint32 LastInternetError();

}  // namespace kestrune::wininet
