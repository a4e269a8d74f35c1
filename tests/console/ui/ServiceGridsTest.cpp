// The service window's grids (offscreen, nothing painted): the outputs grid's rows, hidden key
// columns, status texts and colours, the progress colours through a whole update, the selection
// kept over a refill; the items grid's rows; the grids' mouse, keys and pop-up menus; the layout.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMdiArea>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "ConsoleTestSupport.h"
#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "console/ItemsGridContent.h"
#include "console/OutputsGridContent.h"
#include "console/ui/frmService.h"
#include "outputs/http/cHTTPOutput.h"
#include "platform/UserInterface.h"
#include "playout/PlayoutItem.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "service/ServiceOutputs.h"
#include "widgets/DialogMetrics.h"

namespace kestrune::test {
namespace {

using namespace outputtype;
using outputsgrid::kOutputColumn;
using outputsgrid::kStatusColumn;

constexpr qint32 kYellow = 65535, kGreen = 65280, kWhite = 16777215, kNearBlack = 65793;

QString songLine(const QString& title) {
  return QStringLiteral("SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"%1\" ItemType=\"7\" ItemTitle=\"%1\"").arg(title);
}

// How often the items grid was filled while the object lives (its start trace in the debug log).
class ItemsFills {
 public:
  ItemsFills() {
    setDebugPath(dir_.path() + QLatin1Char('/'));
    setDebugMode(10);
  }
  ~ItemsFills() {
    setDebugMode(0);
    setDebugPath(QString());
  }
  int count() const {
    int n = 0;
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
      QFile f(QDir(dir_.path()).filePath(name));
      if (f.open(QIODevice::ReadOnly)) n += int(f.readAll().count("Start frmService:UpdateItemsList"));
    }
    return n;
  }

 private:
  QTemporaryDir dir_;
};

// The region of a widget painted while the object lives.
class PaintedRegion : public QObject {
 public:
  explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
  QRegion region;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

// The texts a grid cell was painted with while the object lives, in order.
class PaintedTexts : public QObject {
 public:
  PaintedTexts(ServiceGrid* grid, std::function<int()> row, int column) : grid_(grid), row_(row), column_(column) {
    grid->viewport()->installEventFilter(this);
  }
  QStringList texts;
  QString last() const { return texts.isEmpty() ? QString() : texts.last(); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const int row = row_();
    const QRect cell = grid_->visualRect(grid_->model()->index(row - 1, column_));
    if (static_cast<QPaintEvent*>(event)->region().intersects(cell)) texts << grid_->cellText(row, column_);
    return false;
  }

 private:
  ServiceGrid* grid_;
  std::function<int()> row_;
  int column_;
};

class ServiceGrids : public ConsoleTest {
 protected:
  frmService* window(const std::vector<SeededOutputs>& outputs, const QHash<QString, qint32>& values = {}) {
    seedService(1, QStringLiteral("Radio One"), values, outputs);
    window_ = new frmService(nullptr, testOptions(&ports_));
    area_.addSubWindow(window_);
    window_->setServiceNumber(1);
    window_->Form_Load();
    window_->show();
    area_.resize(1000, 700);
    area_.show();
    journal_.clear();
    return window_;
  }
  ServiceGrid* outputs() const { return window_->outputsGrid(); }
  cKIVService& service() const { return *window_->ServiceInfo(); }
  // The rows' "type/number" key cells.
  QStringList keys() const {
    QStringList out;
    for (int r = 1; r < outputs()->gridRows(); ++r) out << outputs()->cellText(r, 0) + '/' + outputs()->cellText(r, 1);
    return out;
  }
  QPoint centreOfRow(int gridRow) const {
    return outputs()->visualItemRect(outputs()->item(gridRow - 1, kOutputColumn)).center();
  }

  QMdiArea area_;
  frmService* window_ = nullptr;
};

TEST_F(ServiceGrids, RowsGoKindByKindWithTheirKeysInHiddenColumns) {
  // Seeded in another order than the grid's.
  window({{FileFTP, 1},
          {Custom, 1},
          {HTTP, 2},
          {Serial, 1},
          {DAB, 2},
          {Facebook, 1},
          {Twitter, 1},
          {KIVRelay, 1},
          {Encoder, 1}});
  EXPECT_EQ(keys(), (QStringList{"1/1", "1/2", "2/1", "9/1", "16/1", "17/1", "14/1", "14/2", "5/1", "15/1", "3/1"}));
  EXPECT_EQ(outputs()->cellText(8, kOutputColumn), QStringLiteral("HTTP2"));
  EXPECT_EQ(outputs()->cellText(8, 4), QStringLiteral("HTTP2")) << "the information text";
  for (int c : {0, 1}) EXPECT_TRUE(outputs()->isColumnHidden(c)) << c;
  QStringList headings;
  for (int c = 0; c < outputs()->columnCount(); ++c) headings << outputs()->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headings, (QStringList{"TypeRef", "TypeNumber", "Output", "Status", "Information"}));
  EXPECT_EQ(outputs()->currentGridRow(), 1) << "the first row is selected after the first fill";

  // Without outputs only the heading row is left.
  service().LoadService(0);
  window_->UpdateOutputList();
  EXPECT_EQ(outputs()->gridRows(), 1);
  EXPECT_EQ(outputs()->currentGridRow(), 0);
}

TEST_F(ServiceGrids, StatusCellsShowTheStatusOnItsColour) {
  window({{HTTP, 1}, {FileFTP, 1}});
  auto http = classes_.find(QStringLiteral("HTTP1"));
  auto file = classes_.find(QStringLiteral("FileFTP1"));
  struct Case {
    std::shared_ptr<ConsoleOutput> output;
    qint32 status;
    const char* text;
    qint32 colour;
    const char* shown;
    qint32 textColour;
  };
  const Case cases[] = {
      {http, 4, "OK", kWhite, "OK", kNearBlack},
      {http, 5, "Error", 0, "Error", kWhite},
      {file, 8, "Could not connect\nto the server", 255, "(Click for Details)", kNearBlack},
      {file, 5, "Upload failed", 255, "Upload failed", kNearBlack},
  };
  for (const Case& c : cases) {
    c.output->status = c.status;
    c.output->statusText = QString::fromLatin1(c.text);
    c.output->statusColour = c.colour;
    window_->refreshOutputStatus(c.output->outputType(), 1);
    const int row = outputs()->findRow(c.output->outputType(), 1);
    EXPECT_EQ(outputs()->cellText(row, kStatusColumn), QString::fromLatin1(c.shown)) << c.text;
    EXPECT_EQ(outputs()->cellBackColour(row, kStatusColumn), c.colour) << c.text;
    EXPECT_EQ(outputs()->cellForeColour(row, kStatusColumn), c.textColour) << c.text;
  }
  // An HTTP output reports its own changes through the window's callback.
  http->statusText = QStringLiteral("Sending");
  http->callback.UpdateStatusDisplay(http.get());
  EXPECT_EQ(outputs()->cellText(outputs()->findRow(HTTP, 1), kStatusColumn), QStringLiteral("Sending"));
  // A forced colour wins over the output's.
  window_->UpdateGridItemStatus(HTTP, 1, true, kGreen);
  EXPECT_EQ(outputs()->cellBackColour(1, kStatusColumn), kGreen);
}

TEST_F(ServiceGrids, OutputCellsGoYellowGreenWhiteThroughAnUpdate) {
  window({{HTTP, 2}, {DAB, 1}});
  QStringList seen;  // the Output cells of the HTTP rows at each call
  auto look = [&](const QString& who) {
    return [&, who](const QString& call) {
      auto colour = [&](int n) {
        return QString::number(outputs()->cellBackColour(outputs()->findRow(HTTP, n), kOutputColumn));
      };
      seen << who + '.' + call + ' ' + colour(1) + ',' + colour(2);
    };
  };
  classes_.find(QStringLiteral("HTTP1"))->onCall = look(QStringLiteral("HTTP1"));
  classes_.find(QStringLiteral("HTTP2"))->onCall = look(QStringLiteral("HTTP2"));
  const QString y = QString::number(kYellow), g = QString::number(kGreen), none = QStringLiteral("-1");
  window_->forceUpdateButton()->click();
  EXPECT_EQ(seen,
            (QStringList{"HTTP1.Prepare(2) " + y + ',' + none, "HTTP2.Prepare(2) " + y + ',' + y,
                         "HTTP1.Update(2) " + y + ',' + y, "HTTP2.Update(2) " + g + ',' + y,
                         "HTTP1.Finish(2) " + g + ',' + g, "HTTP2.Finish(2) " + QString::number(kWhite) + ',' + g}));
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(outputs()->cellBackColour(r, kOutputColumn), kWhite) << r;
    EXPECT_EQ(outputs()->cellForeColour(r, kOutputColumn), 0) << r;
  }
  // A refill keeps the progress colours; only a changed number of rows makes the rows anew.
  outputs()->setCellColours(1, kOutputColumn, kYellow, kNearBlack);
  window_->UpdateOutputList();
  EXPECT_EQ(outputs()->cellBackColour(1, kOutputColumn), kYellow);
  for (const auto& output : classes_.made) output->onCall = nullptr;  // `seen` goes before the outputs stop
}

// An HTTP request of the previous update that fails while an earlier output of the next update
// waits with the message loop running (an IP/serial output's send): the failure is shown then,
// the HTTP output's own update makes it "Connecting" again, and the window system may paint that
// before the grid's next step (an expose, a paint held to the screen's frame). Once the new
// request has failed too, the HTTP row reads and is painted with that failure.
TEST_F(ServiceGrids, AnHttpRowShowsItsLastFailureOnceTheWorkHasEnded) {
  outputfactory::ScopedOutputClass realHttp(HTTP, [] { return std::make_shared<cHTTPOutput>(); });
  window({{HTTP, 1}, {Serial, 1}});
  auto http = std::dynamic_pointer_cast<cHTTPOutput>(serviceOutput(service(), HTTP, 1));
  ASSERT_TRUE(http);
  // A port nobody listens on any more: the connection is refused.
  quint16 port = 0;
  {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    port = closed.serverPort();
  }
  http->ServerName = QStringLiteral("127.0.0.1");
  http->ServerPort = port;
  const auto httpStatus = [&] {
    qint32 colour = 0;
    return http->GetStatusString(colour);
  };
  const auto httpRow = [&] { return outputs()->findRow(HTTP, 1); };
  const auto shown = [&] { return outputs()->cellText(httpRow(), kStatusColumn); };
  PaintedTexts painted(outputs(), httpRow, kStatusColumn);
  // The serial stand-in comes before the HTTP output in every update; while an HTTP request is
  // still under way it waits, running the message loop, until that request's failure is painted.
  int waits = 0;
  classes_.find(QStringLiteral("Serial1"))->onCall = [&](const QString& call) {
    if (!call.startsWith(QStringLiteral("Update(")) || http->Status() != outputstatus::Connecting) return;
    ++waits;
    EXPECT_TRUE(waitFor([&] { return http->Status() == outputstatus::Error && painted.last() == httpStatus(); }))
        << painted.texts.join(QLatin1Char('|')).toStdString();
  };

  // The second round starts from a row that already shows a failure.
  for (int round = 1; round <= 2; ++round) {
    // Two updates back to back: the first one's request fails during the second one.
    window_->forceUpdateButton()->click();
    ASSERT_EQ(http->Status(), outputstatus::Connecting) << round;
    window_->forceUpdateButton()->click();
    EXPECT_EQ(waits, round);
    ASSERT_EQ(shown(), QStringLiteral("Connecting")) << round;
    outputs()->viewport()->repaint();  // before the grid's next step, as an expose may come
    EXPECT_TRUE(eventually("the HTTP request to fail", [&] { return http->Status() == outputstatus::Error; })) << round;
    EXPECT_TRUE(eventually("the grid to show the failure", [&] { return shown() == httpStatus(); }))
        << round << ": " << shown().toStdString() << " / " << httpStatus().toStdString();
    ASSERT_TRUE(eventually("the failure to be painted", [&] { return painted.last() == httpStatus(); }))
        << round << ": " << painted.texts.join(QLatin1Char('|')).toStdString();
  }
  for (const auto& output : classes_.made) output->onCall = nullptr;
}

TEST_F(ServiceGrids, AMinimisedWindowIsLeftUntouchedByAnUpdate) {
  window({{HTTP, 1}});
  auto http = classes_.find(QStringLiteral("HTTP1"));
  window_->showMinimized();
  ASSERT_TRUE(window_->isMinimised());
  http->statusText = QStringLiteral("Sent");
  window_->forceUpdateButton()->click();
  EXPECT_EQ(outputs()->cellBackColour(1, kOutputColumn), -1);
  EXPECT_EQ(outputs()->cellText(1, kStatusColumn), QStringLiteral("Off"));
  window_->showNormal();
  window_->UpdateOutputList();
  EXPECT_EQ(outputs()->cellText(1, kStatusColumn), QStringLiteral("Sent"));
}

TEST_F(ServiceGrids, TheSelectionKeepsItsRowNumberOverARefill) {
  window({{HTTP, 3}, {DAB, 1}});
  outputs()->selectGridRow(3);
  window_->UpdateOutputList();
  EXPECT_EQ(outputs()->currentGridRow(), 3);
  // The last row selected and its output deleted: the new last row is selected.
  outputs()->selectGridRow(4);
  service().RemoveHTTPOutput(3);
  window_->UpdateOutputList();
  EXPECT_EQ(outputs()->currentGridRow(), 3);
  EXPECT_EQ(keys(), (QStringList{"1/1", "14/1", "14/2"}));
  // A progress event for an output without a row yet colours and refreshes nothing.
  service().AddHTTPOutput(std::make_shared<ConsoleOutput>(&journal_, HTTP));
  window_->outputUpdateProgress(HTTP, 3, kYellow);
  EXPECT_EQ(keys(), (QStringList{"1/1", "14/1", "14/2"}));

  struct Case {
    int remembered, gridRows, restored;
  };
  for (const Case& c : {Case{0, 5, 1}, Case{3, 5, 3}, Case{7, 5, 4}, Case{2, 1, 0}})
    EXPECT_EQ(ServiceGrid::restoredRow(c.remembered, c.gridRows), c.restored) << c.remembered << "/" << c.gridRows;
}

TEST_F(ServiceGrids, ItemsGridReadsInTimeOrderWithTheCurrentItemAtRow51) {
  window({});
  PlayoutItemPtr current = song(QStringLiteral("Now"));
  current->cartNumber = QStringLiteral("C100");
  service().SetCurrentItem(current);
  service().setNextItem(1, song(QStringLiteral("Soon")));
  service().setPreviousItem(1, song(QStringLiteral("Before")));
  service().setPreviousItem(50, song(QStringLiteral("Oldest")));
  service().LastSocialPost = QStringLiteral("Hello");
  window_->itemsGrid()->selectGridRow(7);
  window_->UpdateItemsList();
  ServiceGrid* items = window_->itemsGrid();
  EXPECT_EQ(items->gridRows(), 106);
  EXPECT_EQ(window_->CurrentItemRow(), 51);
  auto row = [&](int r) {
    QStringList cells;
    for (int c = 0; c < itemsgrid::kColumns; ++c) cells << items->cellText(r, c);
    return cells;
  };
  const QString songType = PlayoutItem::typeDescription(itemtype::kSong, 1);
  const QString empty = PlayoutItem::create()->itemTypeDescription(1);
  EXPECT_EQ(row(1), (QStringList{"2", "Previous", "50", songType, "", "Oldest"}));
  EXPECT_EQ(row(50), (QStringList{"2", "Previous", "1", songType, "", "Before"}));
  EXPECT_EQ(row(51), (QStringList{"0", "Current", "--", songType, "C100", "Now"}));
  EXPECT_EQ(row(52), (QStringList{"1", "Next", "1", songType, "", "Soon"}));
  EXPECT_EQ(row(53), (QStringList{"1", "Next", "2", empty, "", ""}));
  EXPECT_EQ(row(102), (QStringList{"3", "Coming", "--", empty, "", ""}));
  EXPECT_EQ(row(103), (QStringList{"0", "Presenter", "--", "n/a", "n/a", " ()"}));
  EXPECT_EQ(row(104), (QStringList{"0", "Show", "--", "n/a", "n/a", " ()"}));
  EXPECT_EQ(row(105), (QStringList{"0", "Social", "--", "", "n/a", "Hello"}));
  EXPECT_EQ(items->currentGridRow(), 7) << "kept by its number";
}

TEST_F(ServiceGrids, AnItemsRefillTouchesOnlyTheCellsThatChanged) {
  window({});
  service().setNextItem(1, song(QStringLiteral("Soon")));
  window_->UpdateItemsList();
  ServiceGrid* items = window_->itemsGrid();
  items->scrollToItem(items->item(51, 0), QAbstractItemView::PositionAtTop);  // the next items in view
  QApplication::processEvents();
  auto cells = [&] {
    std::vector<std::pair<const QTableWidgetItem*, QString>> all;
    for (int r = 0; r < items->rowCount(); ++r)
      for (int c = 0; c < items->columnCount(); ++c)
        all.emplace_back(items->item(r, c), items->item(r, c) ? items->item(r, c)->text() : QString());
    return all;
  };
  const auto before = cells();
  auto cellRect = [&](int gridRow, int column) {
    return items->visualRect(items->model()->index(gridRow - 1, column));
  };

  PaintedRegion unchangedPaints(items->viewport());
  window_->UpdateItemsList();
  QTest::qWait(2 * kServiceWindowPaceMs);
  EXPECT_TRUE(unchangedPaints.region.isEmpty()) << "nothing changed, nothing repainted";
  EXPECT_EQ(cells(), before) << "the same cell objects with the same texts";

  // Next item 3 was empty: its type and title change, its cart stays empty; the rest stays as
  // it was, down to the cell objects, and only those two cells are repainted.
  PaintedRegion paints(items->viewport());
  service().setNextItem(3, song(QStringLiteral("Later")));
  window_->UpdateItemsList();
  const auto after = cells();
  ASSERT_EQ(after.size(), before.size());
  QStringList changed;
  for (size_t i = 0; i < after.size(); ++i) {
    const QString cell =
        QStringLiteral("%1/%2").arg(int(i) / itemsgrid::kColumns + 1).arg(int(i) % itemsgrid::kColumns);
    if (after[i] != before[i]) changed << cell;
    if (before[i].first) {
      EXPECT_EQ(after[i].first, before[i].first) << cell.toStdString();
    }
  }
  EXPECT_EQ(changed, (QStringList{"54/3", "54/5"}));
  EXPECT_EQ(items->cellText(54, 5), QStringLiteral("Later"));
  EXPECT_TRUE(eventually("a repaint of the changed cells", [&] {
    return paints.region.contains(cellRect(54, 5)) && paints.region.contains(cellRect(54, 3));
  }));
  QTest::qWait(2 * kServiceWindowPaceMs);  // time for a stray repaint to show below
  for (const auto& [row, column] : {std::pair{52, 5}, std::pair{54, 4}, std::pair{55, 5}})
    EXPECT_FALSE(paints.region.intersects(cellRect(row, column))) << row << "/" << column;
}

TEST_F(ServiceGrids, ALineReachesTheOutputsBeforeTheItemsGridIsFilledOnce) {
  window({{HTTP, 1}}, {{QStringLiteral("InstantUpdate"), 1}});
  ServiceGrid* items = window_->itemsGrid();
  auto http = classes_.find(QStringLiteral("HTTP1"));
  QStringList shownAtUpdate;
  http->onCall = [&](const QString& call) {
    if (call.startsWith(QLatin1String("Update("))) shownAtUpdate << items->cellText(51, 5);
  };
  ItemsFills fills;
  window_->console().MessageFromController(songLine(QStringLiteral("Night Bus")));
  EXPECT_EQ(shownAtUpdate, QStringList{QString()}) << "the output sent before the grid was touched";
  EXPECT_TRUE(eventually("the items grid to show Night Bus",
                         [&] { return items->cellText(51, 5) == QStringLiteral("Night Bus"); }));
  EXPECT_TRUE(eventually("one fill", [&] { return fills.count() == 1; })) << fills.count();
  QTest::qWait(2 * kServiceWindowPaceMs);
  EXPECT_EQ(fills.count(), 1) << "and no second one";

  // Two lines handled in one go: the grid is filled once, with the later item.
  window_->console().MessageFromController(songLine(QStringLiteral("Harbour Lights")));
  window_->console().MessageFromController(songLine(QStringLiteral("Morning Tide")));
  EXPECT_EQ(shownAtUpdate.size(), 3);
  EXPECT_TRUE(eventually("the items grid to show Morning Tide",
                         [&] { return items->cellText(51, 5) == QStringLiteral("Morning Tide"); }));
  QTest::qWait(2 * kServiceWindowPaceMs);
  EXPECT_EQ(items->cellText(50, 5), QStringLiteral("Harbour Lights"));
  EXPECT_EQ(fills.count(), 2);
  http->onCall = nullptr;
}

// A playout system's burst of lines: a line on every pass of the event loop for five steps of the
// window's pace fills the items grid about once a step, not once a line, and shows the last line.
TEST_F(ServiceGrids, ABurstOfLinesFillsTheItemsGridAtTheWindowsPace) {
  window({{HTTP, 1}}, {{QStringLiteral("InstantUpdate"), 1}});
  ServiceGrid* items = window_->itemsGrid();
  window_->console().MessageFromController(songLine(QStringLiteral("Opening")));
  ASSERT_TRUE(eventually("the first line shown", [&] { return items->cellText(51, 5) == QStringLiteral("Opening"); }));
  ItemsFills fills;
  QElapsedTimer clock;
  clock.start();
  int lines = 0;
  QString last;
  while (clock.elapsed() < 5 * kServiceWindowPaceMs || lines < 20) {
    last = QStringLiteral("Burst %1").arg(++lines);
    window_->console().MessageFromController(songLine(last));
    QApplication::processEvents();
  }
  const qint64 steps = clock.elapsed() / kServiceWindowPaceMs + 1;
  EXPECT_TRUE(eventually("the last line shown", [&] { return items->cellText(51, 5) == last; }));
  EXPECT_LE(fills.count(), steps + 1) << lines << " lines in " << clock.elapsed() << " ms";
}

// The pace itself, timed from outside: within a burst the items grid takes up a new line about
// ten times a second, never sooner than a step (100 ms) after the last showing and, on a machine
// that is not starved, no later than two.
TEST_F(ServiceGrids, WithinABurstTheItemsGridShowsALineAboutTenTimesASecond) {
  window({{HTTP, 1}}, {{QStringLiteral("InstantUpdate"), 1}});
  ServiceGrid* items = window_->itemsGrid();
  window_->console().MessageFromController(songLine(QStringLiteral("Opening")));
  ASSERT_TRUE(eventually("the first line shown", [&] { return items->cellText(51, 5) == QStringLiteral("Opening"); }));
  QTest::qWait(300);  // a quiet spell: the burst's first line is shown at once
  QElapsedTimer clock;
  clock.start();
  QString shown = items->cellText(51, 5);
  std::vector<qint64> shownAt;
  int lines = 0;
  while (clock.elapsed() < 1200) {
    window_->console().MessageFromController(songLine(QStringLiteral("Burst %1").arg(++lines)));
    QApplication::processEvents();
    if (items->cellText(51, 5) != shown) {
      shown = items->cellText(51, 5);
      shownAt.push_back(clock.elapsed());
    }
  }
  ASSERT_GE(shownAt.size(), 2u) << lines << " lines";
  EXPECT_LT(shownAt.front(), 90) << "the first line of the burst waited a step";
  qint64 least = std::numeric_limits<qint64>::max();
  for (size_t i = 1; i < shownAt.size(); ++i) least = std::min(least, shownAt[i] - shownAt[i - 1]);
  EXPECT_GE(least, 90) << shownAt.size() << " showings in 1.2 s";
  // Two steps at most between showings make six in 1.2 s; four leave room for a loaded machine.
  EXPECT_GE(shownAt.size(), 4u) << "showings at " << shownAt.back() << " ms last";
}

// Paint events of every widget of one top-level window while the object lives.
class WindowPaints : public QObject {
 public:
  explicit WindowPaints(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~WindowPaints() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_)
      ++count;
    return false;
  }

 private:
  QWidget* window_;
};

// Nobody sees a minimised or hidden window, inside the program's window or with it: lines, updates
// and their progress paint nothing of it (nor of the window around it), and its items grid is
// filled when it is shown again.
TEST_F(ServiceGrids, AMinimisedOrHiddenWindowFillsItsItemsGridOnlyWhenShownAgain) {
  window({{HTTP, 1}});
  ServiceGrid* items = window_->itemsGrid();
  // Two steps of the window's pace: long enough for a refill that was going to run.
  auto letStepsPass = [] { QTest::qWait(2 * kServiceWindowPaceMs); };
  struct Case {
    const char* title;
    std::function<void()> hide, show;
  };
  const Case cases[] = {
      {"Night Bus", [&] { window_->showMinimized(); }, [&] { window_->showNormal(); }},
      {"Harbour Lights", [&] { area_.hide(); }, [&] { area_.show(); }},
      {"Last Tram", [&] { area_.showMinimized(); }, [&] { area_.showNormal(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    c.hide();
    letStepsPass();
    WindowPaints paints(&area_);
    window_->console().MessageFromController(songLine(QString::fromLatin1(c.title)));
    window_->forceUpdateButton()->click();
    letStepsPass();
    EXPECT_NE(items->cellText(51, 5), QString::fromLatin1(c.title));
    EXPECT_EQ(paints.count, 0);
    c.show();
    EXPECT_TRUE(eventually("the items grid to show the title once shown again",
                           [&] { return items->cellText(51, 5) == QString::fromLatin1(c.title); }));
  }
}

// The columns before Information show their longest texts whole (a five-character cart number,
// the "Previous" label), as the grid itself measures them; Information takes the width left.
TEST_F(ServiceGrids, ItemsGridColumnsShowTheirLongestTextsWhole) {
  window({});
  PlayoutItemPtr current = song(QStringLiteral("Now"));
  current->cartNumber = QStringLiteral("S1001");
  service().SetCurrentItem(current);
  PlayoutItemPtr next = song(QStringLiteral("Soon"));
  next->cartNumber = QStringLiteral("W9999");
  service().setNextItem(1, next);
  window_->UpdateItemsList();
  ServiceGrid* items = window_->itemsGrid();
  items->hide();  // the grid then measures every row, not only those in view
  for (int column = 1; column < itemsgrid::kColumns - 1; ++column) {
    const int shown = items->columnWidth(column);
    items->resizeColumnToContents(column);  // the grid's own measure of its texts and heading
    EXPECT_LE(items->columnWidth(column), shown) << column;
    items->setColumnWidth(column, shown);
  }
  items->show();
  items->doItemsLayout();
  EXPECT_EQ(items->horizontalScrollBar()->maximum(), 0) << "the columns are wider than the grid";
}

// The grid keeps the widths it measured: a larger font measures its texts again.
TEST_F(ServiceGrids, ALargerFontWidensTheItemsGridColumnsAgain) {
  window({});
  PlayoutItemPtr current = song(QStringLiteral("Now")), next = song(QStringLiteral("Soon"));
  current->cartNumber = QStringLiteral("W9999");
  next->cartNumber = QStringLiteral("S1");
  service().SetCurrentItem(current);
  service().setNextItem(1, next);
  window_->UpdateItemsList();
  ServiceGrid* items = window_->itemsGrid();
  QFont larger = items->font();
  larger.setPointSizeF(larger.pointSizeF() * 2);
  items->setFont(larger);
  next->cartNumber = QStringLiteral("S2");  // the cart column is measured again; its widest text is old
  window_->UpdateItemsList();
  const int cart = 4;
  EXPECT_GE(items->columnWidth(cart), QFontMetrics(larger).horizontalAdvance(QStringLiteral("W9999")));
}

// A service that opens after its window was shown without it (a new service, named in its
// settings dialog) shows its current item at the top of the items grid, not the oldest items.
TEST_F(ServiceGrids, AServiceOpenedLaterShowsItsCurrentItemAtTheTop) {
  seedService(1, QString());
  window_ = new frmService(nullptr, testOptions(&ports_));
  area_.addSubWindow(window_);
  window_->setServiceNumber(1);
  window_->Form_Load();
  area_.resize(1000, 700);
  area_.show();
  window_->show();
  QApplication::processEvents();
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1), QStringLiteral("ServiceName"),
                             QStringLiteral("Radio Two"));
  ASSERT_TRUE(window_->console().LoadSettings());
  ServiceGrid* items = window_->itemsGrid();
  EXPECT_EQ(items->currentGridRow(), window_->CurrentItemRow());
  EXPECT_EQ(items->rowAt(0) + 1, window_->CurrentItemRow()) << "the top row is not the current item";
}

TEST_F(ServiceGrids, MouseAndKeysReachTheOutputCommands) {
  window({{HTTP, 1}, {DAB, 1}});
  QStringList dialogs;
  outputdialogs::ScopedOutputDialog http(HTTP, [&](const iKIVOutputPtr&, QWidget*) -> iKIVOutputPtr {
    dialogs << QStringLiteral("HTTP");
    return nullptr;
  });
  ScopedScriptedUserInterface ui;
  QWidget* grid = outputs()->viewport();
  // Row 2 is the HTTP output (DAB comes first).
  doubleClick(grid, centreOfRow(2));
  EXPECT_EQ(dialogs, QStringList{"HTTP"});
  QTest::keyClick(outputs(), Qt::Key_Return);
  EXPECT_EQ(dialogs, (QStringList{"HTTP", "HTTP"})) << "Enter edits as a double click does";

  // A click on the status cell shows the HTTP output's whole status; the Output cell shows nothing.
  QTest::mouseClick(grid, Qt::LeftButton, {}, outputs()->visualItemRect(outputs()->item(1, kOutputColumn)).center());
  EXPECT_TRUE(ui->messages.empty());
  QTest::mouseClick(grid, Qt::LeftButton, {}, outputs()->visualItemRect(outputs()->item(1, kStatusColumn)).center());
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, QStringLiteral("HTTP1 Output Status: Off"));

  // A right-click selects the row under the pointer and pops up the outputs menu; its Delete runs
  // while the menu is open.
  host_.onMenu = [&] {
    ui->messageAnswers = {mb::Yes};
    window_->DeleteOutput();
  };
  outputs()->selectGridRow(2);
  QTest::mousePress(grid, Qt::RightButton, {}, centreOfRow(1));
  EXPECT_EQ(host_.menus, QStringList{"mnuPopupService/mnuPopupServiceEdit"});
  EXPECT_EQ(host_.lastSelected, &service());
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Do you want to delete this DAB1 output?"));
  EXPECT_EQ(service().OutputCount(DAB), 0);
  EXPECT_EQ(keys(), QStringList{"14/1"});

  // Below the last row there is no output: no menu, yet the window is the selected one.
  host_.menus.clear();
  host_.lastSelected = nullptr;
  host_.onMenu = nullptr;
  QTest::mousePress(grid, Qt::RightButton, {}, QPoint(5, grid->height() - 3));
  EXPECT_EQ(host_.lastSelected, &service());
  // The current row is still the HTTP row, which has an output: the menu is for it.
  EXPECT_EQ(host_.menus, QStringList{"mnuPopupService/mnuPopupServiceEdit"});

  // The window's background and its Add Output button pop up the service menu.
  host_.menus.clear();
  QTest::mousePress(window_->findChild<QWidget*>(QStringLiteral("picMain")), Qt::RightButton, {}, QPoint(2, 2));
  QTest::mousePress(window_->addOutputButton(), Qt::RightButton, {}, QPoint(2, 2));
  EXPECT_EQ(host_.menus, (QStringList{"mnuPopupServiceMain/mnuPopupServiceMainProperties",
                                      "mnuPopupServiceMain/mnuPopupServiceMainProperties"}));
}

TEST_F(ServiceGrids, AHeadingRowRightClickShowsNoMenu) {
  window({});
  QTest::mousePress(outputs()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(host_.menus.isEmpty());
  EXPECT_EQ(host_.lastSelected, &service());
}

TEST_F(ServiceGrids, TheLastVisibleColumnTakesTheWidthLeftAndComesBack) {
  window({{HTTP, 1}});
  window_->resize(twipsToPixelsX(window_, 12000), twipsToPixelsY(window_, 3370));
  QApplication::processEvents();
  const int wide = columnWidthTwips(outputs(), 4);
  EXPECT_GT(wide, 0);
  // Both grids share the width left of the buttons and end where the Add Output button begins.
  EXPECT_EQ(outputs()->width(), window_->itemsGrid()->width());
  EXPECT_LE(outputs()->geometry().right(), window_->addOutputButton()->x());
  // Narrower than the fixed columns: the last one is 0 wide; it comes back with the width.
  window_->resize(twipsToPixelsX(window_, 5000), twipsToPixelsY(window_, 3370));
  QApplication::processEvents();
  EXPECT_EQ(columnWidthTwips(outputs(), 4), 0);
  EXPECT_FALSE(outputs()->isColumnHidden(3));
  window_->resize(twipsToPixelsX(window_, 12000), twipsToPixelsY(window_, 3370));
  QApplication::processEvents();
  EXPECT_NEAR(columnWidthTwips(outputs(), 4), wide, 30);
  EXPECT_NEAR(columnWidthTwips(outputs(), 3), 2300, 15);
}

}  // namespace
}  // namespace kestrune::test
