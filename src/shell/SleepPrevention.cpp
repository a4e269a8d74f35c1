/*
 * Sends one inhibit request to the desktop's screen saver and one to the login manager, both
 * without waiting. Each answer comes back through the event loop, stores what keeps its inhibition
 * alive (a cookie or a file descriptor) and then goes through answered(), which counts down the
 * open requests and emits changed(). The two requests are independent: one may fail while the
 * other holds. The destructor gives back whatever was obtained.
 */
#include "shell/SleepPrevention.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "common/DebugLog.h"

namespace kestrune {

namespace {
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");

void line(const QString& text) { WriteDebugLine(QStringLiteral("Sleep prevention: ") + text, 5); }
}  // namespace

SleepPrevention::SleepPrevention(QObject* parent) : QObject(parent) {}

SleepPrevention::~SleepPrevention() {
  // A cookie exists only after a successful answer; without one there is nothing to give back.
  if (haveCookie_) {
    // The desktop also forgets the inhibition when our connection closes; saying so is polite.
    QDBusConnection bus(sessionName_);
    if (bus.isConnected()) {
      QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                         QStringLiteral("UnInhibit"));
      call << cookie_;
      // NoBlock sends the message without waiting for a reply, so a slow desktop cannot hold up
      // the program's exit.
      bus.call(call, QDBus::NoBlock);
    }
  }
  // Closing the descriptor ends the login manager's inhibition.
}

void SleepPrevention::start(const QString& who, const QString& why) {
  start(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), who, why);
}

void SleepPrevention::start(const QDBusConnection& session, const QDBusConnection& system, const QString& who,
                            const QString& why) {
  if (started_) return;
  started_ = true;
  inhibitScreenSaver(session, who, why);
  inhibitSleep(system, who, why);
}

void SleepPrevention::inhibitScreenSaver(const QDBusConnection& bus, const QString& who, const QString& why) {
  // A missing bus counts no request and emits no changed(). With both buses missing, settled() is
  // therefore true as soon as start() returns.
  if (!bus.isConnected()) {
    line(QStringLiteral("no session bus, the display may sleep (") + bus.lastError().message() + QLatin1Char(')'));
    return;
  }
  // The destructor finds the same connection again by this name, which also works for a private
  // bus.
  sessionName_ = bus.name();
  QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                     QStringLiteral("Inhibit"));
  call << who << why;
  ++pending_;
  // The watcher is a child of this object: if the object goes first, the watcher goes with it and
  // the handler never runs on a destroyed object.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint> reply = *w;
    if (reply.isError()) {
      line(QStringLiteral("the screen saver could not be inhibited (") + reply.error().message() + QLatin1Char(')'));
    } else {
      cookie_ = reply.value();
      haveCookie_ = true;
      line(QStringLiteral("the screen saver is inhibited"));
    }
    w->deleteLater();
    answered();
  });
}

void SleepPrevention::inhibitSleep(const QDBusConnection& bus, const QString& who, const QString& why) {
  if (!bus.isConnected()) {
    line(QStringLiteral("no system bus, the system may sleep (") + bus.lastError().message() + QLatin1Char(')'));
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kLoginService, kLoginPath, kLoginManager, QStringLiteral("Inhibit"));
  // The login manager takes a colon-separated list of what to inhibit. The mode "block" holds
  // until the lock is released, where "delay" would only postpone sleep for a short time.
  call << QStringLiteral("sleep:idle") << who << why << QStringLiteral("block");
  ++pending_;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
    if (reply.isError()) {
      line(QStringLiteral("sleep could not be inhibited (") + reply.error().message() + QLatin1Char(')'));
    } else {
      // The inhibition lasts as long as a copy of this descriptor is open, so the member must be
      // kept although nothing reads from it.
      sleepLock_ = reply.value();
      line(QStringLiteral("sleep and idle actions are inhibited"));
    }
    w->deleteLater();
    answered();
  });
}

// The count goes down before the signal, so a slot handling the last answer already sees settled()
// as true.
void SleepPrevention::answered() {
  --pending_;
  emit changed();
}

}  // namespace kestrune
