/*
 * Runs a display server inside the test process, on a machine root of its own, and checks its
 * services, scrolling text, caption, buttons and start-up. Input reaches it in two ways: a raw
 * client sends protocol lines over TCP, or a test emits the server's own signal, whose handler has
 * finished when the emit returns. What a client causes arrives later, so those tests wait for a
 * condition before they check it. Tests that count scroll steps stop the scroll timer first,
 * because a tick during event handling would move the text. Services are numbered from 1, and
 * service 1 is chosen after a start.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTcpServer>
#include <cmath>

#include "DisplayServerFixture.h"
#include "displayserver/DisplayGeometry.h"
#include "platform/Clock.h"
#include "platform/EventWait.h"

namespace kestrune::displayserver {
namespace {

using DisplayServerTest = DisplayServerFixture;

// The services file is complete, so no prompt may come up. It names no time-out, so the 20 is a
// value the server has without it. Service 2 has no DefaultText and therefore gets the stock text.
TEST_F(DisplayServerTest, LoadsTheServicesOfServicesIniAndListens) {
  startThree();
  EXPECT_TRUE(ui->inputs.empty());
  EXPECT_EQ(display->server().MsgTimeOut(), 20);
  EXPECT_TRUE(display->server().isListening());
  EXPECT_EQ(display->server().boundPort(), port);
  EXPECT_TRUE(display->server().isListening());
  ASSERT_EQ(display->serviceCount(), 3);
  EXPECT_EQ(display->service(1).name, QStringLiteral("One"));
  EXPECT_EQ(display->service(1).text, QStringLiteral("First default"));
  EXPECT_EQ(display->service(2).text, QStringLiteral("Default Service Text"));
  EXPECT_EQ(display->service(3).text, QStringLiteral("Third default"));
  EXPECT_EQ(display->chosenService(), 1);
  EXPECT_EQ(display->checkedMenuService(), 1);
  EXPECT_EQ(display->caption(), QStringLiteral("Kestrune Ltd. Muxgate"));
  EXPECT_TRUE(display->scrollTimer().isActive());
  EXPECT_EQ(display->scrollTimer().interval(), 20);
  EXPECT_EQ(display->frame().text, QStringLiteral("First default"));

  // A client logs on with a service's password from the file and sets its text.
  auto c = client();
  // The logon carries the password from the [Service2] section, which shows that name and password
  // were read as a pair.
  ASSERT_TRUE(c->logOn(QStringLiteral("Two"), QStringLiteral("p2")));
  EXPECT_EQ(c->exchange({QStringLiteral("SET_DLS Now playing")}, 1), QStringList{QStringLiteral("OK")});
  // The OK can reach the client before the display has taken the text, so the test waits for the
  // text itself. A wait that runs out is not checked here; the expectation below then fails and
  // shows the text that stood there.
  waitUntil([&] { return display->service(2).text == QStringLiteral("Now playing"); }, test::kPatienceMs);
  EXPECT_EQ(display->service(2).text, QStringLiteral("Now playing"));
}

// Line breaks are removed and nothing is put in their place, so "Line one\r\nLine two" becomes
// "Line oneLine two" with no space between the two lines.
TEST_F(DisplayServerTest, ANewTextEntersFromTheRightWithoutLineBreaks) {
  startThree();
  const int width = kFullTextArea.width();
  struct Case {
    QString sent;
    QString shown;
  };
  // The cases cover a CR LF pair in the middle, single CR and LF characters at the start, inside
  // and at the end, and a text that has to pass unchanged.
  for (const Case& c : {Case{QStringLiteral("Line one\r\nLine two"), QStringLiteral("Line oneLine two")},
                        Case{QStringLiteral("\rA\nB\r"), QStringLiteral("AB")},
                        Case{QStringLiteral("Plain"), QStringLiteral("Plain")}}) {
    // The emit runs the display's handler at once and no events are handled before the checks. The
    // timer cannot tick in between, so the position is exactly one step left of the right edge.
    emit display->server().SetDLS(QStringLiteral("One"), c.sent);
    EXPECT_EQ(display->service(1).text, c.shown);
    // The width must be that of the shown text, not of the sent one, because the scroll uses it to
    // tell when the text has left the area.
    EXPECT_EQ(display->service(1).width, display->textWidth(c.shown));
    EXPECT_EQ(display->service(1).position, width - kScrollStep) << "one step has run already";
    EXPECT_EQ(display->frame().text, c.shown);
    EXPECT_TRUE(display->scrollTimer().isActive());
  }
  // An LF on the wire is part of the text and is dropped for the display.
  auto client1 = client();
  ASSERT_TRUE(client1->logOn(QStringLiteral("One"), QStringLiteral("p1")));
  client1->exchange({QStringLiteral("SET_DLS Top\nBottom")}, 1);
  waitUntil([&] { return display->service(1).text == QStringLiteral("TopBottom"); }, test::kPatienceMs);
  EXPECT_EQ(display->service(1).text, QStringLiteral("TopBottom"));
  // A name that is not in the list changes nothing.
  const int serial = display->frame().serial;
  // The frame serial counts drawn steps, so an equal serial proves that the unknown name caused no
  // step, not even one for the chosen service.
  emit display->server().SetDLS(QStringLiteral("Nobody"), QStringLiteral("x"));
  EXPECT_EQ(display->frame().serial, serial);
}

// Fixes the order of two effects of one SET_DLS line: the answer goes out first, the drawing comes
// after it. A slow drawing step therefore does not hold up the client.
TEST_F(DisplayServerTest, ANewTextIsAnsweredBeforeTheDisplayIsDrawn) {
  startThree();
  auto c = client();
  ASSERT_TRUE(c->logOn(QStringLiteral("One"), QStringLiteral("p1")));
  // The display's first step for the new text runs while the server handles the line; by then
  // the client must already hold its answer.
  QStringList seenAtFirstFrame;
  // Set by the first frame that shows the new text. Frames of the old text and later frames of the
  // new one are ignored, as a later look could find an answer that was sent after the drawing.
  bool seen = false;
  QObject::connect(display.get(), &DisplayServer::frameChanged, display.get(), [&] {
    if (seen || display->service(1).text != QStringLiteral("Breaking news")) return;
    seen = true;
    // Takes what has arrived at this moment. Waiting for the reply here would hide a wrong order,
    // since the answer would then have time to come in.
    seenAtFirstFrame = c->arrivedNow();
  });
  c->send({QStringLiteral("SET_DLS Breaking news")});
  ASSERT_TRUE(waitUntil([&] { return seen; }, test::kPatienceMs) == WaitResult::Done);
  EXPECT_EQ(seenAtFirstFrame, QStringList{QStringLiteral("OK")});
  // Still a single OK once the line has been handled in full, so the drawing did not lead to a
  // second answer.
  EXPECT_EQ(c->replies(1), QStringList{QStringLiteral("OK")});
}

// A new text steps the display whichever service it is for. The step moves the chosen service's
// text, while the other service's new text stays at the right edge until that service is chosen.
TEST_F(DisplayServerTest, ATextForAnotherServiceStepsTheChosenOneOnce) {
  startThree();
  // With the timer stopped, the one step and the one new frame counted below can come from nothing
  // but the SetDLS signal.
  display->scrollTimer().stop();
  const int before = display->service(1).position;
  const int serial = display->frame().serial;
  emit display->server().SetDLS(QStringLiteral("Three"), QStringLiteral("Elsewhere"));
  EXPECT_EQ(display->service(3).text, QStringLiteral("Elsewhere"));
  EXPECT_EQ(display->service(3).position, kFullTextArea.width()) << "not chosen: it waits at the right edge";
  EXPECT_EQ(display->service(1).position, before - kScrollStep);
  EXPECT_EQ(display->frame().serial, serial + 1);
  EXPECT_EQ(display->frame().text, QStringLiteral("First default"));
}

// Follows a text across the whole area and out at the left, then checks that the next step brings
// it back in at the right.
TEST_F(DisplayServerTest, AScrolledOutTextStartsAgainAtTheRightEdge) {
  startThree();
  display->scrollTimer().stop();
  emit display->server().SetDLS(QStringLiteral("One"), QStringLiteral("Short"));
  // A reference, so the loop below sees the position change with each scrollStep.
  const DisplayService& s = display->service(1);
  const int areaWidth = kFullTextArea.width();
  // The font height is in pixels and the text area in twips, hence the conversion. The text is
  // centred vertically: half of the height left over is the y of the frame.
  const int letter = int(std::lround(QFontMetricsF(display->textFont()).height() * kTwipsPerPixel));
  EXPECT_EQ(display->frame().y, (kFullTextArea.height() - letter) / 2);
  int steps = 0;
  // The text counts as visible while its right end is at 0 or more, so the loop ends with the end
  // strictly left of the area. The limit of 10000 keeps a text that does not move from hanging the
  // test.
  while (s.position + s.width >= 0 && steps < 10000) {
    display->scrollStep();
    ++steps;
  }
  ASSERT_LT(s.position + s.width, 0);
  display->scrollStep();
  // The restart and the first step happen in the same call, so the text is already one step in
  // from the edge and is not seen standing at the full width.
  EXPECT_EQ(s.position, areaWidth - kScrollStep);
  EXPECT_EQ(display->frame().x, areaWidth - kScrollStep);
}

// Checks the edges of both button areas, which include their border points. From service 1 the
// left button goes round to 3 and the right one goes to 2; a press outside both leaves 1.
TEST_F(DisplayServerTest, TheHotSpotsChooseTheNeighbouringService) {
  startThree();
  display->scrollTimer().stop();
  struct Case {
    QPoint at;
    int chosen;  // after one press, starting on service 1
  };
  // The left area begins at x 9300 and y 2415, so 9299 and 2414 miss it by one. The point at x
  // 10300 lies in the gap between the buttons. The right area ends at x 11400 and y 3300, so 11401
  // and 3301 miss.
  const std::vector<Case> cases = {
      {{9300, 2415}, 3},  {{10215, 3300}, 3}, {{9299, 2415}, 1},  {{9300, 2414}, 1},  {{10300, 2800}, 1},
      {{10410, 2415}, 2}, {{11400, 3300}, 2}, {{11401, 3000}, 1}, {{10500, 3301}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
    // Puts the choice back to service 1, because a hit in the previous case has moved it.
    display->chooseFromMenu(1);
    display->mouseDown(Qt::LeftButton, c.at);
    display->mouseUp();
    EXPECT_EQ(display->chosenService(), c.chosen);
  }
  // Round the ends: right on the last service gives service 1.
  display->chooseFromMenu(3);
  display->mouseDown(Qt::LeftButton, {10500, 3000});
  EXPECT_EQ(display->chosenService(), 1);
}

// A button press changes the service on the way down, and the new text goes on from the old one's
// position. The menu differs in both respects that matter here: it moves the check mark and leaves
// each service its own position.
TEST_F(DisplayServerTest, AButtonPressDrawsTheButtonAndCarriesThePositionOver) {
  startThree();
  display->scrollTimer().stop();
  // Moves service 1 well away from the right edge, where service 3 still stands, so that a
  // position carried over can be told from one that was kept.
  for (int i = 0; i < 40; ++i) display->scrollStep();
  const int halfway = display->service(1).position;
  QSignalSpy drawn(display.get(), &DisplayServer::buttonDrawn);
  QSignalSpy caption(display.get(), &DisplayServer::captionChanged);
  display->mouseDown(Qt::LeftButton, {10000, 3000});
  ASSERT_EQ(drawn.size(), 1);
  EXPECT_EQ(drawn[0][0].value<ButtonImage>(), ButtonImage::LeftDown);
  EXPECT_EQ(drawn[0][1].toPoint(), QPoint(620, 165));
  EXPECT_TRUE(display->buttonPressed(true));
  EXPECT_EQ(display->chosenService(), 3);
  EXPECT_EQ(display->service(3).position, halfway) << "the new text continues where the old one was";
  EXPECT_EQ(caption.size(), 1);
  EXPECT_EQ(display->checkedMenuService(), 1) << "the buttons leave the menu's check mark";
  display->mouseUp();
  ASSERT_EQ(drawn.size(), 2);
  EXPECT_EQ(drawn[1][0].value<ButtonImage>(), ButtonImage::LeftUp);
  EXPECT_FALSE(display->buttonPressed(true));
  // Nothing is pressed any more, so this release must not add a third drawing.
  display->mouseUp();
  EXPECT_EQ(drawn.size(), 2) << "a released button is not drawn again";

  display->mouseDown(Qt::LeftButton, {11000, 3000});
  EXPECT_EQ(drawn.last()[0].value<ButtonImage>(), ButtonImage::RightDown);
  EXPECT_EQ(drawn.last()[1].toPoint(), QPoint(700, 165));
  // The choice was service 3, the last one, so the right button goes round to 1.
  EXPECT_EQ(display->chosenService(), 1);

  QSignalSpy popup(display.get(), &DisplayServer::popupRequested);
  // The point lies on the left button, yet a right click asks for the popup menu and does not
  // change the service.
  display->mouseDown(Qt::RightButton, {10000, 3000});
  EXPECT_EQ(popup.size(), 1);
  EXPECT_EQ(display->chosenService(), 1);
}

// Service 1 has moved ten steps, but service 2 starts at the right edge when the menu chooses it.
// The caption also stays as it was.
TEST_F(DisplayServerTest, TheMenuChoosesAServiceWhichKeepsItsOwnPosition) {
  startThree();
  display->scrollTimer().stop();
  for (int i = 0; i < 10; ++i) display->scrollStep();
  const QString caption = display->caption();
  display->chooseFromMenu(2);
  EXPECT_EQ(display->chosenService(), 2);
  EXPECT_EQ(display->checkedMenuService(), 2);
  EXPECT_EQ(display->service(2).position, kFullTextArea.width());
  EXPECT_EQ(display->caption(), caption);
  display->scrollStep();
  EXPECT_EQ(display->frame().text, QStringLiteral("Default Service Text"));
  // There are three services, so entry 9 is out of range and is ignored.
  display->chooseFromMenu(9);
  EXPECT_EQ(display->chosenService(), 2) << "no such entry";
}

// Changing to the small area pulls in every position that lies beyond it. Both 7255 and 7755 are
// greater than 4800, so all three services end up at 4800.
TEST_F(DisplayServerTest, MiniModeShrinksTheAreaAndClampsThePositions) {
  startThree();
  display->scrollTimer().stop();
  for (int i = 0; i < 10; ++i) display->scrollStep();  // service 1 at 7255, the others at 7755
  QSignalSpy mode(display.get(), &DisplayServer::displayModeChanged);
  display->toggleMiniMode();
  EXPECT_TRUE(display->miniMode());
  EXPECT_EQ(mode.size(), 1);
  EXPECT_EQ(display->textArea(), kMiniTextArea);
  EXPECT_EQ(display->fontSize(), 26);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(display->service(n).position, 4800);
  display->toggleMiniMode();
  EXPECT_FALSE(display->miniMode());
  EXPECT_EQ(display->textArea(), kFullTextArea);
  EXPECT_EQ(display->fontSize(), 72);
  EXPECT_EQ(display->service(1).position, 4800) << "going back to full mode moves nothing";
}

// A logon writes the caption of its own service and also the window's, even when another service
// is chosen. The service's copy is what the buttons bring back later.
TEST_F(DisplayServerTest, TheCaptionFollowsLogonAndLogoff) {
  startThree();
  QSignalSpy logins(&display->server(), &Muxgate::ClientLogin);
  auto c = client();
  ASSERT_TRUE(c->logOn(QStringLiteral("Three"), QStringLiteral("p3")));
  waitUntil([&] { return logins.size() > 0; }, test::kPatienceMs);
  ASSERT_EQ(logins.size(), 1);
  // The host name depends on the machine the test runs on, so it is taken from the signal rather
  // than written out.
  const QString host = logins[0][3].toString();
  const QString expected = QStringLiteral("Kestrune Ltd. Muxgate - ") + host + QStringLiteral("(127.0.0.1) connected");
  EXPECT_EQ(display->caption(), expected) << "set whichever service is chosen";
  EXPECT_EQ(display->service(3).caption, expected);
  EXPECT_EQ(display->chosenService(), 1);

  // The buttons show each service's own caption.
  display->mouseDown(Qt::LeftButton, {10000, 3000});  // to service 3
  EXPECT_EQ(display->caption(), expected);
  // From service 3 the left button goes to 2, which has no client, so the plain caption comes back
  // although service 3 is still connected.
  display->mouseDown(Qt::LeftButton, {10000, 3000});  // to service 2
  EXPECT_EQ(display->caption(), QStringLiteral("Kestrune Ltd. Muxgate"));

  QSignalSpy ended(&display->server(), &Muxgate::ClientTerminate);
  EXPECT_EQ(c->exchange({QStringLiteral("CLOSE_DLS")}, 1), QStringList{QStringLiteral("OK")});
  waitUntil([&] { return ended.size() > 0; }, test::kPatienceMs);
  EXPECT_EQ(display->service(3).caption, QStringLiteral("Kestrune Ltd. Muxgate"));
  EXPECT_EQ(display->caption(), QStringLiteral("Kestrune Ltd. Muxgate"));
}

// ClientLogin is emitted for refused logons as well, so the spy counts 1, 2 and 3 over the three
// attempts and its second argument tells success from refusal.
TEST_F(DisplayServerTest, ARefusedLogonLeavesTheCaptionOfALoggedOnClient) {
  startThree();
  QSignalSpy logins(&display->server(), &Muxgate::ClientLogin);
  auto first = client();
  ASSERT_TRUE(first->logOn(QStringLiteral("One"), QStringLiteral("p1")));
  waitUntil([&] { return logins.size() == 1; }, test::kPatienceMs);
  const QString connected = display->service(1).caption;
  ASSERT_TRUE(connected.endsWith(QStringLiteral("(127.0.0.1) connected")));

  // A second client for the same service is refused; the first one is still connected.
  auto second = client();
  EXPECT_FALSE(second->logOn(QStringLiteral("One"), QStringLiteral("p1")));
  waitUntil([&] { return logins.size() == 2; }, test::kPatienceMs);
  ASSERT_EQ(logins.size(), 2);
  EXPECT_FALSE(logins[1][1].toBool());
  EXPECT_EQ(display->service(1).caption, connected);
  EXPECT_EQ(display->caption(), connected);
  EXPECT_EQ(first->exchange({QStringLiteral("SET_DLS still here")}, 1), QStringList{QStringLiteral("OK")});

  // A refused logon to a service without a client resets its caption, as before.
  auto third = client();
  EXPECT_FALSE(third->logOn(QStringLiteral("Two"), QStringLiteral("wrong")));
  waitUntil([&] { return logins.size() == 3; }, test::kPatienceMs);
  EXPECT_EQ(display->service(2).caption, QStringLiteral("Kestrune Ltd. Muxgate"));
  // The refusal for service 2 resets the window's caption although service 1 is chosen. Service 1
  // keeps its own caption with the connected client.
  EXPECT_EQ(display->caption(), QStringLiteral("Kestrune Ltd. Muxgate"));
  EXPECT_EQ(display->service(1).caption, connected);
}

// The time-out is 20 units of 25 ms, so 500 ms on the test clock. At exactly 500 the client's text
// still stands; one more unit, 525 in all, brings the default back.
TEST_F(DisplayServerTest, TheDefaultTextReturnsAfterMsgTimeOut) {
  startThree();
  // Twenty "seconds" of 25 ms each, counted on the test clock.
  test::ScopedFixedClock clock;
  display->server().setTimeUnitMs(25);
  auto c = client();
  ASSERT_TRUE(c->logOn(QStringLiteral("One"), QStringLiteral("p1")));
  EXPECT_EQ(c->exchange({QStringLiteral("SET_DLS On air")}, 1), QStringList{QStringLiteral("OK")});
  waitUntil([&] { return display->service(1).text == QStringLiteral("On air"); }, test::kPatienceMs);
  ASSERT_EQ(display->service(1).text, QStringLiteral("On air"));
  Clock::advance(20 * 25);
  // Lets real time pass so that the server's check can run and find that the time-out is not over.
  // Without it the next expectation would hold for lack of any check.
  pumpEvents(100);
  EXPECT_EQ(display->service(1).text, QStringLiteral("On air")) << "not before the time-out has passed";
  // Where the default text stands when it comes (the scroll goes on after that).
  int enteredAt = -1;
  // Declared after enteredAt and so destroyed before it, which ends the connection while the
  // variable the handler writes to still exists.
  QObject receiver;
  // Records the position during the signal itself, because the scroll timer is running and would
  // have moved the text by the time the wait below ends.
  QObject::connect(&display->server(), &Muxgate::ClearDLS, &receiver, [&](const QString& name, const QString&) {
    if (name == QStringLiteral("One")) enteredAt = display->service(1).position;
  });
  Clock::advance(25);
  EXPECT_TRUE(test::eventually("the default text after the time-out",
                               [&] { return display->service(1).text == QStringLiteral("First default"); }));
  EXPECT_EQ(enteredAt, kFullTextArea.width() - kScrollStep);
}

// Section 2 has no name and section 3 repeats "One", so both are dropped. The rest are numbered
// without gaps: section 4 becomes service 2, and a text for "Four" has to reach it there.
TEST_F(DisplayServerTest, UnusableSectionsAreSkipped) {
  writeIni("[General]\nListenPort=" + QByteArray::number(kIniPort) +
           "\nServiceCount=4\n[Service1]\nName=One\n[Service2]\nPassword=x\n[Service3]\nName=One\n"
           "[Service4]\nName=Four\n");
  startOnAnyPort();
  ASSERT_EQ(display->serviceCount(), 2);
  EXPECT_EQ(display->service(1).name, QStringLiteral("One"));
  EXPECT_EQ(display->service(2).name, QStringLiteral("Four"));
  emit display->server().SetDLS(QStringLiteral("Four"), QStringLiteral("Fourth"));
  EXPECT_EQ(display->service(2).text, QStringLiteral("Fourth"));
}

// Three ports that fail: one already in use, one above 65535 and a negative one. start is called
// directly, since startOnAnyPort would replace the port from the file.
TEST_F(DisplayServerTest, APortThatCannotBeUsedEndsTheStartWithAReport) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  for (const QByteArray& listenPort : {QByteArray::number(taken.serverPort()), QByteArray("70000"), QByteArray("-5")}) {
    SCOPED_TRACE(listenPort.toStdString());
    // Each case needs a fresh server and an empty message list, so that the single report counted
    // below belongs to this port.
    display = std::make_unique<DisplayServer>();
    ui->messages.clear();
    writeIni("[General]\nListenPort=" + listenPort + "\nServiceCount=1\n[Service1]\nName=One\n");
    EXPECT_FALSE(display->start());
    EXPECT_TRUE(display->startRefused());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("There was a problem ")))
        << ui->messages[0].text.toStdString();
    // The reason is part of the report.
    EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("error's description")))
        << ui->messages[0].text.toStdString();
    EXPECT_FALSE(display->server().isListening());
  }
}

// No services.ini is written, so the start asks for port, service name, password and default text,
// in that order. The answers are used up in the same order.
TEST_F(DisplayServerTest, FirstRunPromptsStartTheServer) {
  auto typed = [](const QString& text) {
    InputAnswer a;
    a.cancelled = false;
    a.text = text;
    return a;
  };
  ui->inputAnswers = {typed(QString::number(kIniPort)), typed(QStringLiteral("Studio")), typed(QStringLiteral("pw")),
                      typed(QStringLiteral("Tag line"))};
  startOnAnyPort();
  EXPECT_EQ(ui->inputs.size(), 4u);
  ASSERT_EQ(display->serviceCount(), 1);
  EXPECT_EQ(display->service(1).text, QStringLiteral("Tag line"));
  auto c = client();
  EXPECT_TRUE(c->logOn(QStringLiteral("Studio"), QStringLiteral("pw")));
}

// Without scripted answers the first prompt counts as cancelled. The start stops there, asks
// nothing further and leaves neither a listening server nor a running timer.
TEST_F(DisplayServerTest, ACancelledFirstRunEndsTheStart) {
  EXPECT_FALSE(display->start());
  EXPECT_FALSE(display->startRefused()) << "cancelled, not refused";
  EXPECT_EQ(ui->inputs.size(), 1u);
  EXPECT_FALSE(display->server().isListening());
  EXPECT_FALSE(display->scrollTimer().isActive());
}

}  // namespace
}  // namespace kestrune::displayserver
