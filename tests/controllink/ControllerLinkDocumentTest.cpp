// The example session of docs/controller-link.md, played against the server as written.
#include <gtest/gtest.h>

#include <QFile>

#include "LinkPeers.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

TEST(ControllerLinkDocument, ExampleSessionPlaysAsWritten) {
  QFile file(sourceDir() + QStringLiteral("/docs/controller-link.md"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(file.readAll());
  const qsizetype start = page.indexOf(QStringLiteral("```session\n"));
  ASSERT_GE(start, 0);
  const qsizetype end = page.indexOf(QStringLiteral("```"), start + 11);
  const QStringList block = page.mid(start + 11, end - start - 11).split(u'\n', Qt::SkipEmptyParts);

  uNetControlServer server;
  // The program's own title and version (the program test holds the page to the real program).
  ProgramIdentity program;
  program.title = QStringLiteral("Kestrune Olvane KIV v4.0");
  server.setApplicationObject(program);
  ServerEvents events(server);
  QObject::connect(&server, &uNetControlServer::ControllerLoggedOn,
                   [&] { server.SendToController(QStringLiteral("GET_INFORMATION")); });
  ASSERT_TRUE(server.Listen(0));
  RawPeer peer(server.boundPort());
  QStringList sent, expected;
  auto play = [&] {
    if (sent.isEmpty()) return;
    const QString line = sent.last();
    const QStringList replies = peer.ask(codepage::fromUnicode(line), int(expected.size()));
    EXPECT_EQ(replies, expected) << line.toStdString();
    expected.clear();
  };
  for (const QString& row : block) {
    if (row.startsWith(QLatin1String("C: "))) {
      play();
      sent << row.mid(3);
    } else {
      ASSERT_TRUE(row.startsWith(QLatin1String("S: "))) << row.toStdString();
      expected << row.mid(3);
    }
  }
  play();
  // The two item lines, and only they, reached the window.
  QStringList items;
  for (const QString& line : sent)
    if (line.startsWith(QLatin1String("SET"))) items << line;
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(events.messages(), items);
  EXPECT_EQ(events.events.last(), QStringLiteral("LoggedOff"));
}

}  // namespace
}  // namespace kestrune::test
