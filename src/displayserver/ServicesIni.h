#pragma once
// services.ini in the display server's program folder: the port to listen on and the services
// that DAB link clients log on to. On a first run the missing port and service are asked for
// and written back.
#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace kestrune::displayserver {

struct ServiceEntry {
  QString name;
  QString password;
  QString defaultText;
};

class ServicesIni {
 public:
  // `path` is the file to read; empty means services.ini in the "Muxgate" program folder.
  explicit ServicesIni(QString path = {});

  static QString defaultPath();
  const QString& path() const { return path_; }

  // "ListenPort" of "General"; when it is 0 the user is asked (offering 4000) and a valid answer
  // is written back. Returns 0 when the user gave no usable port.
  int listenPort(QWidget* owner = nullptr);

  // The services of the file in section order ("Service1" ...). When "ServiceCount" is 0 the
  // first service is asked for and written as "Service1" with "ServiceCount" 1. Returns nothing
  // when the user gave no service name.
  std::optional<std::vector<ServiceEntry>> services(QWidget* owner = nullptr);

  // The number at the start of an answer or a value, as the Windows program's Val() read it:
  // leading blanks skipped, then the digits; 0 when there are none.
  static qint64 leadingNumber(const QString& text);

 private:
  QString path_;
};

}  // namespace kestrune::displayserver
