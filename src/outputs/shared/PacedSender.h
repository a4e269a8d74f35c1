#pragma once
// Sends a text to a slow device in pieces of a few characters with a pause after each piece,
// without holding the message loop: the first piece goes at once (when the pause after the last
// piece of an earlier text has passed), the others from a timer, so the program serves its other
// services, its controller link and its windows between the pieces.
//
// A new text replaces what is still to go of the text before it; the pause between the last piece
// sent and the next one is kept across the two. A text cut short that way still ends with its
// ending (the line end a line-based device waits for), sent before the new text. The same text again while it is still
// under way (an update that changed nothing this output shows) lets it go on. cancel() drops what is left (a stop, a
// shut-down).
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace kestrune {

class PacedSender {
 public:
  enum class Piece { Sent, Failed, Abandon };  // Failed: the next piece goes at once; Abandon: drop the rest
  using SendPiece = std::function<Piece(const QString& piece)>;

  // `pieceLength` whole characters per piece (a surrogate pair counts as one), at least `gapMs`
  // between two pieces sent; `idle` is called once the last piece of a text has gone (or was
  // dropped).
  PacedSender(int pieceLength, int gapMs, SendPiece send, std::function<void()> idle);
  ~PacedSender();
  PacedSender(const PacedSender&) = delete;
  PacedSender& operator=(const PacedSender&) = delete;

  // Starts on `text`, dropping what is left of the text before (unless that is `text` itself). True
  // unless the first piece was sent at once and failed. `ending`: the characters `text` ends
  // with that it keeps when a newer text cuts it short after some of it went out ("" none).
  bool start(const QString& text, const QString& ending = QString());
  void cancel();
  // A text is under way (pieces left to send).
  bool busy() const { return !rest_.isEmpty() || !cutEnding_.isEmpty(); }

 private:
  // Sends the next piece and plans the one after it; the result of the piece sent.
  Piece sendNext();
  void planNext(int delayMs);

  const int pieceLength_, gapMs_;
  SendPiece send_;
  std::function<void()> idle_;
  QString text_;    // the text under way
  QString ending_;  // its ending
  QString rest_;
  QString cutEnding_;  // the ending of texts cut short, still to go before rest_
  QObject context_;    // the timer's callbacks end with the sender
  QTimer timer_;
  QElapsedTimer sinceLastPiece_;  // invalid until a piece was sent
};

}  // namespace kestrune
