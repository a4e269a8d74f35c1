#include "outputs/shared/CurlTransfer.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>

namespace kestrune::wininet::detail {

namespace {

// The send buffer of every connection (see CurlTransfer::Callbacks::options).
constexpr int kSocketSendBuffer = 64 * 1024;
// How long a server may keep silent: before a reply to a command (curl's own limit), before
// the reply to the end of a data transfer (ours), and while it takes no data.
int g_replyLimitSeconds = 60;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

void setReplyTimeLimit(int seconds) { g_replyLimitSeconds = std::max(1, seconds); }
int replyTimeLimit() { return g_replyLimitSeconds; }

// What is watched on one socket: curl's own wishes, and a one-time wait for something to read.
struct CurlTransfer::Watch {
  QSocketNotifier* read = nullptr;
  QSocketNotifier* write = nullptr;
  bool curlReads = false;
  bool curlWrites = false;
  std::function<void()> readable;  // called once, when the socket has something to read
};

struct CurlTransfer::Callbacks {
  static int socket(CURL*, curl_socket_t s, int what, void* user, void*) {
    static_cast<CurlTransfer*>(user)->watchSocket(s, what);
    return 0;
  }
  static int timer(CURLM*, long timeoutMs, void* user) {
    auto* t = static_cast<CurlTransfer*>(user);
    if (timeoutMs < 0)
      t->timer_->stop();
    else
      t->timer_->start(int(std::min<long>(timeoutMs, std::numeric_limits<int>::max())));
    return 0;
  }
  static curl_socket_t open(void* user, curlsocktype, curl_sockaddr* address) {
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    auto* t = static_cast<CurlTransfer*>(user);
    if (t->opened_.empty()) t->shown_ = 0;  // a new control connection
    t->opened_.push_back(fd);
    return fd;
  }
  static int close(void* user, curl_socket_t s) {
    auto* t = static_cast<CurlTransfer*>(user);
    const bool control = s == t->controlSocket();
    t->forgetSocket(s);
    std::erase(t->opened_, s);
    if (control && t->keepControl_ && t->parked_ == CURL_SOCKET_BAD) {
      t->parked_ = s;
      return 0;
    }
    return ::close(s);
  }
  static int options(void* user, curl_socket_t s, curlsocktype purpose) {
    // A small send buffer keeps what is sent close to what the server has taken, so that an
    // upload's progress means something and its end does not wait for megabytes in flight.
    const int size = kSocketSendBuffer;
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    if (purpose == CURLSOCKTYPE_ACCEPT) static_cast<CurlTransfer*>(user)->accepted_ = s;
    return CURL_SOCKOPT_OK;
  }
};

CurlTransfer::CurlTransfer() {
  initCurlOnce();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  timer_ = new QTimer(&waker_);
  timer_->setSingleShot(true);
  QObject::connect(timer_, &QTimer::timeout, &waker_, [this] { onTimer(); });
  answerDue_ = new QTimer(&waker_);
  answerDue_->setSingleShot(true);
  // Once only, so it must not come early: a coarse timer may fire up to 5% before its time,
  // curl then finds its limit not yet passed, and nothing would wake it again.
  answerDue_->setTimerType(Qt::PreciseTimer);
  QObject::connect(answerDue_, &QTimer::timeout, &waker_, [this] { lookAtLimits(); });
  holdLimit_ = new QTimer(&waker_);
  holdLimit_->setSingleShot(true);
  QObject::connect(holdLimit_, &QTimer::timeout, &waker_, [this] { endHold(false); });
  if (!valid()) return;
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Callbacks::socket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Callbacks::timer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &Callbacks::open);
  curl_easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, &Callbacks::close);
  curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTFUNCTION, &Callbacks::options);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTDATA, this);
}

CurlTransfer::~CurlTransfer() {
  if (running_ && multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
  running_ = false;
  // Nothing of the clean-up may wait for a server (curl would say goodbye to an FTP server and
  // wait for its answer) or reach the owner, which is going.
  closeConnections();
  if (easy_) {
    curl_easy_setopt(easy_, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(easy_, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_cleanup(easy_);
  }
  if (multi_) curl_multi_cleanup(multi_);
  if (parked_ != CURL_SOCKET_BAD) ::close(parked_);
  for (auto& [socket, watch] : watches_) {
    delete watch->read;
    delete watch->write;
  }
}

void CurlTransfer::start() {
  result_ = CURLE_OK;
  accepted_ = CURL_SOCKET_BAD;
  if (!valid()) {
    result_ = CURLE_FAILED_INIT;
    return;
  }
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    result_ = CURLE_FAILED_INIT;
    return;
  }
  running_ = true;
}

// Lets curl look at all of its work at once: the only call that also makes it check a reply limit
// or take a step it waits on neither a socket nor its timer for.
void CurlTransfer::socketAll() {
  int stillRunning = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  curl_multi_socket_all(multi_, &stillRunning);
#pragma GCC diagnostic pop
}

// Runs a notifier's work; notifier changes it asks for are applied when it is over.
template <typename Work>
void CurlTransfer::dispatch(Work&& work) {
  ++dispatching_;
  work();
  if (--dispatching_ == 0) applyNotifiers();
}

void CurlTransfer::act(curl_socket_t socket, int events) {
  if (!running_ || inAction_) return;
  dispatch([&] {
    inAction_ = true;
    int stillRunning = 0;
    curl_multi_socket_action(multi_, socket, events, &stillRunning);
    // When a server answers at once, curl can take a step (to a passive data connection) that it
    // then waits for neither a socket nor its timer to finish. One more pass through all of its
    // work, with its sockets told to us afterwards, lets it go on (only the old whole-handle
    // call does both).
    if (running_ && !curlWaitsOnASocket()) socketAll();
    inAction_ = false;
    collect();
  });
  waker_.wake();
}

void CurlTransfer::onTimer() { act(CURL_SOCKET_TIMEOUT, 0); }

void CurlTransfer::step() { act(CURL_SOCKET_TIMEOUT, 0); }

void CurlTransfer::collect() {
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
      result_ = msg->data.result;
      running_ = false;
      curl_multi_remove_handle(multi_, easy_);
      break;
    }
  }
  if (!running_) clearHold();
}

void CurlTransfer::clearHold() {
  holdLimit_->stop();
  resumeHeld_ = nullptr;
  timerDue_ = false;
  const curl_socket_t control = controlSocket();
  if (auto it = watches_.find(control); it != watches_.end() && it->second->readable) setReadWaiter(control, nullptr);
}

void CurlTransfer::stop() {
  if (!running_) return;
  curl_multi_remove_handle(multi_, easy_);
  running_ = false;
  result_ = CURLE_ABORTED_BY_CALLBACK;
  clearHold();
  waker_.wake();
}

void CurlTransfer::waitFor(const std::function<bool()>& condition, const std::function<bool()>& abandon) {
  bool abandoned = false;
  const WaitResult waited = waitUntilWoken(
      [&] {
        if (abandon && abandon()) abandoned = true;
        return abandoned || !running_ || (condition && condition());
      },
      -1, waker_);
  // The program is closing: the transfer ends here rather than when the server answers.
  if (abandoned || waited == WaitResult::Closing) stop();
}

void CurlTransfer::watchSocket(curl_socket_t socket, int what) {
  if (what == CURL_POLL_REMOVE) {
    auto it = watches_.find(socket);
    if (it == watches_.end()) return;
    it->second->curlReads = it->second->curlWrites = false;
    // A socket curl opened through us is forgotten when it is closed; any other one (an accepted
    // data connection, the resolver's) curl may close now without telling us.
    if (!it->second->readable && std::find(opened_.begin(), opened_.end(), socket) == opened_.end())
      forgetSocket(socket);
    else
      notifiersChanged(socket);
    return;
  }
  auto& watch = watches_[socket];
  if (!watch) watch = std::make_unique<Watch>();
  watch->curlReads = (what & CURL_POLL_IN) != 0;
  watch->curlWrites = (what & CURL_POLL_OUT) != 0;
  notifiersChanged(socket);
}

bool CurlTransfer::curlWaitsOnASocket() const {
  for (const auto& [socket, watch] : watches_)
    if (watch->curlReads || watch->curlWrites) return true;
  return false;
}

void CurlTransfer::notifiersChanged(curl_socket_t socket) {
  changed_.insert(socket);
  if (dispatching_ == 0) applyNotifiers();
}

void CurlTransfer::applyNotifiers() {
  // A notifier switched off and on again inside its own signal is not heard from again: only
  // what has changed once the handler is over is applied.
  const std::set<curl_socket_t> changed = std::move(changed_);
  changed_.clear();
  for (curl_socket_t socket : changed)
    if (watches_.count(socket)) updateNotifiers(socket);
}

void CurlTransfer::updateNotifiers(curl_socket_t socket) {
  Watch& watch = *watches_.at(socket);
  const bool read = watch.curlReads || watch.readable;
  if (read && !watch.read) {
    watch.read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, &waker_);
    QObject::connect(watch.read, &QSocketNotifier::activated, &waker_, [this, socket] {
      dispatch([&] {
        auto it = watches_.find(socket);
        if (it == watches_.end()) return;
        if (it->second->readable) {
          auto ready = std::move(it->second->readable);
          it->second->readable = nullptr;
          notifiersChanged(socket);
          ready();
          it = watches_.find(socket);
          if (it == watches_.end() || !it->second->curlReads) return;
        }
        act(socket, CURL_CSELECT_IN);
      });
    });
  }
  if (watch.curlWrites && !watch.write) {
    watch.write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, &waker_);
    QObject::connect(watch.write, &QSocketNotifier::activated, &waker_,
                     [this, socket] { dispatch([&] { act(socket, CURL_CSELECT_OUT); }); });
  }
  if (watch.read) watch.read->setEnabled(watch.readable || watch.curlReads);
  if (watch.write) watch.write->setEnabled(watch.curlWrites);
}

void CurlTransfer::forgetSocket(curl_socket_t socket) {
  changed_.erase(socket);
  auto it = watches_.find(socket);
  if (it == watches_.end()) return;
  // Not deleted at once: this may run inside one of their own signals.
  for (QSocketNotifier* n : {it->second->read, it->second->write}) {
    if (!n) continue;
    n->setEnabled(false);
    n->deleteLater();
  }
  watches_.erase(it);
}

void CurlTransfer::setReadWaiter(curl_socket_t socket, std::function<void()> ready) {
  auto& watch = watches_[socket];
  if (!watch) watch = std::make_unique<Watch>();
  watch->readable = std::move(ready);
  notifiersChanged(socket);
}

curl_socket_t CurlTransfer::controlSocket() const {
  // The connection's first socket: any later one is a data connection.
  return opened_.empty() ? CURL_SOCKET_BAD : opened_.front();
}

curl_socket_t CurlTransfer::dataSocket() const {
  if (accepted_ != CURL_SOCKET_BAD) return accepted_;
  return opened_.size() >= 2 ? opened_.back() : CURL_SOCKET_BAD;
}

bool CurlTransfer::holdForReply(curl_socket_t socket) {
  // While an upload's end waits for the reply, curl must not look at the sockets at all.
  if (!resumeHeld_) return false;
  if (socket == CURL_SOCKET_TIMEOUT) timerDue_ = true;
  return true;
}

bool CurlTransfer::holdEndForReply(const std::function<void()>& resume) {
  const curl_socket_t data = dataSocket(), control = controlSocket();
  if (!running_ || data == CURL_SOCKET_BAD || control == CURL_SOCKET_BAD || data == control) return false;
  // Every byte is in the socket (curl asks for more only once it has sent what it had): the
  // server sees the end of the file and answers on the control connection.
  ::shutdown(data, SHUT_WR);
  resumeHeld_ = resume;
  setReadWaiter(control, [this] { endHold(true); });
  holdLimit_->start(replyTimeLimit() * 1000);
  return true;
}

void CurlTransfer::endHold(bool replied) {
  auto resume = std::move(resumeHeld_);
  const bool timerDue = timerDue_;
  clearHold();
  if (!running_) return;
  if (!replied) {
    // The server never answered: the transfer ends here, as curl's own reply limit would end it.
    stop();
    result_ = CURLE_OPERATION_TIMEDOUT;
    return;
  }
  if (resume) resume();
  if (timerDue) act(CURL_SOCKET_TIMEOUT, 0);
  waker_.wake();
}

void CurlTransfer::expectAnswerWithin(int ms) { answerDue_->start(ms); }

void CurlTransfer::lookAtLimits() {
  // A wake-up on curl's timer runs only a handle whose own timer is due, and curl sets none
  // for a reply it waits for: only the whole-handle call makes it look at its reply limit.
  if (!running_ || inAction_ || resumeHeld_) return;
  dispatch([&] {
    inAction_ = true;
    socketAll();
    inAction_ = false;
    collect();
  });
  waker_.wake();
}

void CurlTransfer::keepControlWhenClosed(bool keep) {
  keepControl_ = keep;
  if (!keep && parked_ != CURL_SOCKET_BAD) {
    ::close(parked_);
    parked_ = CURL_SOCKET_BAD;
  }
}

bool CurlTransfer::readParkedReply(const std::function<bool(const QByteArray&)>& take, int limitMs,
                                   const std::function<bool()>& abandon) {
  if (parked_ == CURL_SOCKET_BAD) return false;
  const curl_socket_t socket = parked_;
  bool done = false;
  QSocketNotifier notifier(qintptr(socket), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &waker_, [&] {
    char buffer[4096];
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
      done = take(QByteArray(buffer, qsizetype(n)));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      done = true;
    waker_.wake();
  });
  waitUntilWoken([&] { return done || (abandon && abandon()); }, limitMs, waker_);
  notifier.setEnabled(false);
  ::close(parked_);
  parked_ = CURL_SOCKET_BAD;
  return true;
}

void CurlTransfer::onControlReadable(std::function<void()> ready) {
  const curl_socket_t control = controlSocket();
  if (control != CURL_SOCKET_BAD) setReadWaiter(control, std::move(ready));
}

bool CurlTransfer::controlHasUnread() const {
  const curl_socket_t control = controlSocket();
  if (control == CURL_SOCKET_BAD) return false;
  int waiting = 0;
  if (::ioctl(control, SIOCINQ, &waiting) == 0 && waiting > 0) return true;
  // What curl has taken from the socket beyond what it has handed over sits in its own buffer.
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(control, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return false;
  return qint64(info.tcpi_bytes_received) - waiting > shown_;
}

QByteArray CurlTransfer::peekControl() const {
  const curl_socket_t control = controlSocket();
  if (control == CURL_SOCKET_BAD) return {};
  char buffer[4096];
  const ssize_t n = ::recv(control, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
  return n > 0 ? QByteArray(buffer, qsizetype(n)) : QByteArray();
}

bool CurlTransfer::closeConnections(const QByteArray& farewell) {
  bool said = false;
  if (!farewell.isEmpty() && controlSocket() != CURL_SOCKET_BAD)
    said = ::send(controlSocket(), farewell.constData(), size_t(farewell.size()), MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
  for (curl_socket_t s : opened_) {
    forgetSocket(s);
    ::shutdown(s, SHUT_RDWR);
  }
  return said;
}

}  // namespace kestrune::wininet::detail
