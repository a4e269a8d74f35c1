// A host program of the DAB link library that links nothing else of the project and shows no
// window: connects to a display server (the client agrees the version itself), logs on to a
// service and sets its text. Prints each step and "text set" on success; exits 0 then, else 1
// with the step that failed, or 2 when no answer came within the deadline.
// Usage: dab_link_probe <port> <service> <password> <text>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "dablink/DABClient.h"

using kestrune::DABClient;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "usage: dab_link_probe <port> <service> <password> <text>\n");
    return 1;
  }
  const quint16 port = quint16(args[1].toUInt());
  const QString service = args[2], password = args[3], text = args[4];

  DABClient client;
  auto step = [](const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
  };
  auto fail = [&](const char* what) {
    std::printf("failed: %s\n", what);
    std::fflush(stdout);
    app.exit(1);
  };
  QObject::connect(&client, &DABClient::VersionSuccess, [&] { step("version agreed"); });
  QObject::connect(&client, &DABClient::Connected, [&] {
    step("connected");
    client.ServiceLogin(service, password);
  });
  QObject::connect(&client, &DABClient::LoginSuccess, [&] {
    step("logged on");
    client.SetDLS(text);
  });
  QObject::connect(&client, &DABClient::SetDLSSuccess, [&] {
    step("text set");
    app.exit(0);
  });
  QObject::connect(&client, &DABClient::ConnectFailure, [&] { fail("connect"); });
  QObject::connect(&client, &DABClient::VersionFailure, [&] { fail("version"); });
  QObject::connect(&client, &DABClient::LoginFailure, [&] { fail("logon"); });
  QObject::connect(&client, &DABClient::SetDLSFailure, [&] { fail("set text"); });
  QObject::connect(&client, &DABClient::Closed, [&] { fail("the link closed"); });
  QTimer::singleShot(30000, &app, [&] {
    std::printf("failed: no answer within 30 s\n");
    std::fflush(stdout);
    app.exit(2);
  });
  if (client.Connect(QStringLiteral("127.0.0.1"), port) != kestrune::DABRSuccess) return 1;
  const int code = app.exec();
  QObject::disconnect(&client, nullptr, nullptr, nullptr);  // the close below is ours
  client.CloseConnection();
  return code;
}
