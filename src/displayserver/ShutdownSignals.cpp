/*
 * Turns SIGTERM and SIGINT into a Qt signal: the handler writes the signal number into a socket
 * pair, and the event loop reads it at the other end, where ordinary code may run.
 */
#include "displayserver/ShutdownSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace kestrune::displayserver {

namespace {

// Global because a signal handler receives no object; -1 means not open.
int pipeFds[2] = {-1, -1};

extern "C" void onShutdownSignal(int number) {
  // The interrupted code may be about to read errno, which write() can change.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[0], &byte, 1);
  errno = saved;
}

void setHandler(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

}  // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
  // Without the pair no handler is installed, so both signals keep their previous effect.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0) return;
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  notifier_ = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::readPipe);
  setHandler(SIGTERM, onShutdownSignal);
  setHandler(SIGINT, onShutdownSignal);
}

ShutdownSignals::~ShutdownSignals() {
  // The handlers go first, so that none writes to a closed descriptor.
  setHandler(SIGTERM, SIG_DFL);
  setHandler(SIGINT, SIG_DFL);
  if (pipeFds[0] >= 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
  }
}

void ShutdownSignals::readPipe() {
  unsigned char byte = 0;
  // Takes one byte per activation; the notifier fires again while more are waiting.
  if (::read(pipeFds[1], &byte, 1) == 1) emit shutdownRequested(byte);
}

}  // namespace kestrune::displayserver
