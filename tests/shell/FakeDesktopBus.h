#pragma once
// A private D-Bus daemon for one test, and stand-ins of the desktop's screen saver and of the
// login manager that record what they are asked. The login manager hands out the write end of a
// pipe as its inhibition lock; the lock is released once every copy of that end is closed.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrune::test {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  bool started() const { return !address_.isEmpty(); }
  QString address() const { return address_; }
  // A new connection to the bus under its own name.
  QDBusConnection connect(const QString& name) const;

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
};

class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  QStringList calls;

 public slots:
  uint Inhibit(const QString& application, const QString& reason);
  void UnInhibit(uint cookie);
};

class FakeLoginManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  ~FakeLoginManager() override;
  QStringList calls;
  // True while some copy of the handed-out lock is still open.
  bool lockHeld() const;

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

 private:
  int readEnd_ = -1;
};

}  // namespace kestrune::test
