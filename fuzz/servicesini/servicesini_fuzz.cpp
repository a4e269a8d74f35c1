// Feeds random services.ini files to Muxgate's reader of its listening port and services, with
// the first-run questions answered or cancelled as the input says, and checks what the reader
// promises:
// - a port that the file gives (not 0) is taken as it stands, with no question and no write;
// - a port that is asked for is written back only when the answer's number is a TCP port, and
//   then reads back from the file; a cancelled or unusable answer writes nothing;
// - the services are those of the sections "Service1" up to the count, no more than the file's
//   highest such section, each text at most 255 characters and as the file gives it; a count
//   that is asked for writes "Service1" and the count, which then read back; a cancelled or empty
//   name writes nothing;
// - reading again gives the same port and services and asks nothing.
// The first input byte says which questions are answered, the second the length of the port's
// answer (its text follows); the rest is the file.
//   build-fuzz/fuzz/servicesini/servicesini_fuzz -max_len=4096 NEW_CORPUS fuzz/servicesini/corpus
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "displayserver/ServicesIni.h"
#include "platform/IniFile.h"
#include "platform/ProblemReport.h"
#include "platform/UserInterface.h"

using namespace kestrune;
using namespace kestrune::displayserver;

namespace {

QTemporaryDir* g_dir = nullptr;
ScriptedUserInterface* g_ui = nullptr;

void check(bool ok, const char* what, const QString& detail = {}) {
  if (ok) return;
  fprintf(stderr, "broken: %s %s\n", what, qPrintable(detail));
  abort();
}

QByteArray contents(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

InputAnswer answer(const QString& text) {
  InputAnswer a;
  a.cancelled = false;
  a.text = text;
  return a;
}

bool sameServices(const std::vector<ServiceEntry>& a, const std::vector<ServiceEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].password != b[i].password || a[i].defaultText != b[i].defaultText) return false;
  return true;
}

// The highest n of the file's sections named "Service<n>" exactly (no leading zero, no sign).
int highestServiceSection(const QString& file) {
  int highest = 0;
  for (const QString& name : ini::sectionNames(file)) {
    if (!name.startsWith(QStringLiteral("Service"), Qt::CaseInsensitive)) continue;
    bool ok = false;
    const int n = name.mid(7).toInt(&ok);
    if (ok && n > highest && name.mid(7) == QString::number(n)) highest = n;
  }
  return highest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  g_dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
              ? new QTemporaryDir(QStringLiteral("/dev/shm/kestrune-servicesini-fuzz-XXXXXX"))
              : new QTemporaryDir;
  check(g_dir->isValid(), "a folder for the file");
  setProblemReporter([](const QString&) {});
  auto ui = std::make_unique<ScriptedUserInterface>();
  g_ui = ui.get();
  UserInterface::install(std::move(ui));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const size_t answerLength = std::min<size_t>(data[1] % 16, size - 2);
  const QString portAnswer = QString::fromLatin1(reinterpret_cast<const char*>(data + 2), qsizetype(answerLength));
  QByteArray bytes(reinterpret_cast<const char*>(data + 2 + answerLength), qsizetype(size - 2 - answerLength));
  bytes.replace('\0', ' ');  // the INI reader's own target holds NUL bytes and broken text
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = "\xEF\xBB\xBF" + QString::fromUtf8(bytes.mid(3)).toUtf8();
  const QString file = g_dir->filePath(QStringLiteral("services.ini"));
  {
    QFile f(file);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "writing the input");
    f.write(bytes);
  }
  const QString general = QStringLiteral("General");
  ServicesIni servicesIni(file);

  // The port.
  g_ui->inputs.clear();
  g_ui->inputAnswers.clear();
  if (flags & 1) g_ui->inputAnswers.push_back(answer(portAnswer));
  const int stored = ini::getInt(general, QStringLiteral("ListenPort"), 0, file);
  QByteArray before = contents(file);
  const int port = servicesIni.listenPort();
  if (stored != 0) {
    check(port == stored, "a port the file gives is taken as it stands");
    check(g_ui->inputs.empty(), "a port the file gives asks nothing");
    check(contents(file) == before, "a port the file gives writes nothing");
  } else {
    check(g_ui->inputs.size() == 1, "a missing port is asked for once");
    const qint64 number = (flags & 1) ? ServicesIni::leadingNumber(portAnswer) : 0;
    if (number >= 1 && number <= 65535) {
      check(port == number, "an answered port is taken", portAnswer);
      check(ini::getInt(general, QStringLiteral("ListenPort"), 0, file) == port, "an answered port reads back");
    } else {
      check(port == 0, "an unusable answer gives no port", portAnswer);
      check(contents(file) == before, "an unusable answer writes nothing", portAnswer);
    }
  }

  // The services.
  g_ui->inputs.clear();
  g_ui->inputAnswers.clear();
  const QString askedName = (flags & 4) ? QString() : QStringLiteral("Asked Service");
  if (flags & 2) {
    g_ui->inputAnswers.push_back(answer(askedName));
    g_ui->inputAnswers.push_back(answer(QStringLiteral("pw")));
    g_ui->inputAnswers.push_back(answer(QStringLiteral("tag line")));
  }
  const int count = ini::getInt(general, QStringLiteral("ServiceCount"), 0, file);
  before = contents(file);
  const auto services = servicesIni.services();
  if (count == 0) {
    check(!g_ui->inputs.empty(), "a missing count asks for a service");
    if (!(flags & 2) || askedName.isEmpty()) {
      check(!services, "a cancelled or empty name gives no services");
      check(contents(file) == before, "a cancelled or empty name writes nothing");
    } else {
      check(services.has_value(), "an answered service is served");
      check(ini::getInt(general, QStringLiteral("ServiceCount"), 0, file) == 1, "the asked count reads back");
      check(ini::getString(QStringLiteral("Service1"), QStringLiteral("Name"), QString(), file) == askedName,
            "the asked name reads back");
    }
  } else {
    check(g_ui->inputs.empty(), "a count the file gives asks nothing");
    check(contents(file) == before, "a count the file gives writes nothing");
    check(services.has_value(), "a count the file gives serves its services");
  }
  if (services) {
    const int served = count == 0 ? 1 : count;
    const size_t expected = size_t(std::max(0, std::min(served, highestServiceSection(file))));
    check(services->size() == expected, "as many services as the count and the sections allow",
          QString::number(services->size()));
    for (size_t i = 0; i < services->size(); ++i) {
      const ServiceEntry& e = (*services)[i];
      const QString section = QStringLiteral("Service%1").arg(i + 1);
      check(e.name.size() <= 255 && e.password.size() <= 255 && e.defaultText.size() <= 255,
            "a text is at most 255 characters");
      check(e.name == ini::getString(section, QStringLiteral("Name"), QString(), file).left(255),
            "a name is the file's", section);
      check(e.password == ini::getString(section, QStringLiteral("Password"), QString(), file).left(255),
            "a password is the file's", section);
    }
    // Read again: the same, and nothing asked.
    g_ui->inputs.clear();
    g_ui->inputAnswers.clear();
    const QByteArray now = contents(file);
    const auto again = ServicesIni(file).services();
    check(again.has_value() && sameServices(*again, *services), "services read again are the same");
    check(g_ui->inputs.empty() && contents(file) == now, "services read again ask and write nothing");
  }
  if (port != 0) {
    g_ui->inputs.clear();
    check(ServicesIni(file).listenPort() == port && g_ui->inputs.empty(), "a port read again is the same");
  }
  return 0;
}
