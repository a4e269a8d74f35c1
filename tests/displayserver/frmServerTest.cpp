/*
 * Drives a real frmServer window with simulated mouse events, menu actions and server signals,
 * then checks its pictures, the chosen service and the registry values it leaves behind. Most
 * tests begin with startWindow(), and those that need stored settings write them before it. The
 * text area is painted from the event loop, so events must be processed before its image is
 * judged. Sizes and positions on screen are in pixels, while the stored positions are in twips, 15
 * to the pixel.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include "DisplayServerFixture.h"
#include "displayserver/DisplayGeometry.h"
#include "displayserver/ReceiverPicture.h"
#include "displayserver/TextArea.h"
#include "displayserver/frmServer.h"
#include "platform/Registry.h"
#include "support/PaintTimes.h"
#include "support/Patience.h"
#include "widgets/FramePacer.h"

namespace kestrune::displayserver {
namespace {

const QString kKey = QStringLiteral("Software\\Kestrune\\Muxgate");

class frmServerTest : public DisplayServerFixture {
 protected:
  void startWindow() {
    writeIni(threeServices(kIniPort));
    // Replaces the port from the ini file with 0, so that the system picks a free one. This has to
    // precede start(), and the real number can be read from boundPort() only after it.
    window->model().setListenPortForTests(0);
    ASSERT_TRUE(window->start());
    port = window->model().server().boundPort();
    window->show();
  }
  // The marker keeps a value that was never written apart from one stored as empty text.
  QString stored(const char* name) {
    const auto v = Registry::instance().value(RegRoot::LocalMachine, kKey, QString::fromLatin1(name));
    return v ? v->text : QStringLiteral("<missing>");
  }
  // Built before the test body runs but not yet started, so a test can still store registry values
  // for startWindow() to bring into effect.
  std::unique_ptr<frmServer> window = std::make_unique<frmServer>();
};

// Looks for one nearly pure green pixel, the colour of the drawn text: (0, 255, 0) counts, a dim
// edge pixel such as (0, 120, 0) does not.
bool hasGreen(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.green() > 200 && c.red() < 60 && c.blue() < 60) return true;
    }
  return false;
}

TEST_F(frmServerTest, ShowsTheReceiverWithTheTextAreaOverItsDisplay) {
  startWindow();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kestrune Ltd. Muxgate"));
  EXPECT_TRUE(window->windowFlags() & Qt::Tool);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(window->size(), QSize(800, 280));
  EXPECT_EQ(window->picDABFrontEnd()->image().size(), QSize(800, 280));
  EXPECT_TRUE(window->picDABFrontEnd()->isVisible());
  EXPECT_EQ(window->picText()->geometry(), QRect(47, 128, 517, 125));
  // With the timer stopped, only the scrollStep() calls below move the text, so its position does
  // not depend on how fast the test runs.
  window->model().scrollTimer().stop();
  // Only 500 of the 517 columns are searched, because the text may already have begun to show at
  // the right edge.
  EXPECT_FALSE(hasGreen(window->picText()->image().copy(0, 0, 500, 125))) << "the text enters from the right";
  for (int i = 0; i < 30; ++i) window->model().scrollStep();
  EXPECT_FALSE(hasGreen(window->picText()->image())) << "drawn from the event loop, not inside the step";
  QApplication::processEvents();
  EXPECT_TRUE(hasGreen(window->picText()->image())) << "the default text is drawn";
  // The menu: Mini-Mode, Always On Top, then one entry per service; Show Caption stays hidden.
  QStringList visible;
  for (QAction* a : window->popupMenu()->actions())
    if (a->isVisible()) visible << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(visible, (QStringList{QStringLiteral("Mini-Mode"), QStringLiteral("Always On Top"), QStringLiteral("-"),
                                  QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
  EXPECT_TRUE(window->serviceEntries()[0]->isChecked());
  EXPECT_FALSE(window->mnuShowCaption()->isVisible());
}

TEST_F(frmServerTest, TextsComingBackToBackAreDrawnAtMostOncePerFrame) {
  // A client may send its texts as fast as the answers come: each is answered at once, and the
  // text area shows them at the screen's pace, the latest last.
  startWindow();
  // A window that is not yet exposed gets no paint events, so there would be nothing to time.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QElapsedTimer clock;
  clock.start();
  test::PaintTimes painted(window->picText(), clock);
  const int frame = FramePacer::frameMs(window.get());
  int n = 0;
  // Lasts at least 12 frames, about 192 ms at 16 ms each, and goes on up to the patience limit
  // until two paints are seen, as a gap needs two.
  while (clock.elapsed() < 12 * frame || (painted.at.size() < 2 && clock.elapsed() < test::kPatienceMs)) {
    // Emitting the signal directly leaves out the network, so the texts come faster than frames
    // can pass.
    emit window->model().server().SetDLS(QStringLiteral("One"), QStringLiteral("Text %1").arg(++n));
    QCoreApplication::processEvents();
  }
  // Taken after the final text was sent, so a paint at or after this moment cannot be one that
  // showed an earlier text.
  const qint64 last = clock.elapsed();
  EXPECT_TRUE(test::eventually("a paint after the last text",
                               [&] { return !painted.at.empty() && painted.at.back() >= last; }));
  // One millisecond of slack allows for times kept in whole milliseconds.
  EXPECT_GE(painted.smallestGap(), frame - 1);
  EXPECT_EQ(window->model().frame().text, QStringLiteral("Text %1").arg(n));
}

TEST_F(frmServerTest, ClickingTheButtonsSwitchesServicesAndDrawsThemPressed) {
  startWindow();
  window->model().scrollTimer().stop();
  ReceiverPicture* pic = window->picDABFrontEnd();
  // Keeps the button's area in its released state, to compare with the same area while pressed and
  // after the release.
  const QImage released = pic->image().copy(QRect(QPoint(620, 165), kButtonImagePixels));
  QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(625, 170));  // 9375, 2550 twips: the left button
  // The press alone switches, before any release, and going left from service 1 wraps round to 3.
  // The right button below wraps from 3 back to 1.
  EXPECT_EQ(window->model().chosenService(), 3);
  EXPECT_NE(pic->image().copy(QRect(QPoint(620, 165), kButtonImagePixels)), released);
  QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(625, 170));
  EXPECT_EQ(pic->image().copy(QRect(QPoint(620, 165), kButtonImagePixels)), released);
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(740, 200));  // the right button
  EXPECT_EQ(window->model().chosenService(), 1);
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(688, 200));  // between the two
  EXPECT_EQ(window->model().chosenService(), 1);
  EXPECT_TRUE(window->serviceEntries()[0]->isChecked());
}

TEST_F(frmServerTest, TheMenuSwitchesServicesAndModes) {
  startWindow();
  // Entries are indexed from 0 and services numbered from 1, so entry 1 chooses service 2.
  window->serviceEntries()[1]->trigger();
  EXPECT_EQ(window->model().chosenService(), 2);
  EXPECT_FALSE(window->serviceEntries()[0]->isChecked());
  EXPECT_TRUE(window->serviceEntries()[1]->isChecked());

  window->mnuMiniMode()->trigger();
  EXPECT_TRUE(window->mnuMiniMode()->isChecked());
  EXPECT_FALSE(window->picDABFrontEnd()->isVisible());
  // In mini mode the text area moves to the origin and fills the whole window, which shrinks to
  // match.
  EXPECT_EQ(window->picText()->geometry(), QRect(0, 0, 320, 65));
  EXPECT_EQ(window->size(), QSize(320, 65));
  window->mnuMiniMode()->trigger();
  EXPECT_EQ(window->size(), QSize(800, 280));
  EXPECT_TRUE(window->picDABFrontEnd()->isVisible());

  window->mnuAlwaysOnTop()->trigger();
  EXPECT_TRUE(window->mnuAlwaysOnTop()->isChecked());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt hides a window when its flags change, so it has to be shown again after the switch.
  EXPECT_TRUE(window->isVisible());
  window->mnuAlwaysOnTop()->trigger();
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);

  // A right click on the picture or on the text area opens the menu.
  QTest::mousePress(window->picText(), Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_TRUE(window->popupMenu()->isVisible());
  // Hidden before the next click, or the second check would pass on the menu left open by the
  // first.
  window->popupMenu()->hide();
  QTest::mousePress(window->picDABFrontEnd(), Qt::RightButton, {}, QPoint(700, 50));
  EXPECT_TRUE(window->popupMenu()->isVisible());
  window->popupMenu()->hide();
}

TEST_F(frmServerTest, StartsWhereAndHowItWasLeftAndWritesItBackOnClose) {
  auto& reg = Registry::instance();
  reg.setString(RegRoot::LocalMachine, kKey, QStringLiteral("Position.Left"), QStringLiteral("1500"));
  reg.setString(RegRoot::LocalMachine, kKey, QStringLiteral("Position.Top"), QStringLiteral("750"));
  reg.setString(RegRoot::LocalMachine, kKey, QStringLiteral("Position.MiniMode"), QStringLiteral("1"));
  reg.setString(RegRoot::LocalMachine, kKey, QStringLiteral("Position.AlwaysOnTop"), QStringLiteral("1"));
  startWindow();
  // The stored twips divided by 15: 1500 gives 100 and 750 gives 50.
  EXPECT_EQ(window->pos(), QPoint(100, 50));
  EXPECT_TRUE(window->mnuMiniMode()->isChecked());
  EXPECT_TRUE(window->mnuAlwaysOnTop()->isChecked());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->size(), QSize(320, 65));

  window->mnuMiniMode()->trigger();
  window->mnuAlwaysOnTop()->trigger();
  // Differs from the stored position, so the values read after close() must be new ones: 30 * 15 =
  // 450 and 40 * 15 = 600.
  window->move(30, 40);
  EXPECT_TRUE(window->close());
  EXPECT_EQ(stored("Position.Left"), QStringLiteral("450"));
  EXPECT_EQ(stored("Position.Top"), QStringLiteral("600"));
  EXPECT_EQ(stored("Position.MiniMode"), QStringLiteral("0"));
  EXPECT_EQ(stored("Position.AlwaysOnTop"), QStringLiteral("0"));
}

TEST_F(frmServerTest, AFailedStartStillWritesTheWindowSettings) {
  EXPECT_FALSE(window->start());  // no services.ini and the port prompt cancelled
  window->close();
  // Had close() written nothing, stored() would return "<missing>" here instead of "0".
  EXPECT_EQ(stored("Position.Left"), QStringLiteral("0"));
  EXPECT_EQ(stored("Position.MiniMode"), QStringLiteral("0"));
}

}  // namespace
}  // namespace kestrune::displayserver
