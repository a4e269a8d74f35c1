/*
 * Puts a small shell script at a posting program's path and reads back what its starts wrote.
 * Script and reader share only the calls folder: the script leaves one .txt file there per start,
 * and the waiting, counting and parsing work on those files. The constructor makes the folder, as
 * the script's mktemp fails without it.
 */
#include "outputs/social/PostingStub.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "support/Patience.h"

namespace kestrune::test {

PostingStub::PostingStub(posting::Program program) : program_(program) {
  ensureFolder(callsFolder());
  QFile f(posting::programPath(program));
  if (!f.open(QIODevice::WriteOnly)) return;
  // Arguments are separated by NUL bytes, so line breaks in a message survive; the file appears
  // under its final name only once it is complete.
  f.write(
      "#!/bin/sh\n"
      "calls=\"$(dirname \"$0\")/calls\"\n"
      "tmp=$(mktemp \"$calls/call.XXXXXX\")\n"
      "{ pwd; printf '\\000'; for a in \"$@\"; do printf '%s\\000' \"$a\"; done; } > \"$tmp\"\n"
      "mv \"$tmp\" \"$tmp.txt\"\n");
  // Closed before any start, since Linux refuses to execute a file that is still open for writing.
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString PostingStub::callsFolder() const { return joinPath(posting::programFolder(program_), QStringLiteral("calls")); }

int PostingStub::recorded() const {
  return int(QDir(callsFolder()).entryList({QStringLiteral("*.txt")}, QDir::Files).size());
}

std::vector<PostingStub::Call> PostingStub::calls(int count) const {
  // A timeout is not reported: the result may then hold fewer than `count` entries, so callers
  // check it.
  waitUntil([&] { return recorded() >= count; }, kPatienceMs);
  std::vector<Call> result;
  const QDir folder(callsFolder());
  for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
    QFile f(folder.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QStringList parts = QString::fromUtf8(f.readAll()).split(QChar(0));
    // Every field ends with a NUL, so "dir\n\0/Post\0" splits into three parts, the last one
    // empty. Just that one goes; an empty last argument survives.
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    if (!parts.isEmpty()) parts.first() = parts.first().trimmed();  // pwd's line end
    result.push_back(parts);
  }
  return result;
}

QStringList PostingStub::messages(int count) const {
  QStringList result;
  for (const Call& call : calls(count))
    for (const QString& argument : call)
      if (argument.startsWith(QLatin1String("/Message="))) result << argument.mid(9);
  // mktemp's random names decide the order of the files, so sorting makes the result comparable.
  std::sort(result.begin(), result.end());
  return result;
}

void PostingStub::remove() { QFile::remove(posting::programPath(program_)); }

}  // namespace kestrune::test
