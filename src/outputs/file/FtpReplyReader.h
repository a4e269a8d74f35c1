#pragma once
// Reads an FTP server's replies out of what arrives on the control connection, in pieces of any
// size: a line is taken once its LF has come (a CR before it is dropped), a reply is "ddd text"
// or a multi-line "ddd-" ... "ddd text". Each reply carries the command it answers, so that a
// 226 after a 150 belongs to the same STOR.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>

namespace kestrune::wininet::detail {

// One reply of the server, with the command it answers (empty for the greeting).
struct FtpReply {
  QByteArray command;
  int code = 0;  // 0: the line did not begin with three digits
  QStringList lines;
  bool complete = false;

  bool operator==(const FtpReply&) const = default;
};

class FtpReplyReader {
 public:
  // How a line reads as text (the code page, with secrets hidden); Latin-1 unless set.
  std::function<QString(const QByteArray&)> textOf;
  // Called with every whole line as it is taken, in its text form.
  std::function<void(const QString&)> onLine;

  // A command went out: the next reply answers it.
  void sent(const QByteArray& command);
  void feed(const QByteArray& bytes);
  // Forgets a line begun and not yet ended.
  void dropPartialLine() { partial_.clear(); }
  void clear() {
    replies.clear();
    partial_.clear();
  }

  QList<FtpReply> replies;

 private:
  void takeLine(QByteArray line);
  QByteArray partial_;
};

}  // namespace kestrune::wininet::detail
