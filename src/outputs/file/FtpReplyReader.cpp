/*
 * Turns raw bytes into a growing list of replies. sent opens an empty entry, feed cuts the bytes
 * into lines, and takeLine files each line under the last entry. sent has to run before the answer
 * is fed, or the answer gets the previous command.
 */
#include "outputs/file/FtpReplyReader.h"

namespace kestrune::wininet::detail {

namespace {

bool startsWithCode(const QByteArray& line) {
  return line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
         std::isdigit(uchar(line[2]));
}

}  // namespace

void FtpReplyReader::sent(const QByteArray& command) {
  FtpReply reply;
  reply.command = command;
  replies.append(reply);
}

void FtpReplyReader::feed(const QByteArray& bytes) {
  partial_.append(bytes);
  qsizetype start = 0, end;
  while ((end = partial_.indexOf('\n', start)) >= 0) {
    takeLine(partial_.mid(start, end - start));
    start = end + 1;
  }
  // Keeps the unfinished tail for the next call: "220 a\r\n33" yields one line and leaves "33".
  partial_.remove(0, start);
}

void FtpReplyReader::takeLine(QByteArray line) {
  while (line.endsWith('\r')) line.chop(1);
  const QString text = textOf ? textOf(line) : QString::fromLatin1(line);
  if (onLine) onLine(text);
  if (replies.isEmpty() || replies.last().complete) {
    FtpReply next;
    if (!replies.isEmpty()) next.command = replies.last().command;  // e.g. 226 after 150
    replies.append(next);
  }
  FtpReply& reply = replies.last();
  const bool hasCode = startsWithCode(line);
  if (reply.lines.isEmpty()) {
    reply.code = hasCode ? line.left(3).toInt() : 0;
    reply.lines.append(text);
    reply.complete = !(hasCode && line.size() > 3 && line[3] == '-');
  } else {
    reply.lines.append(text);
    // Lines inside a multi-line reply may start with other digits; only the opening code, alone or
    // before a space, ends it.
    if (hasCode && line.left(3).toInt() == reply.code && (line.size() == 3 || line[3] == ' ')) reply.complete = true;
  }
}

}  // namespace kestrune::wininet::detail
