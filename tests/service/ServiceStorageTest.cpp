// LoadService and StoreServiceInformation against the hive file: every value, type and default,
// the kinds and their outputs, renumbering, and the service's closing.
#include "StorageTestSupport.h"
#include "platform/Paths.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The names in the order the file must have them. The comparison is with the whole list, so a
// value that is added, dropped or moved in the store needs the same change here.
const QStringList kValueOrder = {"ServiceName",
                                 "NoPictureFileName",
                                 "LoggingPath",
                                 "TravelFlagActivateString",
                                 "TravelFlagDeactivateTimeout",
                                 "InstantUpdate",
                                 "UpdateDisplayInterval",
                                 "UpdateOnTimingChange",
                                 "ProcessPresenterUpdates",
                                 "ProcessShowUpdates",
                                 "FacebookPageID",
                                 "NumberUpdatesOnServer",
                                 "LastUpdateOnServerIndex",
                                 "InfoSourceType",
                                 "OlvaneTCPControlPort",
                                 "InfoSourceFileName",
                                 "StripTaggedStrings"};

// Holds what a quoted one-line format can lose: quotes and a backslash that need escapes, a line
// break that would split the line, a tab, and characters of different widths up to one above
// U+FFFF, which takes two UTF-16 units.
const QString kAwkward = QStringLiteral("Radio \"Eins\" \\ line\r\nzwei\t\u00FC\u20AC \U0001F4FB");

// One kind of output with the labels of its outputs in list order; the number of labels is also
// the NumberOutputs expected in the file.
struct Layout {
  int type;
  QStringList labels;
  int interval;
};

// Twelve outputs over nine kinds. Storing and checking both walk this table in order to number the
// ports 1 to 12, so its order may change but must be shared by both.
const std::vector<Layout> kLayout = {
    {outputtype::FileFTP, {"web 1", "web 2"}, 30}, {outputtype::KIVRelay, {"relay"}, 0},
    {outputtype::Twitter, {"tweet"}, 600},         {outputtype::Facebook, {"face"}, 900},
    {outputtype::HTTP, {"http 1", "http 2"}, 15},  {outputtype::Serial, {"serial"}, 5},
    {outputtype::DAB, {"dab 1", "dab 2"}, 20},     {outputtype::Custom, {"custom"}, 0},
    {outputtype::Encoder, {"encoder"}, 10}};

// The values differ from the defaults that a missing key gives, for example 90 instead of 60
// seconds and 7 instead of 10, so a value that is not stored or not read shows up after loading.
void fillService(cKIVService& s, const QString& logs) {
  s.ServiceName = kAwkward;
  s.NoPictureFileName = QStringLiteral("none.png");
  s.LoggingPath = logs;
  // The outer spaces are there to be trimmed: the file must hold the text without them, while the
  // object keeps them.
  s.TravelFlagActivateString = QStringLiteral("  TRAVEL NEWS  ");
  s.TravelFlagDeactivateTimeout = 90;
  s.InstantUpdate = true;
  s.UpdateDisplayInterval = 7;
  // A negative number shows that the sign survives the unsigned dword: -1 is stored as ffffffff
  // and must load as -1.
  s.UpdateOnTimingChange = -1;
  s.ProcessPresenterUpdates = false;
  s.ProcessShowUpdates = false;
  s.FacebookPageID = QStringLiteral("page.1");
  s.NumberUpdatesOnServer = 12;
  s.LastUpdateOnServerIndex = 3;
  s.InfoSourceType = 51;
  s.OlvaneTCPControlPort = 35;  // kept as it is for the generic file source
  s.InfoSourceFileName = QStringLiteral("C:\\Now Playing\\now.txt");
  int port = 1;
  // Each output gets its own port, so a swapped or doubled output is noticed even where the labels
  // look right.
  for (const Layout& l : kLayout) {
    for (const QString& label : l.labels)
      addOutputOfType(s, l.type, makeStored(l.type, label, port++, "<KIV_NOW_TITLE>\n" + kAwkward));
    s.setOutputUpdateInterval(l.type, l.interval);
  }
}

}  // namespace

// Goes the full way round: fill a service, store it, read the file with the separate parser, then
// load it into a new service. Checking the file in between matters, because a store and a load
// with the same mistake would agree with each other.
TEST_F(StorageTest, AStoredServiceIsInTheFileInOrderAndLoadsBackWhole) {
  const QString logs = root.path() + QStringLiteral("/logs/kiv");
  {
    cKIVService s;
    ASSERT_TRUE(s.LoadService(1));
    fillService(s, logs);
    QStringList saves;
    // The hook notes each save as service, kind and output number, which makes the order of the
    // saves visible.
    StoredFakeOutput::onSave() = [&](StoredFakeOutput& o, int service, int n) {
      saves << QStringLiteral("%1:%2 %3").arg(service).arg(outputKindKey(o.outputType())).arg(n);
    };
    s.StoreServiceInformation();
    // The store follows its own order of kinds, not that of kLayout: DAB comes last here, after
    // Custom and Encoder. Numbers start again at 1 for each kind.
    EXPECT_EQ(saves,
              QStringList({"1:FileFTP 1", "1:FileFTP 2", "1:KIVRelay 1", "1:Twitter 1", "1:Facebook 1", "1:HTTP 1",
                           "1:HTTP 2", "1:Serial 1", "1:Custom 1", "1:Encoder 1", "1:DAB 1", "1:DAB 2"}));
    EXPECT_EQ(s.TravelFlagActivateString, QStringLiteral("  TRAVEL NEWS  ")) << "a store does not change the object";
  }
  EXPECT_TRUE(messages().isEmpty()) << messages().join("\n").toStdString();

  // What the file holds, read by the test's own parser.
  const RegFile file = hive();
  ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
  const QString key = serviceKey();
  EXPECT_EQ(file.valueNames(key), kValueOrder);
  struct Expected {
    const char* name;
    bool dword;
    QString text;
    quint32 number;
  };
  // Each row fills either the text or the number; the flag says which one is compared, and also
  // that the type in the file is right. StripTaggedStrings is expected as 1 although fillService
  // never sets it.
  const Expected expected[] = {
      {"ServiceName", false, kAwkward, 0},
      {"NoPictureFileName", false, "none.png", 0},
      {"LoggingPath", false, logs, 0},
      {"TravelFlagActivateString", false, "TRAVEL NEWS", 0},
      {"TravelFlagDeactivateTimeout", true, {}, 90},
      {"InstantUpdate", true, {}, 1},
      {"UpdateDisplayInterval", true, {}, 7},
      {"UpdateOnTimingChange", true, {}, 0xFFFFFFFFu},
      {"ProcessPresenterUpdates", true, {}, 0},
      {"ProcessShowUpdates", true, {}, 0},
      {"FacebookPageID", false, "page.1", 0},
      {"NumberUpdatesOnServer", true, {}, 12},
      {"LastUpdateOnServerIndex", true, {}, 3},
      {"InfoSourceType", true, {}, 51},
      {"OlvaneTCPControlPort", true, {}, 35},
      {"InfoSourceFileName", false, "C:\\Now Playing\\now.txt", 0},
      {"StripTaggedStrings", true, {}, 1},
  };
  for (const Expected& e : expected) {
    const auto v = file.value(key, e.name);
    // ASSERT stops here when the value is missing, since the next lines dereference it.
    ASSERT_TRUE(v) << e.name;
    EXPECT_EQ(v->isDword, e.dword) << e.name;
    if (e.dword) {
      EXPECT_EQ(v->dword, e.number) << e.name;
    } else {
      EXPECT_EQ(v->text, e.text) << e.name;
    }
  }
  // One subkey for each kind in kLayout and nothing else below the service.
  EXPECT_EQ(file.subKeys(key).size(), 9);
  for (const Layout& l : kLayout) {
    const QString kindKey = key + QLatin1Char('\\') + outputKindKey(l.type);
    EXPECT_EQ(file.valueNames(kindKey), QStringList({"NumberOutputs", "UpdateInterval"})) << l.type;
    EXPECT_EQ(file.value(kindKey, "NumberOutputs")->dword, quint32(l.labels.size()));
    EXPECT_EQ(file.value(kindKey, "UpdateInterval")->dword, quint32(l.interval));
    // The number of Output keys must agree with NumberOutputs, so no key is left over or missing.
    EXPECT_EQ(file.subKeys(kindKey).size(), l.labels.size());
    for (int n = 1; n <= l.labels.size(); ++n)
      EXPECT_EQ(file.value(kindKey + QStringLiteral("\\Output%1").arg(n), "Label")->text, l.labels[n - 1]);
  }

  // A fresh start from the file.
  Registry::resetInstance();
  cKIVService s;
  // Watching starts before the load, because loading first closes the service, even one that was
  // never open, and then opens it.
  watch(s);
  ASSERT_TRUE(s.LoadService(1));
  EXPECT_EQ(events, QStringList({"Closed", "Opened"}));
  EXPECT_FALSE(s.LoadedIncompletely());
  EXPECT_EQ(s.ServiceNumber(), 1);
  EXPECT_EQ(s.ServiceName, kAwkward);
  EXPECT_EQ(s.NoPictureFileName, "none.png");
  EXPECT_EQ(s.LoggingPath, logs);
  EXPECT_TRUE(QDir(logs).exists()) << "the log folder is created";
  EXPECT_EQ(s.TravelFlagActivateString, "TRAVEL NEWS");
  EXPECT_EQ(s.TravelFlagDeactivateTimeout, 90);
  EXPECT_TRUE(s.InstantUpdate);
  EXPECT_EQ(s.UpdateDisplayInterval, 7);
  EXPECT_EQ(s.UpdateOnTimingChange, -1);
  EXPECT_FALSE(s.ProcessPresenterUpdates);
  EXPECT_FALSE(s.ProcessShowUpdates);
  EXPECT_EQ(s.FacebookPageID, "page.1");
  EXPECT_EQ(s.NumberUpdatesOnServer, 12);
  EXPECT_EQ(s.LastUpdateOnServerIndex, 3);
  EXPECT_EQ(s.InfoSourceType, 51);
  EXPECT_EQ(s.OlvaneTCPControlPort, 35);
  EXPECT_EQ(s.InfoSourceFileName, "C:\\Now Playing\\now.txt");
  // Counts again from 1 in the order of fillService: the two FileFTP outputs have ports 1 and 2,
  // the relay 3, and the last one, the encoder, 12.
  int port = 1;
  for (const Layout& l : kLayout) {
    EXPECT_EQ(labels(s, l.type), l.labels) << l.type;
    EXPECT_EQ(s.OutputUpdateInterval(l.type), l.interval) << l.type;
    for (int n = 1; n <= l.labels.size(); ++n) {
      iKIVOutputPtr o;
      // Fetches the output through the getter of its own kind, so that each of the nine getters is
      // tried. The last branch of the default case takes whatever is left, so a new kind in
      // kLayout needs its own branch.
      switch (l.type) {
        case outputtype::FileFTP:
          o = s.FileFTPOutput(n);
          break;
        case outputtype::HTTP:
          o = s.HTTPOutput(n);
          break;
        case outputtype::DAB:
          o = s.DABOutput(n);
          break;
        default:
          o = l.type == outputtype::KIVRelay   ? s.KIVRelayOutput(n)
              : l.type == outputtype::Twitter  ? s.TwitterOutput(n)
              : l.type == outputtype::Facebook ? s.FacebookOutput(n)
              : l.type == outputtype::Serial   ? s.SerialOutput(n)
              : l.type == outputtype::Custom   ? s.CustomOutput(n)
                                               : s.EncoderOutput(n);
      }
      auto fake = storedFake(o);
      // A null output or one that is not the stored fake must stop the test before its fields are
      // read.
      ASSERT_TRUE(fake);
      EXPECT_EQ(fake->Port, port++);
      EXPECT_EQ(fake->SimpleTextFormat(), "<KIV_NOW_TITLE>\n" + kAwkward);
      EXPECT_EQ(fake->stops, 0) << "loading starts and stops nothing";
    }
  }
}

TEST_F(StorageTest, AMissingServiceKeyGivesTheDefaults) {
  struct Case {
    qint16 number;
    qint32 port;
  };
  // Without a stored value the control port follows the service number but ends at 20: service 3
  // gets 3, service 25 gets 20.
  for (const Case c : {Case{3, 3}, Case{25, 20}}) {
    SCOPED_TRACE(c.number);
    cKIVService s;
    // The event list outlives the loop turn, so the events of the first service must be cleared
    // before the second is watched.
    events.clear();
    watch(s);
    EXPECT_TRUE(s.LoadService(c.number));
    EXPECT_EQ(events, QStringList({"Closed", "Opened"}));
    EXPECT_EQ(s.ServiceName, "Unknown Service");
    EXPECT_EQ(s.NoPictureFileName, "nopicture.jpg");
    const QString logs = joinPath({root.path(), "Playout", "Logs", "KIVMessages"});
    EXPECT_EQ(s.LoggingPath, logs);
    // The default log folder is created on loading, although no setting names it.
    EXPECT_TRUE(QDir(logs).exists());
    EXPECT_EQ(s.TravelFlagActivateString, "");
    EXPECT_EQ(s.TravelFlagDeactivateTimeout, 60);
    EXPECT_FALSE(s.InstantUpdate);
    EXPECT_EQ(s.UpdateDisplayInterval, 10);
    EXPECT_EQ(s.UpdateOnTimingChange, 0);
    EXPECT_TRUE(s.ProcessPresenterUpdates);
    EXPECT_TRUE(s.ProcessShowUpdates);
    EXPECT_EQ(s.FacebookPageID, "");
    EXPECT_EQ(s.NumberUpdatesOnServer, 25);
    EXPECT_EQ(s.LastUpdateOnServerIndex, 0);
    EXPECT_EQ(s.InfoSourceType, 0);
    EXPECT_EQ(s.OlvaneTCPControlPort, c.port);
    EXPECT_EQ(s.InfoSourceFileName, "");
    EXPECT_EQ(s.TotalNumberOutputs(), 0);
    for (int type : kOutputTypesInUpdateOrder) EXPECT_EQ(s.OutputUpdateInterval(type), 0);
    EXPECT_FALSE(RegistryTools::KeyExists(RegRoot::LocalMachine, serviceKey(c.number))) << "a load writes nothing";
  }
  EXPECT_TRUE(messages().isEmpty());
}

// Loading number 0 or -1 returns false, yet it still closes the open service: its outputs are
// stopped and dropped, its number becomes 0, and later stores leave the file alone.
TEST_F(StorageTest, ANumberOfZeroOrBelowOnlyClosesTheService) {
  cKIVService s;
  ASSERT_TRUE(s.LoadService(1));
  // The test holds its own pointers to both outputs, so their stop counts can still be read after
  // the service has let them go.
  auto a = makeStored(outputtype::HTTP, "a", 1);
  auto b = makeStored(outputtype::DAB, "b", 2);
  s.AddHTTPOutput(a);
  s.AddDABOutput(b);
  s.StoreServiceInformation();
  // Taken after a real store, so that any later write by the closed service would show as a
  // difference in the bytes.
  const QByteArray before = hiveBytes();
  for (qint16 n : {qint16(0), qint16(-1)}) {
    events.clear();
    watch(s);
    EXPECT_FALSE(s.LoadService(n));
    // watch is called on the same service in both turns, so the checks ask for the first event and
    // for the absence of Opened, not for an exact list.
    EXPECT_EQ(events.first(), "Closed");
    EXPECT_FALSE(events.contains("Opened"));
    EXPECT_EQ(s.ServiceNumber(), 0);
    EXPECT_EQ(s.TotalNumberOutputs(), 0);
    s.StoreServiceInformation();  // a closed service stores nothing
  }
  // One stop although the service was closed twice: after the first closing its lists are empty,
  // so the second finds nothing to stop.
  EXPECT_EQ(a->stops, 1);
  EXPECT_EQ(b->stops, 1);
  EXPECT_EQ(s.ServiceName, "Unknown Service") << "closing keeps the values";
  EXPECT_EQ(hiveBytes(), before);
}

TEST_F(StorageTest, TheControlPortIsKeptWithinOneToTwentyOnlyForTheController) {
  struct Case {
    quint32 stored;
    quint32 source;
    qint32 expected;
  };
  // With source 0 the port is held within the range: 0 becomes 1, 35 becomes 20 and 7 stays. With
  // source 51 both 0 and 35 pass unchanged. The last case shows that the dword is read as signed:
  // ffffffff is -1 and becomes 1, where an unsigned reading would end at 20.
  for (const Case c :
       {Case{0, 0, 1}, Case{35, 0, 20}, Case{7, 0, 7}, Case{0, 51, 0}, Case{35, 51, 35}, Case{0xFFFFFFFFu, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.source);
    setDword(serviceKey(), "OlvaneTCPControlPort", c.stored);
    setDword(serviceKey(), "InfoSourceType", c.source);
    cKIVService s;
    s.LoadService(1);
    EXPECT_EQ(s.OlvaneTCPControlPort, c.expected);
  }
}

TEST_F(StorageTest, TheLogFolderIsCreatedUnlessEmptyAndAFailureIsReportedOnce) {
  {
    // A stored empty text differs from a missing value: it is kept as it is and not replaced by
    // the default folder.
    setText(serviceKey(), "LoggingPath", "");
    cKIVService s;
    s.LoadService(1);
    EXPECT_EQ(s.LoggingPath, "");
    EXPECT_FALSE(QDir(joinPath({root.path(), "Playout", "Logs"})).exists()) << "no folder for an empty path";
  }
  // A file stands where the folder should go.
  QFile blocker(root.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The path runs through a plain file, so creating the folder must fail.
  const QString logs = root.path() + "/blocked/KIVMessages";
  setText(serviceKey(), "LoggingPath", logs);
  // Gives the load something to do after the failed folder, so that a load which stopped there
  // would be noticed.
  setDword(serviceKey() + "\\DAB", "NumberOutputs", 1);
  cKIVService s;
  EXPECT_TRUE(s.LoadService(1));
  // The whole list is compared, so a second message for the same failure would break the test.
  EXPECT_EQ(messages(), QStringList({"There was a problem creating the KIV Message Logging folder '" + logs + "'"}));
  EXPECT_EQ(s.OutputCount(outputtype::DAB), 1) << "loading goes on";
  // A log folder that cannot be created does not count as an incomplete load.
  EXPECT_FALSE(s.LoadedIncompletely());
}

TEST_F(StorageTest, StripTaggedStringsKeepsWhatTheSettingsDialogWrote) {
  cKIVService s;
  s.LoadService(1);
  s.StoreServiceInformation();
  EXPECT_EQ(hive().value(serviceKey(), "StripTaggedStrings")->dword, 1u) << "a service that never had it gets 1";
  // The settings dialog writes it while the service is open; the next store keeps it.
  RegistryTools::WriteLong(RegRoot::LocalMachine, serviceKey(), "StripTaggedStrings", 0, 1);
  // The store has to look at the value already in the registry; writing 1 again would undo the 0
  // written just before.
  s.StoreServiceInformation();
  const auto v = hive().value(serviceKey(), "StripTaggedStrings");
  // Both the presence and the type are needed before the number means anything.
  ASSERT_TRUE(v && v->isDword);
  EXPECT_EQ(v->dword, 0u);
}

TEST_F(StorageTest, AStoreRenumbersTheOutputsAfterARemovedOne) {
  cKIVService s;
  s.LoadService(1);
  // All three share port 1, so only the labels tell them apart.
  for (const char* label : {"A", "B", "C"}) s.AddFileFTPOutput(makeStored(outputtype::FileFTP, label, 1));
  s.StoreServiceInformation();
  // Takes B out of the middle, which moves C from place 3 to place 2 in the list.
  s.RemoveWebOutput(2);
  s.StoreServiceInformation();
  const RegFile file = hive();
  const QString kind = serviceKey() + "\\FileFTP";
  // The first store wrote three Output keys. Output3 must be removed by the second store, or the
  // old C would remain beside the renumbered one.
  EXPECT_EQ(file.subKeys(kind), QStringList({"Output1", "Output2"}));
  EXPECT_EQ(file.value(kind, "NumberOutputs")->dword, 2u);
  EXPECT_EQ(file.value(kind + "\\Output2", "Label")->text, "C");
  // A second service proves that the renumbered keys also load as a list without a gap.
  cKIVService again;
  again.LoadService(1);
  EXPECT_EQ(labels(again, outputtype::FileFTP), QStringList({"A", "C"}));
}

TEST_F(StorageTest, AnOutputWhoseSettingsAreMissingStaysInItsList) {
  // Two outputs are announced, but only the second has a key of its own.
  setDword(serviceKey() + "\\Twitter", "NumberOutputs", 2);
  setText(serviceKey() + "\\Twitter\\Output2", "Label", "second");
  cKIVService s;
  s.LoadService(1);
  ASSERT_EQ(s.OutputCount(outputtype::Twitter), 2);
  // The first output could not read its settings and still holds place 1 with the label "default".
  // If it were dropped, "second" would move up and be stored under another number.
  EXPECT_FALSE(storedFake(s.TwitterOutput(1))->readResult);
  EXPECT_EQ(labels(s, outputtype::Twitter), QStringList({"default", "second"}));
  EXPECT_FALSE(s.LoadedIncompletely()) << "settings not read are no failure";
  // Storing writes every output in the list, so Output1 now gets the key it lacked, filled with
  // its default label.
  s.StoreServiceInformation();
  EXPECT_EQ(hive().value(serviceKey() + "\\Twitter\\Output1", "Label")->text, "default");
}
