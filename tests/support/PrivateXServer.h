#pragma once
// An X server of a test's own (Xvfb), for the real programs where a window must be shown and
// stay up: a box that waits for a person, a display that goes away under a program.
#include <QProcess>
#include <QString>

namespace kestrune::test {

class PrivateXServer {
 public:
  PrivateXServer();  // starts it; display() waits until it takes clients
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":<number>" once the server takes clients; empty when it did not start.
  QString display();
  // True once a viewable window of that name stands on the server.
  bool showsWindow(const QString& name) const;
  // Ends the server at once (its clients lose their display).
  void stop();

 private:
  QProcess server_;
  QString number_;
};

}  // namespace kestrune::test
