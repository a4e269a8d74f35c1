#pragma once
// Keeps the system and the display awake while the program runs: the desktop's screen saver is
// inhibited on the session bus (org.freedesktop.ScreenSaver) and sleep and idle actions through
// the login manager on the system bus (org.freedesktop.login1). Where a bus or a service is
// missing (a server without a desktop, a container) a debug line says so and the program goes on.
// Both inhibitions end when the object is destroyed, and with the process at the latest.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace kestrune {

class SleepPrevention : public QObject {
  Q_OBJECT

 public:
  explicit SleepPrevention(QObject* parent = nullptr);
  ~SleepPrevention() override;

  // Asks both services (the answers arrive later, through the event loop). `who` names the
  // program, `why` the reason, as the desktop may show them. A second call does nothing.
  void start(const QString& who, const QString& why);
  // The same on given connections (tests use a private bus).
  void start(const QDBusConnection& session, const QDBusConnection& system, const QString& who, const QString& why);

  bool screenSaverInhibited() const { return haveCookie_; }
  bool sleepInhibited() const { return sleepLock_.isValid(); }
  // Both answers (or failures) have arrived.
  bool settled() const { return pending_ == 0; }

 signals:
  void changed();

 private:
  void inhibitScreenSaver(const QDBusConnection& bus, const QString& who, const QString& why);
  void inhibitSleep(const QDBusConnection& bus, const QString& who, const QString& why);
  void answered();

  bool started_ = false;
  int pending_ = 0;
  QString sessionName_;
  bool haveCookie_ = false;
  uint cookie_ = 0;
  QDBusUnixFileDescriptor sleepLock_;
};

}  // namespace kestrune
