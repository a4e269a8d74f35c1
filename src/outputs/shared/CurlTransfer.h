#pragma once
// The one transfer engine: libcurl driven by the message loop.
#include <curl/curl.h>

#include <QByteArray>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/EventWait.h"

namespace kestrune::wininet::detail {

// How long a server may keep silent before a call gives up on it (60 s; tests shorten it).
void setReplyTimeLimit(int seconds);
int replyTimeLimit();

// One curl easy handle in its own multi handle, driven by the message loop: curl's sockets are
// watched by socket notifiers and its timer is a QTimer, so a waiting call costs nothing while
// the network is quiet and goes on as soon as the server has answered.
//
// libcurl reads the server's reply to the end of an FTP upload (the 226) in a blocking wait of
// its own. So that it never waits there, an upload's end reaches curl only once that reply has
// arrived (holdEndForReply). Its goodbye to a server at the clean-up is taken from it likewise
// (closeConnections). The end of a download (a name listing) is handed over as it comes: the
// reply may already sit in curl's own buffer, where nothing could see it, and a server answers
// it together with the end of the data.
class CurlTransfer {
 public:
  CurlTransfer();
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  CURL* easy() const { return easy_; }
  bool valid() const { return easy_ && multi_; }

  void start();
  // Lets curl do what it can now without waiting (after new data to send or an unpause).
  void step();
  // Ends a running transfer at once.
  void stop();
  bool running() const { return running_; }
  CURLcode result() const { return result_; }

  // Runs the message loop until `condition` holds, the transfer has ended or `abandon` holds.
  // The system's close ends the wait and stops the transfer.
  void waitFor(const std::function<bool()>& condition, const std::function<bool()>& abandon);
  // Something a waiting call looks at has changed.
  void wake() { waker_.wake(); }

  // For an upload that has given curl its last byte: ends the data connection's sending side,
  // so that the server finishes the file and answers, and calls `resume` once the answer is
  // there (or after the reply time limit, with the transfer stopped). False, with nothing
  // done, when the connection's sockets are not known.
  bool holdEndForReply(const std::function<void()>& resume);

  // Lets curl look at its time limits once `ms` have passed (it would not wake up for a server
  // that keeps silent).
  void expectAnswerWithin(int ms);

  // While set, the control connection is not closed when curl lets it go but kept for
  // readParkedReply: a server that closes the data connection of an upload it cannot store says
  // why on the control connection just after, when curl has already given the connection up.
  void keepControlWhenClosed(bool keep);
  // Reads what the server says on the kept control connection, handing each piece to `take`
  // until it returns true, the server closes, `limitMs` pass or `abandon` holds. The connection
  // is closed afterwards. False when none was kept.
  bool readParkedReply(const std::function<bool(const QByteArray&)>& take, int limitMs,
                       const std::function<bool()>& abandon);
  // Calls `ready` once when the server has something to say on the control connection.
  void onControlReadable(std::function<void()> ready);
  // The server has said something on the control connection that nobody has read yet (curl
  // keeps what came with an earlier reply to itself). noteShown counts what curl has handed
  // over of that connection's replies.
  bool controlHasUnread() const;
  void noteShown(qint64 bytes) { shown_ += bytes; }
  // What is waiting on the control connection, left there.
  QByteArray peekControl() const;

  // Sends `farewell` on the control connection without waiting (true when it went out) and
  // closes every connection of the handle at once, so that curl's clean-up has nothing left to
  // wait for.
  bool closeConnections(const QByteArray& farewell = {});

 private:
  struct Watch;
  struct Callbacks;

  void act(curl_socket_t socket, int events);
  void onTimer();
  void lookAtLimits();
  void collect();
  void socketAll();
  void watchSocket(curl_socket_t socket, int what);
  void forgetSocket(curl_socket_t socket);
  void setReadWaiter(curl_socket_t socket, std::function<void()> ready);
  bool curlWaitsOnASocket() const;
  void notifiersChanged(curl_socket_t socket);
  void applyNotifiers();
  void updateNotifiers(curl_socket_t socket);
  template <typename Work>
  void dispatch(Work&& work);
  bool holdForReply(curl_socket_t socket);
  void endHold(bool replied);
  void clearHold();
  curl_socket_t controlSocket() const;
  curl_socket_t dataSocket() const;

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  bool running_ = false;
  CURLcode result_ = CURLE_OK;

  WaitWaker waker_;  // also the parent of the notifiers and timers below
  std::map<curl_socket_t, std::unique_ptr<Watch>> watches_;
  QTimer* timer_ = nullptr;                   // curl's own timer
  QTimer* holdLimit_ = nullptr;               // how long a held end waits for the server's reply
  QTimer* answerDue_ = nullptr;               // when curl is to look whether a reply is overdue
  std::vector<curl_socket_t> opened_;         // the sockets curl opened, oldest first
  curl_socket_t accepted_ = CURL_SOCKET_BAD;  // an active-mode data connection
  bool keepControl_ = false;
  curl_socket_t parked_ = CURL_SOCKET_BAD;  // the control connection curl has let go of
  qint64 shown_ = 0;
  std::function<void()> resumeHeld_;
  bool timerDue_ = false;  // curl's timer ran out while an upload's end was held
  bool inAction_ = false;
  int dispatching_ = 0;              // notifier handlers running
  std::set<curl_socket_t> changed_;  // sockets whose notifiers are to be brought up to date
};

}  // namespace kestrune::wininet::detail
