#include "platform/ShutdownSignal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/EventWait.h"

namespace kestrune {

namespace {
int g_pipe[2] = {-1, -1};
struct sigaction g_oldTerm, g_oldInt;
ShutdownSignal* g_instance = nullptr;
bool g_caught = false;  // the handlers are installed

void onSignal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  if (g_pipe[0] >= 0) {
    const ssize_t n = ::write(g_pipe[0], &b, 1);  // a full pipe already holds a request
    (void)n;
  }
  errno = saved;
}
}  // namespace

void ShutdownSignal::catchSignals() {
  if (g_caught) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  g_caught = true;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, &g_oldTerm);
  ::sigaction(SIGINT, &sa, &g_oldInt);
  // A starter that blocked them (they stay blocked across exec) would keep a signal sent before
  // now, or any later one, from ever closing the program.
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGTERM);
  sigaddset(&wanted, SIGINT);
  ::pthread_sigmask(SIG_UNBLOCK, &wanted, nullptr);
}

ShutdownSignal::ShutdownSignal() {
  catchSignals();
  if (!g_caught) return;
  // A signal that came before this object existed waits in the pipe: the notifier tells it at
  // the next turn of the event loop.
  notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignal::readPipe);
}

ShutdownSignal::~ShutdownSignal() = default;

ShutdownSignal& ShutdownSignal::instance() {
  if (!g_instance) g_instance = new ShutdownSignal();
  return *g_instance;
}

void ShutdownSignal::uninstall() {
  if (g_caught) {
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    g_caught = false;
  }
  if (g_instance && g_instance->notifier_) g_instance->notifier_->setEnabled(false);
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  forgetSystemClose();
  if (!g_instance) return;
  // May be called from a slot of shutdownRequested: never delete the sender there.
  g_instance->deleteLater();
  g_instance = nullptr;
}

void ShutdownSignal::readPipe() {
  unsigned char b[16];
  ssize_t n;
  while (g_pipe[1] >= 0 && (n = ::read(g_pipe[1], b, sizeof b)) > 0)
    for (ssize_t i = 0; i < n; ++i) {
      signalNumber_ = b[i];
      askSystemClose();
      emit shutdownRequested(b[i]);
    }
}

}  // namespace kestrune
