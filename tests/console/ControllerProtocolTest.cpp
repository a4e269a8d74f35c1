// The controller's command lines as the service window handles them: the command table and its
// synonyms, the parameters, the items list, tag stripping, the relay-first step, the near-end
// path, the HELP and STATUS? texts, and a real controller logging on over TCP.
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "ConsoleTestSupport.h"
#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "console/ControllerCommands.h"
#include "platform/CodePage.h"
#include "platform/EventWait.h"
#include "platform/ProgramIdentity.h"
#include "service/OutputKinds.h"
#include "service/OutputRoles.h"
#include "service/ServiceGlobals.h"

namespace kestrune::test {
namespace {

using namespace outputtype;

// A relay output that records each line it is given, and what the service held at that moment.
class RecordingRelay : public ConsoleOutput, public iKIVRelayOutput {
 public:
  // The journal goes to the base class and is kept here as well, because the relayed line is
  // written straight into it. The title arrives as a function so that it is read when a line is
  // relayed and not when the output is made.
  RecordingRelay(QStringList* journal, std::function<QString()> currentTitle)
      : ConsoleOutput(journal, KIVRelay), journal_(journal), currentTitle_(std::move(currentTitle)) {}
  // Line and title are journalled together, so an entry proves the order of events:
  // "KIVRelay1.Relay(x) current=" with nothing after it means that the service had no titled
  // current item yet when x was passed on.
  void SendMessageToNetwork(const QString& line, const QString& = QString()) override {
    journal_->append(label + QStringLiteral(".Relay(") + line + QStringLiteral(") current=") + currentTitle_());
  }
  void ReportLoop() override {}
  bool HoldsControl() const override { return false; }
  // Together with the port this gives the "studio-b:3" expected in the debug log. Both relays of a
  // service report the same address, so their trace lines are identical.
  QString RelayAddress() const override { return QStringLiteral("studio-b"); }
  qint16 RelayPort() const override { return 3; }

 private:
  // Not owned: the list belongs to the fixture and must outlive the output.
  QStringList* journal_;
  std::function<QString()> currentTitle_;
};

// An IP/serial output that records what the service sends to its device.
class RecordingSerial : public ConsoleOutput, public iKIVSerialOutput {
 public:
  explicit RecordingSerial(QStringList* journal) : ConsoleOutput(journal, Serial), journal_(journal) {}
  bool SendString(cKIVService*, const QString& text) override {
    // Control characters are made visible before journalling, so a CR LF at the end of a text
    // appears as {0D}{0A} and can be compared as plain text.
    journal_->append(label + QStringLiteral(".Send(") + GeneralTools::MakePrintable(text) + QLatin1Char(')'));
    return true;
  }
  void TravelActivateFlag(cKIVService*) override {}
  void TravelClearFlag(cKIVService*) override {}

 private:
  QStringList* journal_;
};

// Builds an item text that the parser accepts, with item type 7 and a fixed artist. The
// two-argument arg() fills both places in one pass, so a title that contains "%1" would stay as it
// is. The text itself has no comma, which lets tests join several with commas into a list; a title
// passed in must keep to that.
QString itemText(const QString& title, const QString& reference = QStringLiteral("A1")) {
  return QStringLiteral("AppVer=\"4.0\" Reference=\"%1\" ItemType=\"7\" ItemTitle=\"%2\" ArtistName_1=\"Artist\"")
      .arg(reference, title);
}

// Debug log lines written while the object lives (level 5 and below), without time and indentation.
class CapturedTraces {
 public:
  // The debug path and level are set through free functions and outlast this object, so create it
  // after the setup whose lines should not be counted. The path needs its closing slash.
  CapturedTraces() {
    setDebugPath(dir_.path() + QLatin1Char('/'));
    setDebugMode(5);
  }
  // Logging is switched off before the path is reset. The directory member is destroyed after this
  // body, so the log is no longer directed there when the files are deleted.
  ~CapturedTraces() {
    setDebugMode(0);
    setDebugPath(QString());
  }
  // Reads the files afresh on each call, so it can be called while the object still collects. A
  // file that cannot be opened is passed over, which shows up as missing lines and not as an
  // error.
  QStringList lines() const {
    QStringList out;
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
      QFile f(QDir(dir_.path()).filePath(name));
      if (!f.open(QIODevice::ReadOnly)) continue;
      // The first 11 characters of a log line hold the time. Trimming then removes the
      // indentation, and blanks at the end too, so an expected text must not end in a blank.
      for (QString line : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << line.mid(11).trimmed();
    }
    return out;
  }

 private:
  // Created before the constructor body runs, so its path is ready when the debug path is set.
  QTemporaryDir dir_;
};

// Fixture that replaces the relay and serial outputs with recording ones and feeds lines to an
// opened service window. Relays, devices and updates all write to the one journal, so its order is
// the order in which things happened.
class ControllerProtocol : public ConsoleTest {
 protected:
  // The output classes are registered here, before a test opens a service, so that the outputs
  // made while opening are already the recording ones.
  ControllerProtocol() {
    relays_ = std::make_unique<outputfactory::ScopedOutputClass>(KIVRelay, [this] {
      auto relay = std::make_shared<RecordingRelay>(&journal_, [this] {
        // Evaluated for each relayed line. Console and service are checked first because a relay
        // can exist while there is no window or no loaded service; the title is then empty.
        return console_ && console_->ServiceInfo() ? console_->ServiceInfo()->CurrentItem()->itemTitle : QString();
      });
      return relay;
    });
    serials_ = std::make_unique<outputfactory::ScopedOutputClass>(
        Serial, [this] { return std::make_shared<RecordingSerial>(&journal_); });
  }

  // Service 1 with two relays, an IP/serial output and an HTTP output.
  ServiceConsole& openWith(const QHash<QString, qint32>& values = {}) {
    // Counts per output kind: two relays show that a line reaches more than the first one, and a
    // single HTTP output gives one journal entry per update.
    seedService(1, QStringLiteral("Radio One"), values, {{KIVRelay, 2}, {Serial, 1}, {HTTP, 1}});
    ServiceConsole& c = open(1);
    // Whatever the outputs recorded while the service was opening is dropped, so tests count from
    // an empty journal.
    journal_.clear();
    return c;
  }
  // Dereferences without a check: call it after a service has been opened.
  cKIVService& service() { return *console_->ServiceInfo(); }
  // Hands the line straight to the window without a connection. The call returns when the line has
  // been handled, so expectations can follow on the next line.
  void send(const QString& line) { console_->MessageFromController(line); }
  // A missing item gives "(none)" and an empty item gives "", so a comparison with an empty string
  // also proves that the slot holds an item object.
  QString title(const PlayoutItemPtr& item) const { return item ? item->itemTitle : QStringLiteral("(none)"); }
  // The updates of the HTTP output (every output takes part in each).
  QStringList updates() const {
    QStringList out;
    // Counting the lines of one output makes one entry equal one update; counting those of every
    // output would multiply the figure by the number of outputs.
    for (const QString& line : journal_)
      if (line.startsWith(QStringLiteral("HTTP1.Update("))) out << line;
    return out;
  }
  // A panel that was never written and an empty one give the same empty string, so a test clears
  // the panels first when it must tell a new text from an old one.
  QString panel(const char* key) const { return view_.panels.value(QString::fromLatin1(key)); }
  // Writes the slots directly, past the command handling, so nothing is relayed. Slots count from
  // 1: a count of 2 gives "Old 1" and "Old 2".
  void fillNextItems(int count) {
    for (int slot = 1; slot <= count; ++slot) service().setNextItem(slot, song(QStringLiteral("Old %1").arg(slot)));
  }
  // Goes by the item type and not by the title, over all slots, so a leftover beyond the expected
  // ones is counted too.
  int filledNextItems() {
    int n = 0;
    for (int slot = 1; slot <= cKIVService::kItemSlots; ++slot)
      if (service().NextItem(slot)->itemType != itemtype::kEmpty) ++n;
    return n;
  }

  std::unique_ptr<outputfactory::ScopedOutputClass> relays_;
  std::unique_ptr<outputfactory::ScopedOutputClass> serials_;
};

TEST(ControllerTexts, HelpAndStatusAreTheTextsControllersParse) {
  const QString help = QStringLiteral(
      "-\r\n"
      "-Commands:\r\n"
      "-   HELP                 :   Displays this help message\r\n"
      "-   LIST                 :   Displays a test message\r\n"
      "-   SERVICE_NAME?        :   Displays the service name of QRV \r\n"
      "-   STATUS?              :   Displays the current status of QRV and \r\n"
      "-                            details of other connections\r\n"
      "-   VERSION?             :   Displays the current version of QRV \r\n"
      "-\r\n"
      "-Olvane Control Commands:\r\n"
      "-   NET_CONTROL?         :   Shows the name of the current Controller \r\n"
      "-   NET_CONTROL_LOGON    :   Request to make yourself the Controller \r\n"
      "-   NET_CONTROL_LOGOFF   :   Request to release yourself as Controller \r\n");
  // Compared as a whole, including the blanks before some line ends and the CR LF after each line.
  EXPECT_EQ(controller::helpMessage(), help);
  for (const QString& line : help.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    if (line.size() > 29) {
      EXPECT_NE(line[29], QLatin1Char(' ')) << "description not at character 30: " << line.toStdString();
    }
  }
  EXPECT_EQ(controller::statusMessage(QStringLiteral("Radio One")),
            QStringLiteral("-Service Name       : Radio One\r\n"));
}

// The command word is upper-cased for the lookup, while the parameters keep their case and the
// blanks in front of them: "SET  LOG x" splits into "SET" and "  LOG x". A line that begins with a
// blank has an empty command.
TEST(ControllerLines, CommandWordAndParameters) {
  struct Case {
    const char* line;
    const char* command;
    const char* parameters;
  } cases[] = {
      {"UPDATE", "UPDATE", ""},
      {"update now", "UPDATE", " now"},
      {"set_current_item AppVer=\"1\"", "SET_CURRENT_ITEM", " AppVer=\"1\""},
      {"SET  LOG x", "SET", "  LOG x"},
      {" leading", "", " leading"},
  };
  for (const Case& c : cases) {
    const controller::CommandLine parts = controller::splitCommandLine(QString::fromUtf8(c.line));
    EXPECT_EQ(parts.command, QString::fromUtf8(c.command)) << c.line;
    EXPECT_EQ(parts.parameters, QString::fromUtf8(c.parameters)) << c.line;
  }
}

// The difference between no items and one empty item matters here: without a comma after
// CURRENTITEMS the list has 0 items, and with a comma and nothing behind it 1. A refused list
// reports no items and no decoding.
TEST(ControllerLines, ItemsListForms) {
  struct Case {
    const char* parameters;
    bool valid;
    int items;
    bool decode;
  } cases[] = {
      {" LOG CURRENTITEMS,a,b,c", true, 3, false},
      {" LOG currentitems,a", true, 1, false},  // only "LOG" is compared as written
      {"   LOG CURRENTITEMS", true, 0, false},  // blanks before the word are passed over
      {" LOG CURRENTITEMS,", true, 1, false},   // one empty item: an empty current item
      {" log CURRENTITEMS,a", false, 0, false},
      {" Log CURRENTITEMS,a", false, 0, false},
      {" LOG", false, 0, false},
      {" LOG ", false, 0, false},
      {" LOGS CURRENTITEMS,a", false, 0, false},
      {" LOG ITEMS,a", false, 0, false},
      {" LOG CURRENTITEMSX,a", false, 0, false},
      {"", false, 0, false},
      {" LOG CURRENTITEMS,AppVer={22}1{22} reference={22}A{22},b", true, 2, true},
      {" LOG CURRENTITEMS,a,Reference={22}A{22}", true, 2, false},  // only the first item decides
  };
  for (const Case& c : cases) {
    const controller::ItemsList list = controller::parseItemsList(QString::fromUtf8(c.parameters));
    EXPECT_EQ(list.valid, c.valid) << c.parameters;
    EXPECT_EQ(list.items.size(), c.items) << c.parameters;
    EXPECT_EQ(list.decodeEscapes, c.decode) << c.parameters;
  }
}

// An unquoted value ends at a blank, a quoted one at the closing quote or the end of the line. An
// escaped quote does not close the value: "Say {22}Hi{22}" is read to the real quote and yields
// Say "Hi". A missing key and a key without a value cannot be told apart, as both give an empty
// string.
TEST(ControllerLines, ParameterValues) {
  struct Case {
    const char* parameters;
    const char* key;
    const char* value;
  } cases[] = {
      {" PRESENTER=jo FULLNAME=\"Jo Bloggs\"", "FULLNAME", "Jo Bloggs"},
      {" presenter=jo", "PRESENTER", "jo"},
      {" FULLNAME=\"Say {22}Hi{22}\"", "FULLNAME", "Say \"Hi\""},
      {" NAME=a{2C}b", "NAME", "a,b"},
      {" XPRESENTER=no", "PRESENTER", ""},  // a key only where a word begins
      {" PRESENTER=", "PRESENTER", ""},
      {" TITLE=\"open to the end", "TITLE", "open to the end"},
      {" LOGIN=Case", "login", "Case"},  // values keep their case
      {"", "SHOW", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(controller::parameterValue(QString::fromUtf8(c.parameters), QString::fromUtf8(c.key)),
              QString::fromUtf8(c.value))
        << c.parameters;
}

// A tag needs its closing bracket to be removed, so "<open" stays. Title and artist names are
// stripped on the item and on its cart; the item's notes are left alone.
TEST(ControllerLines, TagsAreStrippedFromTheItemAndItsCart) {
  PlayoutItem item;
  item.itemTitle = QStringLiteral("Night <b>Bus</b> <open");
  item.artistName = {QStringLiteral("<i>Ana</i>"), QStringLiteral("The Quays"), QStringLiteral("<x>")};
  item.notes = QStringLiteral("<kept>");
  item.cart = PlayoutCart::create();
  item.cart->itemTitle = QStringLiteral("<c>Cart</c> title");
  item.cart->artistName = {QString(), QStringLiteral("B<2>"), QStringLiteral("C")};
  controller::stripTaggedText(item);
  // The blank between "</b>" and "<open" survives: only the text from bracket to bracket goes.
  EXPECT_EQ(item.itemTitle, QStringLiteral("Night Bus <open"));
  EXPECT_EQ(item.artistName[0], QStringLiteral("Ana"));
  EXPECT_EQ(item.artistName[2], QString());
  EXPECT_EQ(item.notes, QStringLiteral("<kept>"));
  EXPECT_EQ(item.cart->itemTitle, QStringLiteral("Cart title"));
  EXPECT_EQ(item.cart->artistName[1], QStringLiteral("B"));
}

TEST_F(ControllerProtocol, SingleItemCommandsAndTheirSynonymsFillTheirSlots) {
  // One window serves all cases, so each case must leave its slot empty at the end.
  openWith();
  struct Case {
    const char* command;
    std::function<PlayoutItemPtr(cKIVService&)> slot;
  } cases[] = {
      {"SET_CURRENT_ITEM", [](cKIVService& s) { return s.CurrentItem(); }},
      {"set_next_item", [](cKIVService& s) { return s.NextItem(1); }},
      {"Set_Previous_Item", [](cKIVService& s) { return s.PreviousItem(1); }},
      {"SET_COMINGSOON_ITEM", [](cKIVService& s) { return s.ComingSoonItem(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const QString word = QString::fromLatin1(c.command);
    // The command word becomes part of the title, so an item that landed in the slot of another
    // command would be noticed.
    send(word + QLatin1Char(' ') + itemText(QStringLiteral("Song ") + word));
    EXPECT_EQ(title(c.slot(service())), QStringLiteral("Song ") + word);
    EXPECT_TRUE(console_->informationWaiting());

    // A text that is not an item text leaves what is on air.
    send(word + QStringLiteral(" Reference=\"X\" ItemTitle=\"Garbled\""));
    // The slot is looked up again after each command and not kept as a pointer, because a command
    // may put another item object there.
    EXPECT_EQ(title(c.slot(service())), QStringLiteral("Song ") + word);

    // The replacement ignores case and leaves the rest of the word as written: "set_next_item"
    // becomes "CLEAR_next_item", so the clear commands are tried in mixed case as well.
    const QString clear = QString(word).replace(QStringLiteral("SET_"), QStringLiteral("CLEAR_"), Qt::CaseInsensitive);
    send(clear);
    EXPECT_EQ(c.slot(service())->itemType, itemtype::kEmpty) << clear.toStdString();
    // A current item goes to the history when it is cleared.
    if (word == QLatin1String("SET_CURRENT_ITEM")) {
      EXPECT_EQ(title(service().PreviousItem(1)), QStringLiteral("Song SET_CURRENT_ITEM"));
    }
  }
  // The clock was not advanced and the timer routine was not called, so an entry here could only
  // come from an update at once.
  EXPECT_TRUE(updates().isEmpty()) << "without InstantUpdate the update waits for the timer";
}

TEST_F(ControllerProtocol, AnItemUpdatesAfterTheQuietTimeOrAtOnceWithInstantUpdate) {
  for (int instant : {0, 1}) {
    SCOPED_TRACE(instant);
    // The window is opened anew for each round with the changed setting.
    openWith({{QStringLiteral("InstantUpdate"), instant}});
    send(QStringLiteral("SET_CURRENT_ITEM ") + itemText(QStringLiteral("Night Bus")));
    if (instant) {
      EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
      continue;
    }
    EXPECT_TRUE(updates().isEmpty());
    // The quiet time is 1500 ms and its last millisecond counts: at 1499 the timer does nothing,
    // and one more makes it update.
    advance(1499);
    console_->tmrUpdateOutputs_Timer();
    EXPECT_TRUE(updates().isEmpty());
    advance(1);
    console_->tmrUpdateOutputs_Timer();
    EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  }
}

TEST_F(ControllerProtocol, EveryLineReachesEveryRelayUnchangedBeforeItActs) {
  openWith({{QStringLiteral("InstantUpdate"), 1}});
  // Created after opening, so the captured log starts with the first line sent.
  CapturedTraces traces;
  const QString item = QStringLiteral("SET_CURRENT_ITEM ") + itemText(QStringLiteral("New Song"));
  for (const QString& line : {item, QStringLiteral("NO_SUCH_COMMAND  with  blanks "), QStringLiteral("x"),
                              QStringLiteral("SET log CURRENTITEMS,")}) {
    // With the journal emptied for each line, entries 0 and 1 must be the two relays; an update
    // that came before them would move them down.
    journal_.clear();
    send(line);
    // Stops the test here when a relay is missing, since the next lines index the journal.
    ASSERT_GE(journal_.size(), 2) << line.toStdString();
    // The item is the first line sent, so it is relayed while the current title is still empty.
    // The three lines after it are relayed with "New Song" on air.
    EXPECT_EQ(journal_[0], QStringLiteral("KIVRelay1.Relay(") + line + QStringLiteral(") current=") +
                               (line == item ? QString() : QStringLiteral("New Song")));
    EXPECT_TRUE(journal_[1].startsWith(QStringLiteral("KIVRelay2.Relay(") + line + QLatin1Char(')')));
  }
  const QStringList lines = traces.lines();
  const qsizetype started = lines.indexOf(QStringLiteral("Started MessageFromController (1) :") + item);
  ASSERT_GE(started, 0) << lines.join('\n').toStdString();
  // The two bounce lines must come directly after the start line, before any trace of the command
  // being carried out.
  EXPECT_EQ(lines.mid(started + 1, 2),
            QStringList({"Bouncing to Client KIV studio-b:3", "Bouncing to Client KIV studio-b:3"}));
  // Four lines were sent, two of them unknown commands and one a refused list, and each one still
  // runs through to the end.
  EXPECT_EQ(lines.count(QStringLiteral("Finished MessageFromController")), 4);
}

TEST_F(ControllerProtocol, ALineForAWindowWithoutItsServiceIsDropped) {
  // Constructed but never opened, so it has no service information.
  ServiceConsole unloaded(&view_, testOptions());
  CapturedTraces traces;
  unloaded.MessageFromController(QStringLiteral("UPDATE"));
  unloaded.SetKIVInformation(QStringLiteral("CLEAR_NEXT_ITEMS"));
  // Not even the "Started" line is written: both calls return before they trace anything.
  EXPECT_TRUE(traces.lines().isEmpty());
  EXPECT_EQ(view_.itemsListRefreshes, 0);
}

TEST_F(ControllerProtocol, AnItemsListFillsCurrentAndNextItemsAndEmptiesTheRest) {
  openWith();
  // Five old items against a list with two next ones: slots 1 and 2 are overwritten, and 3 to 5
  // must be emptied.
  fillNextItems(5);
  CapturedTraces traces;
  const QString line = QStringLiteral("SET LOG CURRENTITEMS,") + itemText(QStringLiteral("Now"), "A1") + ',' +
                       itemText(QStringLiteral("Next"), "A2") + ',' + itemText(QStringLiteral("After"), "A3");
  // The first item becomes the current one and item n after it goes to next slot n-1.
  send(line);
  EXPECT_EQ(title(service().CurrentItem()), QStringLiteral("Now"));
  EXPECT_EQ(title(service().NextItem(1)), QStringLiteral("Next"));
  EXPECT_EQ(title(service().NextItem(2)), QStringLiteral("After"));
  EXPECT_EQ(filledNextItems(), 2);
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"}) << "a list updates at once, without InstantUpdate";
  EXPECT_EQ(panel("information"), QString()) << "the update has ended";

  QStringList expected{QStringLiteral("Received 3 items"),
                       QStringLiteral("Updating item number 1 to ") + itemText(QStringLiteral("Now"), "A1"),
                       QStringLiteral("Calling GetItemInformation"), QStringLiteral("Succeeded")};
  expected << QStringLiteral("Erasing unused items") << QStringLiteral("Erasing item number 3");
  const QStringList lines = traces.lines();
  QStringList tail;
  // Erasing runs from the first unused slot to the last, including slots 6 to 50 that were empty
  // already.
  for (int slot = 3; slot <= 50; ++slot)
    EXPECT_TRUE(lines.contains(QStringLiteral("Erasing item number %1").arg(slot)));
  EXPECT_FALSE(lines.contains(QStringLiteral("Erasing item number 2")));
  // Searches for each text behind the place of the one before. Other lines may lie between them,
  // but a step that moved ahead of its predecessor is not found and stops the test.
  qsizetype at = 0;
  for (const QString& want : expected + QStringList{"Unused items erased", "Calling UpdateItemsList",
                                                    "Calling UpdateOutputs", "Finished MessageFromController"}) {
    const qsizetype found = lines.indexOf(want, at);
    ASSERT_GE(found, 0) << "missing in order: " << want.toStdString() << "\n" << lines.join('\n').toStdString();
    at = found + 1;
  }

  // The same list again changes nothing and starts no update.
  journal_.clear();
  // Refreshes are counted from here, because the first list has already caused some.
  const int refreshes = view_.itemsListRefreshes;
  send(line);
  EXPECT_TRUE(updates().isEmpty());
  EXPECT_EQ(view_.itemsListRefreshes, refreshes);
  EXPECT_FALSE(console_->informationWaiting());
  // Had the repeated list been taken as a new current item, "Now" would have moved to the history
  // and stand here.
  EXPECT_EQ(title(service().PreviousItem(1)), QString()) << "the first list moved an empty current item only";
}

TEST_F(ControllerProtocol, ListsThatChangeNothingOrAreNotLists) {
  openWith();
  // Without InstantUpdate this leaves its update to the timer, which is never run here, so it adds
  // nothing to the updates counted at the end.
  send(QStringLiteral("SET_CURRENT_ITEM ") + itemText(QStringLiteral("On Air")));
  fillNextItems(2);
  journal_.clear();
  struct Case {
    const char* line;
    int nextItemsLeft;
  } cases[] = {
      {"SET log CURRENTITEMS,", 2},  // "LOG" in lower case: ignored
      {"SET LOG ITEMS,", 2},         // not a list of current items
      {"SET LOG", 2},                // no list
      {"SET LOG currentitems", 0},   // no item: the current item stays, the next ones go
      {"SET LOG CURRENTITEMS", 0},   // the same again: nothing left to change
  };
  // The cases build on each other: the first three must leave both next items, the fourth removes
  // them, and the fifth finds nothing to change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    send(QString::fromUtf8(c.line));
    EXPECT_EQ(title(service().CurrentItem()), QStringLiteral("On Air"));
    EXPECT_EQ(filledNextItems(), c.nextItemsLeft);
  }
  // Only the list that emptied the next items updated the outputs.
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
}

TEST_F(ControllerProtocol, AnItemTheListCannotUseIsLeftAndTheOthersStillCount) {
  openWith();
  fillNextItems(3);
  CapturedTraces traces;
  // The second of three items lacks the version and item type. Its position still counts, so
  // "Third" goes to next slot 2 and not to slot 1, and erasing starts at slot 3.
  send(QStringLiteral("SET LOG CURRENTITEMS,") + itemText(QStringLiteral("Now")) +
       QStringLiteral(",Reference=\"B\" ItemTitle=\"Garbled\",") + itemText(QStringLiteral("Third")));
  EXPECT_EQ(title(service().CurrentItem()), QStringLiteral("Now"));
  EXPECT_EQ(title(service().NextItem(1)), QStringLiteral("Old 1")) << "the slot of the garbled item is left";
  EXPECT_EQ(title(service().NextItem(2)), QStringLiteral("Third"));
  // "Old 1" and "Third" remain; "Old 3" was erased.
  EXPECT_EQ(filledNextItems(), 2);
  EXPECT_EQ(traces.lines().count(QStringLiteral("Failed")), 1);
  EXPECT_EQ(traces.lines().count(QStringLiteral("Succeeded")), 2);
}

TEST_F(ControllerProtocol, AListLongerThanTheSlotsFillsThemAndIgnoresTheRest) {
  openWith();
  CapturedTraces traces;
  QStringList items;
  // One current item and 50 next ones make 51 places, so 53 items are two too many.
  for (int i = 1; i <= 53; ++i) items << itemText(QStringLiteral("Item %1").arg(i), QStringLiteral("R%1").arg(i));
  send(QStringLiteral("SET LOG CURRENTITEMS,") + items.join(','));
  EXPECT_EQ(title(service().CurrentItem()), QStringLiteral("Item 1"));
  // Item 1 is on air, so next slot 50 takes item 51.
  EXPECT_EQ(title(service().NextItem(50)), QStringLiteral("Item 51"));
  EXPECT_EQ(filledNextItems(), 50);
  const QStringList lines = traces.lines();
  EXPECT_TRUE(lines.contains(QStringLiteral("Received 53 items")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Only 51 items can be held: ignoring the last 2")));
  // The QStringList counts from 0: items[51] is the 52nd item, the first one ignored.
  EXPECT_FALSE(lines.contains(QStringLiteral("Updating item number 52 to ") + items[51]));
  EXPECT_FALSE(lines.contains(QStringLiteral("Erasing item number 50")));
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
}

TEST_F(ControllerProtocol, AListEscapedWholeIsDecodedBeforeUse) {
  openWith();
  // Works on a copy because replace() changes the string it is called on. Every quote is escaped,
  // also those around the version and the reference in the first item, from which the decoding is
  // decided.
  auto escaped = [](const QString& text) { return QString(text).replace(QLatin1Char('"'), QStringLiteral("{22}")); };
  send(QStringLiteral("SET LOG CURRENTITEMS,") + escaped(itemText(QStringLiteral("Now"))) + ',' +
       escaped(itemText(QStringLiteral("Next"))));
  EXPECT_EQ(title(service().CurrentItem()), QStringLiteral("Now"));
  EXPECT_EQ(title(service().NextItem(1)), QStringLiteral("Next"));
}

TEST_F(ControllerProtocol, TagStrippingIsReadForEveryItem) {
  openWith();
  // The setting is changed in the registry while the window stays open, so a value cached on
  // opening would fail the later cases.
  const QString key = ServiceRegistryKey(1);
  struct Case {
    int strip;  // -1: no value
    const char* title;
  } cases[] = {{-1, "Song x"}, {0, "Song <b>x</b>"}, {1, "Song x"}, {7, "Song x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strip);
    // A missing value behaves like 1. Of the values tried, 0 alone switches stripping off; 7
    // strips as 1 does.
    if (c.strip < 0)
      RegistryTools::DeleteValue(RegistryTools::HKEY_LOCAL_MACHINE, key, QStringLiteral("StripTaggedStrings"));
    else
      RegistryTools::WriteLong(RegistryTools::HKEY_LOCAL_MACHINE, key, QStringLiteral("StripTaggedStrings"), c.strip);
    // The strip value serves as the reference, so the item text differs from case to case.
    send(QStringLiteral("SET_NEXT_ITEM ") + itemText(QStringLiteral("Song <b>x</b>"), QString::number(c.strip)));
    EXPECT_EQ(title(service().NextItem(1)), QString::fromUtf8(c.title));
    send(QStringLiteral("SET LOG CURRENTITEMS,") + itemText(QStringLiteral("<i>Song </i>"), "L"));
    // The blank before "</i>" stays: stripping does not trim the title.
    EXPECT_EQ(title(service().CurrentItem()), c.strip == 0 ? QStringLiteral("<i>Song </i>") : QStringLiteral("Song "));
    // Empties the current item so that the same list text is a change again in the next case.
    send(QStringLiteral("CLEAR_CURRENT_ITEM"));
  }
}

// Several keys can name the same value and the first one present wins: PRESENTER before REFERENCE
// before LOGIN, and for shows SHOW before HOUR before REFERENCE, with TITLE before DESCRIPTION. A
// value the line does not give is emptied, so nothing of the previous presenter or show remains.
TEST_F(ControllerProtocol, PresenterAndShowValues) {
  openWith();
  struct Case {
    const char* line;
    const char* first;   // login name, or show reference
    const char* second;  // full name, or show title
  } cases[] = {
      {"SET_PRESENTER PRESENTER=jo REFERENCE=r LOGIN=l FULLNAME=\"Jo {22}DJ{22} Bloggs\"", "jo", "Jo \"DJ\" Bloggs"},
      {"SET_LOGIN REFERENCE=r LOGIN=l", "r", ""},
      {"set_presenter LOGIN=l FULLNAME=Jo", "l", "Jo"},
      {"SET_PRESENTER XPRESENTER=x FULLNAMES=y", "", ""},
      {"SET_PRESENTER", "", ""},
      {"SET_SHOW SHOW=brk HOUR=7 TITLE=\"The Breakfast Show\"", "brk", "The Breakfast Show"},
      {"SET_HOUR HOUR=7 REFERENCE=r DESCRIPTION=Morning", "7", "Morning"},
      {"SET_SHOW TITLE=\"Only a title\"", "", "Only a title"},
      {"SET_SHOW REFERENCE=ref TITLE=t DESCRIPTION=d", "ref", "t"},
  };
  for (const Case& c : cases) {
    const QString line = QString::fromUtf8(c.line);
    send(line);
    // Compares the line as written, so a show case has to be in upper case in the table; other
    // lines are checked against the presenter fields.
    const bool show = line.startsWith(QStringLiteral("SET_SHOW")) || line.startsWith(QStringLiteral("SET_HOUR"));
    EXPECT_EQ(show ? service().ShowReference : service().PresenterLoginName, QString::fromUtf8(c.first)) << c.line;
    EXPECT_EQ(show ? service().ShowTitle : service().PresenterFullName, QString::fromUtf8(c.second)) << c.line;
  }
}

TEST_F(ControllerProtocol, PresenterAndShowCountAsNewsOnlyWhenTheServiceSaysSo) {
  for (int process : {0, 1}) {
    SCOPED_TRACE(process);
    openWith({{QStringLiteral("ProcessPresenterUpdates"), process}, {QStringLiteral("ProcessShowUpdates"), process}});
    for (const char* line : {"SET_PRESENTER PRESENTER=jo", "SET_SHOW SHOW=brk"}) {
      // Whatever the panel shows afterwards was written by this line.
      view_.panels.clear();
      const int refreshes = view_.itemsListRefreshes;
      send(QString::fromUtf8(line));
      EXPECT_EQ(console_->informationWaiting(), process == 1) << line;
      EXPECT_EQ(panel("information"), process ? QStringLiteral("Information Update received, waiting..") : QString());
      // Adds the 0 or 1 of the setting: one refresh when the line counts as news, otherwise none.
      EXPECT_EQ(view_.itemsListRefreshes, refreshes + process);
      EXPECT_TRUE(updates().isEmpty()) << "never an update at once";
    }
    // The values are stored under both settings; the setting decides whether they count as news.
    EXPECT_EQ(service().PresenterLoginName, QStringLiteral("jo"));
    EXPECT_EQ(service().ShowReference, QStringLiteral("brk"));
  }
}

TEST_F(ControllerProtocol, UpdateMarksTheChangeForTheTimer) {
  openWith();
  for (const char* line : {"UPDATE", "update with ignored=parameters"}) {
    SCOPED_TRACE(line);
    // The second round starts after a complete update, so it also shows that a new UPDATE is
    // accepted once the earlier one has been served.
    journal_.clear();
    send(QString::fromUtf8(line));
    EXPECT_TRUE(console_->informationWaiting());
    EXPECT_EQ(panel("information"), QStringLiteral("Forcing Information Update, waiting.."));
    EXPECT_TRUE(updates().isEmpty());
    advance(1500);
    console_->tmrUpdateOutputs_Timer();
    EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  }
}

TEST_F(ControllerProtocol, ClearingAllNextOrPreviousItems) {
  openWith();
  fillNextItems(50);
  for (int slot = 1; slot <= 50; ++slot) service().setPreviousItem(slot, song(QStringLiteral("Was %1").arg(slot)));
  const int refreshes = view_.itemsListRefreshes;
  send(QStringLiteral("CLEAR_NEXT_ITEMS"));
  EXPECT_EQ(filledNextItems(), 0);
  // Clearing the next items must not reach into the history.
  EXPECT_EQ(title(service().PreviousItem(50)), QStringLiteral("Was 50"));
  send(QStringLiteral("clear_previous_items"));
  for (int slot = 1; slot <= 50; ++slot) EXPECT_EQ(service().PreviousItem(slot)->itemType, itemtype::kEmpty);
  // One refresh for each of the two commands, not one for each of the 50 slots.
  EXPECT_EQ(view_.itemsListRefreshes, refreshes + 2);
  EXPECT_FALSE(console_->informationWaiting()) << "clearing the lists is no news by itself";
}

TEST_F(ControllerProtocol, NearEndReachesTheDevicesAndSocialPostsTheMessage) {
  openWith();
  send(QStringLiteral("CURRENTITEM_NEAREND"));
  // Sent to the device during the command itself: neither the clock nor the timer is moved. The
  // text is SAE followed by CR LF.
  EXPECT_EQ(journal_.filter(QStringLiteral(".Send(")), QStringList{"Serial1.Send(SAE{0D}{0A})"});
  EXPECT_FALSE(console_->informationWaiting());

  const int refreshes = view_.itemsListRefreshes;
  send(QStringLiteral("SOCIAL Ref=Twitter Message=\"On air now{3A} Night Bus\""));
  EXPECT_EQ(service().LastSocialReference, QStringLiteral("Twitter"));
  // The value keeps its blanks because it is quoted, and {3A} is decoded to a colon.
  EXPECT_EQ(service().LastSocialPost, QStringLiteral("On air now: Night Bus"));
  EXPECT_EQ(view_.itemsListRefreshes, refreshes + 1);
  EXPECT_FALSE(console_->informationWaiting());
}

TEST_F(ControllerProtocol, ALineDuringAnUpdateIsHandledAtOnce) {
  openWith({{QStringLiteral("InstantUpdate"), 1}});
  // Lets the hook send its list once. The update that the list causes calls the hook again, and
  // without this flag the list would be sent from there too.
  bool inside = false;
  classes_.find(QStringLiteral("HTTP1"))->onCall = [&](const QString& call) {
    if (call != QStringLiteral("Update(1)") || inside) return;
    inside = true;
    // The output waits with the message loop running; the controller sends the next item meanwhile.
    send(QStringLiteral("SET LOG CURRENTITEMS,") + itemText(QStringLiteral("Second")) + ',' +
         itemText(QStringLiteral("Third"), "A3"));
    // Checked while the first update is still running: the new item is already in place and is not
    // queued behind the update.
    EXPECT_EQ(title(service().CurrentItem()), QStringLiteral("Second"));
  };
  send(QStringLiteral("SET_CURRENT_ITEM ") + itemText(QStringLiteral("First"), "A0"));
  ASSERT_TRUE(inside);
  EXPECT_EQ(updates(), (QStringList{"HTTP1.Update(1)", "HTTP1.Update(1)"})) << "the list's update ran afterwards";
  // Each update saw its own item: the list that arrived in between did not replace the first title
  // or swallow the second update.
  EXPECT_EQ(classes_.find(QStringLiteral("HTTP1"))->updatedTitles, (QStringList{"First", "Second"}));
}

TEST_F(ControllerProtocol, AControllerLogsOnOverTcpAndIsAskedForItsInformation) {
  // Seeded directly and not through openWith(), because this case needs the TCP setting and a DAB
  // output, which records controllers coming and going.
  seedService(1, QStringLiteral("Radio One"), {{QStringLiteral("OlvaneTCPControlPort"), 1}}, {{KIVRelay, 1}, {DAB, 1}});
  ServiceConsole& c = open(1);
  ASSERT_TRUE(c.controlServer().isListening());
  // The window asks for port 6901, while the client connects to the port that was really bound, as
  // the two may differ.
  EXPECT_EQ(ports_.requested, QList<qint32>{6901});
  journal_.clear();

  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, c.controlServer().boundPort());
  ASSERT_TRUE(client.waitForConnected(5000));
  QStringList received;
  // A line that has arrived in part stays in the socket until its end comes, so each entry is a
  // full line; its CR LF is cut off.
  QObject::connect(&client, &QTcpSocket::readyRead, [&] {
    while (client.canReadLine()) received << QString::fromLatin1(client.readLine()).chopped(2);
  });
  // Looks through everything received so far, so a line that came before the call counts as well.
  auto waitFor = [&](const QString& line) {
    return waitUntil([&] { return received.contains(line); }, kPatienceMs) == WaitResult::Done;
  };
  client.write("NET_CONTROL_LOGON Studio A\r\n");
  ASSERT_TRUE(waitFor(QStringLiteral("GET_INFORMATION"))) << received.join('\n').toStdString();
  // The grant must come directly before the request for information, with no line between them.
  EXPECT_EQ(received.indexOf(QStringLiteral("NET_CONTROL_GRANTED")), received.indexOf("GET_INFORMATION") - 1);
  EXPECT_EQ(panel("netcontrol"), QStringLiteral("Studio A has Control"));
  // The filter also shows that no other output recorded anything about a controller.
  EXPECT_EQ(journal_.filter(QStringLiteral("Controller")), QStringList{"DAB1.ControllerConnected"});

  // Four questions in one write. The answer to the last one is awaited, so the earlier answers are
  // in the list when they are checked.
  client.write("HELP\r\nSTATUS?\r\nSERVICE_NAME?\r\nVERSION?\r\n");
  ASSERT_TRUE(waitFor(QStringLiteral("-Version            : ") + ProgramIdentity::current().title + QLatin1Char(' ') +
                      ProgramIdentity::current().versionText()))
      << received.join('\n').toStdString();
  EXPECT_TRUE(
      received.contains(QStringLiteral("-   NET_CONTROL_LOGOFF   :   Request to release yourself as Controller ")));
  // STATUS? and SERVICE_NAME? both name the service.
  EXPECT_EQ(received.count(QStringLiteral("-Service Name       : Radio One")), 2) << received.join('\n').toStdString();

  client.write(("SET_CURRENT_ITEM " + itemText(QStringLiteral("Over TCP")) + "\r\n").toLatin1());
  ASSERT_TRUE(waitUntil([&] { return service().CurrentItem()->itemTitle == QStringLiteral("Over TCP"); }, 5000) ==
              WaitResult::Done);
  // Nothing follows "current=", so over TCP too the relay got the line before the item was set.
  EXPECT_TRUE(journal_.contains(QStringLiteral("KIVRelay1.Relay(SET_CURRENT_ITEM ") + itemText("Over TCP") +
                                QStringLiteral(") current=")));

  // The reply is awaited before panel and journal are checked, since the line is handled some time
  // after write() returns.
  client.write("NET_CONTROL_LOGOFF\r\n");
  ASSERT_TRUE(waitFor(QStringLiteral("NET_CONTROL_ENDED")));
  EXPECT_EQ(panel("netcontrol"), QStringLiteral("No controller connected"));
  EXPECT_TRUE(journal_.contains(QStringLiteral("DAB1.ControllerDisconnected")));
}

TEST_F(ControllerProtocol, AnItemsListOf51LongItemsOverTcpIsTakenWhole) {
  seedService(1, QStringLiteral("Radio One"), {{QStringLiteral("OlvaneTCPControlPort"), 1}}, {{KIVRelay, 1}});
  ServiceConsole& c = open(1);
  ASSERT_TRUE(c.controlServer().isListening());
  // 51 items of 1,400 bytes each, long notes with characters of the code page: 71 kB in one line.
  QStringList items;
  QStringList notes;
  // Each item is filled up to exactly 1400: the loop adds text until head, note and closing quote
  // reach that length, then the note is cut to 1400 less the head and the quote.
  for (int i = 1; i <= 51; ++i) {
    const QString head =
        QStringLiteral("AppVer=\"4.0\" Reference=\"L%1\" ItemType=\"7\" ItemTitle=\"Long %1\" Notes=\"").arg(i);
    QString note;
    while (head.size() + note.size() + 1 < 1400) note += QStringLiteral("Caf\u00e9 notes %1 ").arg(i);
    note.truncate(1400 - head.size() - 1);
    notes << note;
    items << head + note + QLatin1Char('"');
    // The loop counts characters and this counts bytes. They agree because the accented letter
    // takes one byte in the code page.
    ASSERT_EQ(codepage::fromUnicode(items.last()).size(), 1400);
  }
  const QString list = QStringLiteral("SET LOG CURRENTITEMS,") + items.join(QLatin1Char(','));
  // The 21 characters up to the first comma, 51 times 1400 and 50 commas make 71,471 characters.
  ASSERT_GT(list.size(), 70000);

  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, c.controlServer().boundPort());
  ASSERT_TRUE(client.waitForConnected(5000));
  // Logon and list go out in one write, so the list can arrive directly behind the logon and must
  // still be taken as the controller's line.
  client.write("NET_CONTROL_LOGON Studio A\r\n" + codepage::fromUnicode(list) + "\r\n");
  ASSERT_TRUE(waitUntil(
                  [&] {
                    // The last slot shows that the whole line was used. A lost connection ends the
                    // wait as well, so a failure shows at once and not after 20 seconds; the title
                    // is then tested again to tell the two apart.
                    return service().NextItem(50)->itemTitle == QStringLiteral("Long 51") ||
                           client.state() != QAbstractSocket::ConnectedState;
                  },
                  20000) == WaitResult::Done &&
              service().NextItem(50)->itemTitle == QStringLiteral("Long 51"))
      << "next item 50: " << service().NextItem(50)->itemTitle.toStdString() << ", panel "
      << panel("netcontrol").toStdString();
  EXPECT_EQ(service().CurrentItem()->itemTitle, QStringLiteral("Long 1"));
  EXPECT_EQ(service().CurrentItem()->notes, notes[0]);
  for (int slot = 1; slot <= 50; ++slot) {
    EXPECT_EQ(service().NextItem(slot)->itemTitle, QStringLiteral("Long %1").arg(slot + 1));
    // Next slot n holds item n+1 of the list, and the notes count from 0, so notes[slot] belongs
    // to that item.
    EXPECT_EQ(service().NextItem(slot)->notes, notes[slot]) << slot;
  }
  // Still the controller, and the relay was given the line whole.
  EXPECT_EQ(panel("netcontrol"), QStringLiteral("Studio A has Control"));
  EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
  // The entry must contain the complete list, and exactly once: a line cut into pieces would not
  // match.
  EXPECT_EQ(journal_.filter(QStringLiteral("KIVRelay1.Relay(") + list + QStringLiteral(") current=")).size(), 1);
}

}  // namespace
}  // namespace kestrune::test
