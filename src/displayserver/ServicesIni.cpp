/*
 * Reads the listen port and the service list from an ini file through the ini helpers, which get
 * the path on each call, so nothing is cached here. When the port or the service count is 0, the
 * user is asked and the answers are written back before use, so the next start finds them. Each
 * write-back ends by restricting the file's permissions.
 */
#include "displayserver/ServicesIni.h"

#include <QFile>
#include <algorithm>

#include "common/DebugLog.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"

namespace kestrune::displayserver {

namespace {

const QString kGeneral = QStringLiteral("General");
// The Windows program read each text into a 256-character buffer.
constexpr int kTextBuffer = 256;

// Returns nothing on cancel, which callers can tell apart from an empty answer.
std::optional<QString> ask(const QString& prompt, const QString& suggested, QWidget* owner, bool secret = false) {
  InputRequest request;
  request.prompt = prompt;
  request.title = ProgramIdentity::current().title;
  request.suggested = suggested;
  request.owner = owner;
  if (secret) request.passwordChar = QLatin1Char('*');
  const InputAnswer answer = UserInterface::current().input(request);
  if (answer.cancelled) return std::nullopt;
  return answer.text;
}

// The file holds the services' passwords as typed: keep it private to the user.
void makePrivate(const QString& path) { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }

}  // namespace

ServicesIni::ServicesIni(QString path) : path_(path.isEmpty() ? defaultPath() : std::move(path)) {}

// Takes the name of an existing file as the lookup finds it; otherwise gives the path where a
// first run will create one.
QString ServicesIni::defaultPath() {
  const QString folder = programFolder(QStringLiteral("Muxgate"));
  const QString found = findFileNoCase(folder, QStringLiteral("services.ini"));
  return found.isEmpty() ? joinPath(folder, QStringLiteral("services.ini")) : found;
}

qint64 ServicesIni::leadingNumber(const QString& text) {
  qint64 value = 0;
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  // isDigit() also accepts digits of other scripts, for which subtracting '0' would give nonsense,
  // hence the ASCII limit. "4000 tcp" gives 4000, "-5" and "abc" give 0.
  for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    if (value > 0x7fffffff) return value;  // far beyond any port; stop before overflowing
  }
  return value;
}

int ServicesIni::listenPort(QWidget* owner) {
  int port = ini::getInt(kGeneral, QStringLiteral("ListenPort"), 0, path_);
  // Only 0, which a missing entry also gives, leads to the prompt; any other value goes to the
  // caller as it stands.
  if (port != 0) return port;
  const auto answer = ask(QStringLiteral("Enter the TCP Port to listen on"), QStringLiteral("4000"), owner);
  const qint64 number = answer ? leadingNumber(*answer) : 0;
  // An answer that is no TCP port would be written back and refuse every later start.
  if (number < 1 || number > 65535) {
    WriteDebugLine(QStringLiteral("frmServer:StartServer - no usable listen port given"), 5);
    return 0;
  }
  port = int(number);
  // Writes the parsed number, not the typed text: " 8080 x" is stored as 8080.
  ini::writeString(kGeneral, QStringLiteral("ListenPort"), QString::number(port), path_);
  makePrivate(path_);
  return port;
}

std::optional<std::vector<ServiceEntry>> ServicesIni::services(QWidget* owner) {
  int count = ini::getInt(kGeneral, QStringLiteral("ServiceCount"), 0, path_);
  if (count == 0) {
    const auto name = ask(QStringLiteral("What is the Login name of this Service?"), QStringLiteral("Service1"), owner);
    // An empty name counts as cancelling. Nothing has been written yet, so the next start asks
    // again.
    if (!name || name->isEmpty()) return std::nullopt;
    // Cancelling this prompt or the next one does not end the start; the value is then empty.
    const QString password =
        ask(QStringLiteral("What is the Password of this Service?"), QString(), owner, true).value_or(QString());
    const QString text = ask(QStringLiteral("What text do you want to display when there is no message?"),
                             QStringLiteral("My Station's Tag Line"), owner)
                             .value_or(QString());
    const QString section = QStringLiteral("Service1");
    ini::writeString(section, QStringLiteral("Name"), *name, path_);
    ini::writeString(section, QStringLiteral("Password"), password, path_);
    ini::writeString(section, QStringLiteral("DefaultText"), text, path_);
    // The count is written last: if the run breaks off earlier, it is still 0 and the next start
    // asks again.
    ini::writeString(kGeneral, QStringLiteral("ServiceCount"), QStringLiteral("1"), path_);
    makePrivate(path_);
    count = 1;
  }
  // Sections beyond the last "ServiceN" in the file could only give services without a name,
  // which are not served; a huge count therefore costs nothing.
  int highest = 0;
  for (const QString& name : ini::sectionNames(path_)) {
    if (!name.startsWith(QStringLiteral("Service"), Qt::CaseInsensitive)) continue;
    bool ok = false;
    const int n = name.mid(7).toInt(&ok);
    // The comparison admits only the spelling that the loop below asks for: "Service7" counts,
    // "Service07" does not.
    if (ok && n > highest && name.mid(7) == QString::number(n)) highest = n;
  }
  // A count of 1000000 with "Service3" as the highest section gives 3; a count of 2 with five
  // sections stays 2. A negative count gives an empty list.
  count = std::min(count, highest);
  std::vector<ServiceEntry> result;
  for (int n = 1; n <= count; ++n) {
    const QString section = QStringLiteral("Service%1").arg(n);
    ServiceEntry entry;
    // A gap in the numbering still yields an entry, with an empty name, so the entry at index n -
    // 1 always belongs to section n.
    entry.name = ini::getString(section, QStringLiteral("Name"), QString(), path_, kTextBuffer);
    entry.password = ini::getString(section, QStringLiteral("Password"), QString(), path_, kTextBuffer);
    entry.defaultText = ini::getString(section, QStringLiteral("DefaultText"), QStringLiteral("Default Service Text"),
                                       path_, kTextBuffer);
    result.push_back(entry);
  }
  return result;
}

}  // namespace kestrune::displayserver
