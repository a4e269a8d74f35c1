#include "outputs/shared/PacedSender.h"

#include <algorithm>

namespace kestrune {

PacedSender::PacedSender(int pieceLength, int gapMs, SendPiece send, std::function<void()> idle)
    : pieceLength_(std::max(1, pieceLength)),
      gapMs_(std::max(0, gapMs)),
      send_(std::move(send)),
      idle_(std::move(idle)) {
  timer_.setSingleShot(true);
  // A coarse timer may fire a few milliseconds early; a device that needs its pause between
  // pieces must never get the next one sooner.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { sendNext(); });
}

PacedSender::~PacedSender() { timer_.stop(); }

bool PacedSender::start(const QString& text, const QString& ending) {
  if (!rest_.isEmpty() && text == text_) return true;
  timer_.stop();
  // A text of which some went out ends before the next one starts: with what is left of its
  // ending, or, cut before its ending, with the whole ending.
  if (!rest_.isEmpty() && rest_.size() < text_.size() && !ending_.isEmpty())
    cutEnding_ += rest_.size() <= ending_.size() && ending_.endsWith(rest_) ? rest_ : ending_;
  text_ = text;
  ending_ = text.endsWith(ending) ? ending : QString();
  rest_ = text;
  if (!busy()) {
    if (idle_) idle_();
    return true;
  }
  const qint64 wait = sinceLastPiece_.isValid() ? gapMs_ - sinceLastPiece_.elapsed() : 0;
  if (wait > 0) {
    planNext(int(wait));
    return true;
  }
  return sendNext() != Piece::Failed;
}

void PacedSender::cancel() {
  timer_.stop();
  rest_.clear();
  cutEnding_.clear();
}

PacedSender::Piece PacedSender::sendNext() {
  if (!busy()) return Piece::Sent;
  // The ending of a text cut short goes first, in pieces of its own.
  QString& from = cutEnding_.isEmpty() ? rest_ : cutEnding_;
  qsizetype end = 0;
  for (int n = 0; n < pieceLength_ && end < from.size(); ++n)
    end += from[end].isHighSurrogate() && end + 1 < from.size() && from[end + 1].isLowSurrogate() ? 2 : 1;
  const QString piece = from.left(end);
  from.remove(0, end);
  const Piece result = send_(piece);
  // The callback may have started a new text or cancelled: what it left is what goes on.
  if (result == Piece::Abandon) {
    rest_.clear();
    cutEnding_.clear();
  }
  if (result == Piece::Sent) sinceLastPiece_.start();
  if (timer_.isActive()) return result;
  if (!busy()) {
    if (idle_) idle_();
  } else {
    // Nothing reached the device after a failed piece: no pause is owed for it.
    planNext(result == Piece::Sent ? gapMs_ : 0);
  }
  return result;
}

void PacedSender::planNext(int delayMs) {
  timer_.setInterval(std::max(0, delayMs));
  timer_.start();
}

}  // namespace kestrune
