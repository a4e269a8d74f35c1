// Adding, editing and deleting outputs through the console: the add-output dialog driven as a
// user would, the kinds' properties dialogs replaced by scripted stand-ins, what reaches the
// service, the registry and the grid; changes asked for while the service works wait for it.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <deque>
#include <functional>
#include <utility>

#include "ConsoleTestSupport.h"
#include "FakeCustomOutput.h"
#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "console/ui/frmAddOutputType.h"
#include "outputs/custom/cCustomOutput.h"
#include "outputs/streaming/cEncoderOutput.h"
#include "platform/EventWait.h"
#include "platform/ProgramIdentity.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/ServiceGlobals.h"
#include "service/ServiceOutputs.h"
#include "widgets/ModalDialog.h"

namespace kestrune::test {
namespace {

using namespace outputtype;

// The properties dialogs of all nine kinds as scripted stand-ins: each records what it was shown
// and answers from the queue (OK when it is empty).
class ScriptedDialogs {
 public:
  // Ok returns the very output that was shown and Cancel returns null. NewObject returns a fresh
  // output of the dialog's kind; OtherKind returns an HTTP output, so it differs in kind only when
  // the dialog is not the HTTP one.
  enum class Answer { Ok, Cancel, NewObject, OtherKind };
  // One answer is taken from the front for each dialog opened, so a test that opens several must
  // queue them in that order.
  std::deque<Answer> answers;
  QStringList shown;  // "type:label" of the output each dialog got
  // Runs before the answer is taken from the queue, so it sees the output exactly as the console
  // passed it to the dialog.
  std::function<void(int type, const iKIVOutputPtr&)> onShow;
  std::vector<std::shared_ptr<ConsoleOutput>> handedBack;

  explicit ScriptedDialogs(QStringList* journal) {
    for (int type : kOutputTypesInUpdateOrder) {
      scopes_.push_back(std::make_unique<outputdialogs::ScopedOutputDialog>(
          type, [this, journal, type](const iKIVOutputPtr& output, QWidget*) -> iKIVOutputPtr {
            const auto* fake = dynamic_cast<const ConsoleOutput*>(output.get());
            // Test outputs are known by their label. A real class, such as the encoder in one test
            // below, has none and gives its type description. The base of a fake custom output has
            // an empty label, which is why its entry reads "14:".
            shown << QStringLiteral("%1:%2").arg(type).arg(fake ? fake->label : output->GetShortTypeDescription());
            if (onShow) onShow(type, output);
            const Answer answer = answers.empty() ? Answer::Ok : answers.front();
            if (!answers.empty()) answers.pop_front();
            switch (answer) {
              case Answer::Ok:
                return output;
              case Answer::Cancel:
                return nullptr;
              case Answer::NewObject:
              case Answer::OtherKind: {
                auto made = std::make_shared<ConsoleOutput>(journal, answer == Answer::NewObject ? type : HTTP);
                made->label = QStringLiteral("handed back");
                handedBack.push_back(made);
                return made;
              }
            }
            return nullptr;
          }));
    }
  }

 private:
  // Declared last and therefore destroyed first: the registrations go before the queue and the
  // lists that their lambdas use.
  std::vector<std::unique_ptr<outputdialogs::ScopedOutputDialog>> scopes_;
};

class OutputManagement : public ConsoleTest {
 protected:
  // Several tests read the trace of the add command, so logging goes to a folder of this test's
  // own. The chooser has to be installed before the add button is clicked, since the click opens
  // whatever chooser is set.
  OutputManagement() {
    setDebugPath(root_.path() + QStringLiteral("/dbg/"));
    setDebugMode(10);
    installAddOutputTypeDialog();  // as the program wires it
  }
  // The chooser and the debug mode are global settings, so they are put back for the tests that
  // follow.
  ~OutputManagement() override {
    setOutputTypeChooser({});
    setDebugMode(0);
  }

  // The old key is deleted first because some tests call this once per case; outputs left from the
  // case before would otherwise be loaded again. The journal is cleared after opening, so the
  // starts made while opening do not count.
  ServiceConsole& openWith(const std::vector<SeededOutputs>& outputs) {
    RegistryTools::DeleteKey(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1));
    seedService(1, QStringLiteral("Radio One"), {}, outputs);
    ServiceConsole& c = open(1);
    journal_.clear();
    return c;
  }
  // Adds through the add-output dialog, choosing the entry of that key ("" gives up).
  void add(const QString& key) {
    // The script has to be in place before the click at the end, because the click does not return
    // until the modal dialog is closed. Dialogs of another class are left alone.
    ScopedModalScript modal([&](QDialog& d) {
      auto* dialog = qobject_cast<frmAddOutputType*>(&d);
      if (!dialog) return;
      if (key.isEmpty()) return dialog->cmdCancel_Click();
      for (int i = 0; i < dialog->lvwOutputType->count(); ++i) {
        // The entry's data holds one character in front of the key, which mid(1) drops before
        // comparing. With no match the current row stays as it was and OK is still pressed.
        if (dialog->lvwOutputType->item(i)->data(Qt::UserRole).toString().mid(1) == key)
          dialog->lvwOutputType->setCurrentRow(i);
      }
      dialog->cmdOK_Click();
    });
    console_->cmdAddOutput_Click();
  }
  // The view keeps its current row as texts, so kind and number are turned into strings: HTTP
  // output 2 is "14", "2" and the output's name.
  void selectRow(int type, int number, const QString& output = {}) {
    view_.currentRow = {QString::number(type), QString::number(number), output};
  }
  // Lists the labels in number order, counting from 1 as the service does. A label stays with its
  // object when numbers shift, so after the first of three is deleted the list reads HTTP2, HTTP3.
  QStringList labels(int type) const {
    QStringList out;
    for (int n = 1; n <= service().OutputCount(type); ++n) {
      const auto* o = dynamic_cast<const ConsoleOutput*>(serviceOutput(service(), type, n).get());
      out << (o ? o->label : QStringLiteral("?"));
    }
    return out;
  }
  cKIVService& service() const { return *console_->ServiceInfo(); }
  // A value that only the test writes: a store of the service deletes and rewrites its key.
  static void markStore() {
    // The mark must be set after the console is opened and before the action under test, or an
    // earlier store would already have removed it.
    RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1), QStringLiteral("Mark"),
                               QStringLiteral("x"));
  }
  // A missing value reads as an empty string, so an empty result means the key was rewritten since
  // the mark was set.
  static bool storedSinceMark() {
    return RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1), QStringLiteral("Mark"))
        .isEmpty();
  }
  // Reads the whole machine hive as text, with line breaks reduced to \n so that expectations can
  // span lines. A file that cannot be opened gives an empty string.
  static QString hive() {
    QFile f(Registry::hivePath(RegRoot::LocalMachine));
    return f.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
               : QString();
  }
  // Joins all log files of the test so far. A check on one step alone must therefore count entries
  // or skip the length the log had before that step.
  QString debugLog() const {
    QString all;
    for (const QFileInfo& fi : QDir(root_.path() + QStringLiteral("/dbg")).entryInfoList(QDir::Files)) {
      QFile f(fi.filePath());
      if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
    }
    return all;
  }

  ScriptedDialogs dialogs_{&journal_};
};

TEST_F(OutputManagement, EveryKindKeyAddsStartsAndStoresAnOutputOfItsKind) {
  openWith({});
  struct Case {
    const char* key;
    int type;
  };
  // Nine keys for eight kinds: both streaming keys make an Encoder. The count before an add is
  // thus not zero each time; for "2 ICECAST2" it is 1 and the new output gets number 2.
  const Case cases[] = {{"15", FileFTP},
                        {"2 SHOUTCAST", Encoder},
                        {"2 ICECAST2", Encoder},
                        {"16", Twitter},
                        {"17", Facebook},
                        {"1", DAB},
                        {"14", HTTP},
                        {"5", Serial},
                        {"9", KIVRelay}};
  int total = 0;
  for (const Case& c : cases) {
    const int before = service().OutputCount(c.type);
    const int refreshes = view_.outputListRefreshes;
    dialogs_.shown.clear();
    journal_.clear();
    add(QString::fromLatin1(c.key));
    ++total;
    // For key "15" the dialog must have been given "15:new FileFTP", the output just made and not
    // yet in the service's lists.
    EXPECT_EQ(dialogs_.shown, QStringList{QStringLiteral("%1:new %2").arg(c.type).arg(outputKindKey(c.type))}) << c.key;
    ASSERT_EQ(service().OutputCount(c.type), before + 1) << c.key;
    const auto added = std::dynamic_pointer_cast<ConsoleOutput>(serviceOutput(service(), c.type, before + 1));
    ASSERT_TRUE(added) << c.key;
    EXPECT_EQ(added->callback.get(), console_.get()) << "started with the window as callback, " << c.key;
    // The journal was cleared just before the add, so a second start, or a call to an output added
    // earlier, would show up here.
    EXPECT_EQ(journal_, QStringList{QStringLiteral("new %1.Start").arg(outputKindKey(c.type))}) << c.key;
    EXPECT_EQ(RegistryTools::ReadLong(RegistryTools::HKEY_LOCAL_MACHINE,
                                      ServiceRegistryKey(1) + QLatin1Char('\\') + outputKindKey(c.type),
                                      QStringLiteral("NumberOutputs"), 0),
              before + 1)
        << c.key;
    EXPECT_EQ(view_.outputListRefreshes, refreshes + 1) << c.key;
  }
  EXPECT_EQ(service().TotalNumberOutputs(), total);
  const QString log = debugLog();
  EXPECT_TRUE(log.contains(QStringLiteral("Selected 2 ICECAST2")));
  // Each add has to reach the end of the command; one that left early would write an exit line and
  // make this count fall short of the total.
  EXPECT_EQ(log.count(QStringLiteral("Finish frmService:cmdAddOutput_Click")), total);
}

TEST_F(OutputManagement, TheStreamingServerEntriesSetTheServerKindBeforeTheDialogOpens) {
  openWith({});
  const QString own = QStringLiteral("own template");
  // The class starts with type 0 and a text of its own, values that neither entry sets. Seeing 2
  // or 3 and the default text in the dialog therefore proves that the console replaced both
  // beforehand.
  outputfactory::ScopedOutputClass encoders(Encoder, [own] {
    auto e = std::make_shared<cEncoderOutput>();
    e->EncoderType = 0;
    e->setSimpleTextFormat(own);
    return e;
  });
  struct Case {
    const char* key;
    qint32 encoderType;
    QString simpleText;
  };
  const Case cases[] = {{"2 SHOUTCAST", 2, cEncoderOutput::DefaultSimpleTextFormat()},
                        {"2 ICECAST2", 3, cEncoderOutput::DefaultSimpleTextFormat()}};
  for (const Case& c : cases) {
    qint32 typeSeen = -1;
    QString textSeen;
    dialogs_.onShow = [&](int, const iKIVOutputPtr& output) {
      auto* e = dynamic_cast<cEncoderOutput*>(output.get());
      typeSeen = e ? e->EncoderType : -1;
      textSeen = output->SimpleTextFormat();
    };
    // Cancel keeps the real encoder out of the service, so it is never started and the next case
    // begins with an empty list.
    dialogs_.answers = {ScriptedDialogs::Answer::Cancel};
    add(QString::fromLatin1(c.key));
    EXPECT_EQ(typeSeen, c.encoderType) << c.key;
    EXPECT_EQ(textSeen, c.simpleText) << c.key;
  }
}

TEST_F(OutputManagement, GivingUpOnTheKindChangesAndWritesNothing) {
  openWith({{HTTP, 1}});
  // Compares the whole hive rather than a mark, so a change under any key would be noticed.
  const QString before = hive();
  const int refreshes = view_.outputListRefreshes;
  add(QString());
  EXPECT_EQ(hive(), before);
  EXPECT_EQ(view_.outputListRefreshes, refreshes);
  EXPECT_TRUE(dialogs_.shown.isEmpty());
  EXPECT_TRUE(debugLog().contains(QStringLiteral("Exit frmService:cmdAddOutput_Click - No type selected")));
}

// Unlike giving up on the kind, cancelling the properties dialog comes after a kind was chosen,
// and from there on the command stores and refreshes even though the list is unchanged.
TEST_F(OutputManagement, ACancelledDialogAddsNothingYetStoresAndRefreshes) {
  openWith({});
  markStore();
  const int refreshes = view_.outputListRefreshes;
  dialogs_.answers = {ScriptedDialogs::Answer::Cancel};
  add(QStringLiteral("14"));
  EXPECT_EQ(service().OutputCount(HTTP), 0);
  EXPECT_TRUE(storedSinceMark());
  EXPECT_EQ(view_.outputListRefreshes, refreshes + 1);
  EXPECT_TRUE(journal_.isEmpty()) << "nothing started";
}

TEST_F(OutputManagement, FileAndDabDialogsHandBackTheOutputToAdd) {
  openWith({});
  using A = ScriptedDialogs::Answer;
  // The answers go to the three adds in turn. The file dialog's new object is added in place of
  // the one shown. The DAB dialog returns an HTTP object, which is turned down. The relay dialog
  // also returns a new object, but there it only counts as a yes, so the label stays "new
  // KIVRelay".
  dialogs_.answers = {A::NewObject, A::OtherKind, A::NewObject};
  add(QStringLiteral("15"));
  add(QStringLiteral("1"));  // an object of another kind: nothing added
  add(QStringLiteral("9"));  // the relay's dialog only confirms: the new output is added
  EXPECT_EQ(labels(FileFTP), QStringList{"handed back"});
  EXPECT_EQ(service().OutputCount(DAB), 0);
  EXPECT_EQ(labels(KIVRelay), QStringList{"new KIVRelay"});
}

TEST_F(OutputManagement, CustomDefinitionsLoadAskAndOpenTheirBasesDialog) {
  openWith({});
  CustomScript script;
  // The class keeps a pointer to the script and not a copy, so what a case changes in it applies
  // to outputs made afterwards.
  ScopedFakeCustomClass customClass(&journal_, &script);
  const QString outputs = QDir(ProgramIdentity::current().programFolder()).filePath(QStringLiteral("Outputs"));
  QDir().mkpath(outputs);
  // File names from the folder are used as plain names only, even one that looks like a path.
  for (const char* name : {"Sign.ini", "Ask.ini", "Broken.ini", "..\\Up.INI"}) {
    // Where a backslash is an ordinary character in file names, the last name creates a file
    // inside this folder. The loader must then be asked for "Up.INI" alone.
    QFile f(QDir(outputs).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  script.loadable = {QStringLiteral("Sign.ini"), QStringLiteral("Ask.ini"), QStringLiteral("Up.INI"),
                     QStringLiteral("Broken.ini")};
  // Broken.ini loads without presets, so the dialog lists it, and fails once it is chosen and
  // loaded with them. That reaches the branch for a definition that goes bad between listing and
  // adding.
  script.goneWhenAdded = {QStringLiteral("Broken.ini")};
  using A = ScriptedDialogs::Answer;
  struct Case {
    const char* key;
    bool complete;
    std::deque<A> answers;
    QStringList dialogs;
    bool added;
    const char* trace;
  };
  // When the questions leave nothing open, no dialog appears and the output is added. Otherwise
  // the base output's dialog decides: Cancel drops the custom output, OK adds it. The HTTP base
  // gives the entry "14:".
  const Case cases[] = {
      {"Sign.ini", true, {}, {}, true, "Finish frmService:cmdAddOutput_Click"},
      {"Ask.ini", false, {A::Cancel}, {"14:"}, false, "Exit frmService:cmdAddOutput_Click - No Custom Output"},
      {"Ask.ini", false, {A::Ok}, {"14:"}, true, "Finish frmService:cmdAddOutput_Click"},
      {"Broken.ini", true, {}, {}, false, "Exit frmService:cmdAddOutput_Click - Couldn't load Custom INI Broken.ini"},
      {"..\\Up.INI", true, {}, {}, true, "Finish frmService:cmdAddOutput_Click"},
  };
  for (const Case& c : cases) {
    script.complete = c.complete;
    script.loads.clear();
    script.baseType = HTTP;
    dialogs_.answers = c.answers;
    dialogs_.shown.clear();
    markStore();
    const int before = service().OutputCount(Custom);
    const qsizetype logBefore = debugLog().size();
    add(QString::fromLatin1(c.key));
    // The dialog tried every definition for its list; the add loaded the chosen one with its presets.
    EXPECT_EQ(script.loads.filter(QStringLiteral(":defaults")),
              QStringList{QString::fromLatin1(c.key).section(QLatin1Char('\\'), -1) + ":defaults"})
        << c.key;
    EXPECT_EQ(dialogs_.shown, c.dialogs) << c.key;
    EXPECT_EQ(service().OutputCount(Custom), before + (c.added ? 1 : 0)) << c.key;
    // A custom output that is not added leaves the registry alone, whereas a cancelled dialog of a
    // built-in kind still stores.
    EXPECT_EQ(storedSinceMark(), c.added) << c.key;
    EXPECT_TRUE(debugLog().mid(logBefore).contains(QString::fromLatin1(c.trace))) << c.key;
  }
  // Sign.ini, Ask.ini answered with OK, and Up.INI were added; the cancelled Ask.ini and
  // Broken.ini were not.
  EXPECT_EQ(service().OutputCount(Custom), 3);
  const auto last = std::dynamic_pointer_cast<ConsoleOutput>(service().CustomOutput(3));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->callback.get(), console_.get());
}

// The program's own custom output class: listed by its definition's name, its question answered,
// added without a dialog and stored under the custom kind.
TEST_F(OutputManagement, ARealDefinitionIsListedAskedForAndAdded) {
  openWith({});
  outputfactory::ScopedOutputClass customs(Custom, [] { return std::make_shared<cCustomOutput>(); });
  const QString outputs = QDir(ProgramIdentity::current().programFolder()).filePath(QStringLiteral("outputs"));
  QDir().mkpath(outputs);
  // The folder and the extension are spelt in another case than in the test above, and the
  // definition has to be found all the same.
  QFile f(QDir(outputs).filePath(QStringLiteral("Sign.INI")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Type=14 makes HTTP the base, and <ASK> marks the one value the user is asked for. The file is
  // closed right after, so that its content is on disk before the dialog reads it.
  f.write("[General]\nType=14\nName=Road Sign\n[HTTPOutput]\nServerName=<ASK>\nURL=/sign?text=\n");
  f.close();
  ScopedScriptedUserInterface ui;
  InputAnswer answer;
  answer.cancelled = false;
  answer.text = QStringLiteral("sign.example.com");
  ui->inputAnswers = {answer};
  QString caption;
  ScopedModalScript modal([&](QDialog& d) {
    auto* dialog = qobject_cast<frmAddOutputType*>(&d);
    if (!dialog) return;
    // The custom definition stands after the built-in kinds, so the last row is the one to choose.
    // The caption is copied now because the dialog is gone once the click returns.
    dialog->lvwOutputType->setCurrentRow(dialog->lvwOutputType->count() - 1);
    caption = dialog->lvwOutputType->currentItem()->text();
    dialog->cmdOK_Click();
  });
  console_->cmdAddOutput_Click();
  EXPECT_EQ(caption, QStringLiteral("Road Sign"));
  EXPECT_TRUE(dialogs_.shown.isEmpty()) << "the answered question made the output complete";
  ASSERT_EQ(service().OutputCount(Custom), 1);
  // The list shows the definition's Name, "Road Sign", while the output describes itself by the
  // file name without its extension.
  EXPECT_EQ(service().CustomOutput(1)->GetShortTypeDescription(), QStringLiteral("Sign"));
  EXPECT_TRUE(service().CustomOutput(1)->GetInformationString().contains(QStringLiteral("sign.example.com")))
      << service().CustomOutput(1)->GetInformationString().toStdString();
  EXPECT_EQ(
      RegistryTools::ReadLong(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1) + QStringLiteral("\\Custom"),
                              QStringLiteral("NumberOutputs"), 0),
      1);
}

TEST_F(OutputManagement, DeletingTheFirstOfThreeRenumbersTheOthersInTheRegistry) {
  openWith({{HTTP, 3}, {DAB, 1}});
  ScopedScriptedUserInterface ui;
  // The first question is answered No and the second Yes, so the same row serves for both halves
  // of the test.
  ui->messageAnswers = {mb::No, mb::Yes};
  selectRow(HTTP, 1, QStringLiteral("HTTP"));
  const QString before = hive();
  const int refreshes = view_.outputListRefreshes;
  console_->DeleteOutput();
  EXPECT_EQ(hive(), before) << "No changes nothing";
  EXPECT_EQ(view_.outputListRefreshes, refreshes);

  console_->DeleteOutput();
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(ui->messages[1].text, QStringLiteral("Do you want to delete this HTTP output?"));
  EXPECT_EQ(ui->messages[1].style, mb::YesNo | mb::Question | mb::DefaultButton2);
  EXPECT_EQ(ui->messages[1].caption, ProgramIdentity::current().title);
  EXPECT_EQ(labels(HTTP), (QStringList{"HTTP2", "HTTP3"}));
  // Just the deleted output is stopped; the two that move up keep running and are not restarted
  // under their new numbers.
  EXPECT_EQ(journal_, QStringList{"HTTP1.Stop"});
  EXPECT_EQ(view_.outputListRefreshes, refreshes + 1);
  const QString stored = hive();
  // The stored keys follow the new numbers: Output1 now holds the label HTTP2, Output2 holds
  // HTTP3, and Output3 must be gone, or a later load could find a leftover.
  const QString kind = ServiceRegistryKey(1) + QStringLiteral("\\HTTP\\Output");
  EXPECT_TRUE(stored.contains(QLatin1Char('[') + QStringLiteral("HKEY_LOCAL_MACHINE\\") + kind +
                              QStringLiteral("1]\n\"Label\"=\"HTTP2\"")))
      << stored.toStdString();
  EXPECT_TRUE(stored.contains(kind + QStringLiteral("2]\n\"Label\"=\"HTTP3\"")));
  EXPECT_FALSE(stored.contains(kind + QStringLiteral("3]")));
  EXPECT_EQ(labels(DAB), QStringList{"DAB1"});
}

TEST_F(OutputManagement, TheStatusBoxOnlyForTheKindsWithLongStatusTexts) {
  std::vector<SeededOutputs> all;
  for (int type : kOutputTypesInUpdateOrder) all.push_back({type, 1});
  openWith(all);
  ScopedScriptedUserInterface ui;
  for (int type : kOutputTypesInUpdateOrder) {
    ui->messages.clear();
    selectRow(type, 1);
    console_->ShowOutputStatus();
    // The kinds not named here must show no box at all, so their message list is expected to stay
    // empty.
    const bool shows = type == FileFTP || type == HTTP || type == Encoder || type == Custom;
    ASSERT_EQ(ui->messages.size(), shows ? 1u : 0u) << type;
    if (!shows) continue;
    EXPECT_EQ(ui->messages[0].text, outputKindKey(type) + QStringLiteral("1 Output Status: Off")) << type;
    EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Information);
  }
}

TEST_F(OutputManagement, EditingFollowsEachKindsRule) {
  using A = ScriptedDialogs::Answer;
  struct Case {
    const char* what;
    int type;
    A answer;
    // Holds the calls to the output as it was before the edit, found by its old label. The start
    // of a handed-back object carries another label and is checked apart, at the end of the loop.
    QStringList calls;  // of the edited output
    bool stored;
    bool refreshed;
    const char* labelAfter;
  };
  // Cancel differs by kind: DAB neither stores nor refreshes, the relay and HTTP store without a
  // refresh, and IP/serial does both. With OK, DAB and File/FTP swap in the returned object after
  // stopping the old one, while the relay and Twitter stop and start the same object. A returned
  // object of the wrong kind changes nothing.
  const Case cases[] = {
      {"DAB, OK", DAB, A::NewObject, {"DAB1.Stop", "DAB1.Stop"}, true, true, "handed back"},
      {"DAB, Cancel", DAB, A::Cancel, {}, false, false, "DAB1"},
      {"File/FTP, OK", FileFTP, A::NewObject, {"FileFTP1.Stop", "FileFTP1.Stop"}, true, true, "handed back"},
      {"streaming, OK with another kind", Encoder, A::OtherKind, {}, false, false, "Encoder1"},
      {"relay, OK", KIVRelay, A::Ok, {"KIVRelay1.Stop", "KIVRelay1.Start"}, true, true, "KIVRelay1"},
      {"relay, Cancel", KIVRelay, A::Cancel, {}, true, false, "KIVRelay1"},
      {"HTTP, Cancel", HTTP, A::Cancel, {}, true, false, "HTTP1"},
      {"IP/serial, Cancel", Serial, A::Cancel, {}, true, true, "Serial1"},
      {"Twitter, OK", Twitter, A::Ok, {"Twitter1.Stop", "Twitter1.Start"}, true, true, "Twitter1"},
  };
  for (const Case& c : cases) {
    openWith({{c.type, 1}});
    dialogs_.answers = {c.answer};
    dialogs_.shown.clear();
    markStore();
    const int refreshes = view_.outputListRefreshes;
    selectRow(c.type, 1);
    console_->EditOutput();
    EXPECT_EQ(dialogs_.shown, QStringList{QStringLiteral("%1:%2%3").arg(c.type).arg(outputKindKey(c.type)).arg(1)})
        << c.what;
    EXPECT_EQ(callsOf(outputKindKey(c.type) + QLatin1Char('1')), c.calls) << c.what;
    EXPECT_EQ(storedSinceMark(), c.stored) << c.what;
    // Asks only whether the list was refreshed, not how often, since the number of refreshes is
    // not part of the rule.
    EXPECT_EQ(view_.outputListRefreshes > refreshes, c.refreshed) << c.what;
    EXPECT_EQ(labels(c.type), QStringList{QString::fromLatin1(c.labelAfter)}) << c.what;
    if (QString::fromLatin1(c.labelAfter) == QLatin1String("handed back")) {
      // The replacement must be started last, after the old output's stops, so that the two do not
      // run at the same time.
      EXPECT_EQ(journal_.last(), QStringLiteral("handed back.Start")) << c.what;
    }
  }
}

TEST_F(OutputManagement, ACustomOutputRestartsAfterItsBasesDialogWhateverTheAnswer) {
  openWith({});
  CustomScript script;
  script.loadable = {QStringLiteral("Sign.ini")};
  script.baseType = Serial;
  auto custom = std::make_shared<FakeCustomOutput>(&journal_, &script);
  custom->label = QStringLiteral("Custom1");
  // Loading creates the base output, so it has to come before the edit; without a base there would
  // be no dialog to open.
  ASSERT_TRUE(custom->LoadFromIni(QStringLiteral("Sign.ini"), true));
  service().AddCustomOutput(custom);
  // Even with Cancel the custom output is stopped, started again and stored, unlike the kinds in
  // the table above.
  dialogs_.answers = {ScriptedDialogs::Answer::Cancel};
  markStore();
  selectRow(Custom, 1);
  console_->EditOutput();
  EXPECT_EQ(dialogs_.shown, QStringList{"5:"}) << "the base output's own dialog";
  EXPECT_EQ(callsOf(QStringLiteral("Custom1")), (QStringList{"Custom1.Stop", "Custom1.Start"}));
  EXPECT_TRUE(storedSinceMark());
}

TEST_F(OutputManagement, ARowWhoseOutputWentIsIgnored) {
  openWith({{HTTP, 2}});
  // Looked up before the removal, so that a status report can still come from an output that is no
  // longer in the service's list.
  auto second = classes_.find(QStringLiteral("HTTP2"));
  service().RemoveHTTPOutput(2);
  // The removal may leave calls and refreshes of its own; they are cleared so that the checks
  // below see only what the stale row causes.
  journal_.clear();
  view_.statusRefreshes.clear();
  markStore();
  selectRow(HTTP, 2);
  console_->EditOutput();
  console_->ShowOutputStatus();
  console_->UpdateStatusDisplay(second.get());
  console_->UpdateStatusDisplay(nullptr);
  EXPECT_TRUE(dialogs_.shown.isEmpty());
  EXPECT_TRUE(journal_.isEmpty());
  EXPECT_FALSE(storedSinceMark());
  EXPECT_TRUE(view_.statusRefreshes.isEmpty());
  // The heading row (no output) edits nothing and stores.
  view_.currentRow = {};
  // An empty row differs from a row whose output has gone: the first still stores the service, the
  // second stops before that.
  console_->EditOutput();
  EXPECT_TRUE(storedSinceMark());
}

// A File/FTP output tells the window while it waits for its server: its row is refreshed, although
// the service's look-up does not search that kind.
TEST_F(OutputManagement, AFileOutputsStatusReportRefreshesItsRow) {
  openWith({{HTTP, 1}, {FileFTP, 2}});
  view_.statusRefreshes.clear();
  // The second of two File/FTP outputs is used, so the row's number has to be worked out from the
  // object; the refresh must name kind 15, number 2.
  console_->UpdateStatusDisplay(classes_.find(QStringLiteral("FileFTP2")).get());
  EXPECT_EQ(view_.statusRefreshes, QStringList{"15,2"});
}

TEST_F(OutputManagement, ChangesAskedForDuringAnUpdateWaitForItsEnd) {
  openWith({{HTTP, 2}, {FileFTP, 1}});
  ScopedScriptedUserInterface ui;
  ui->messageAnswers = {mb::Yes};
  int httpDuringUpdate = -1;
  // The callback runs inside HTTP1's own update call, so the console is in the middle of its walk
  // through the outputs when the delete and the edit arrive. Removing HTTP2 there would change the
  // list being walked.
  classes_.find(QStringLiteral("HTTP1"))->onCall = [&](const QString& call) {
    if (call != QLatin1String("Update(2)")) return;
    // The user deletes HTTP output 2 and edits the File/FTP output while this one waits.
    selectRow(HTTP, 2, QStringLiteral("HTTP"));
    console_->DeleteOutput();
    dialogs_.answers = {ScriptedDialogs::Answer::NewObject};
    selectRow(FileFTP, 1);
    console_->EditOutput();
    httpDuringUpdate = service().OutputCount(HTTP);
  };
  markStore();
  console_->cmdForceUpdate_Click();
  EXPECT_EQ(httpDuringUpdate, 2) << "nothing left the lists under the running update";
  // HTTP2 is still updated although its deletion was already asked for, because the waiting change
  // has not touched the list.
  EXPECT_TRUE(journal_.contains(QStringLiteral("HTTP2.Update(2)")));
  EXPECT_TRUE(journal_.contains(QStringLiteral("FileFTP1.Update(2)")));
  EXPECT_FALSE(storedSinceMark());
  // The changes are carried out after the click has returned, so the test has to keep events
  // running until the edit shows.
  EXPECT_TRUE(eventually("the edit handed back once the update is over",
                         [&] { return labels(FileFTP) == QStringList{"handed back"}; }));
  EXPECT_EQ(labels(HTTP), QStringList{"HTTP1"});
  EXPECT_EQ(labels(FileFTP), QStringList{"handed back"});
  EXPECT_TRUE(storedSinceMark());
  // The delete must come after the last step of the update, the Finish call, and not merely after
  // the Update calls.
  EXPECT_GT(journal_.indexOf(QStringLiteral("HTTP2.Stop")), journal_.indexOf(QStringLiteral("FileFTP1.Finish(2)")));
}

// Two deletes asked for during one update both wait for its end, and each removes the output its
// row showed: once the first has gone the second's output has a new number.
TEST_F(OutputManagement, TwoDeletesDuringAnUpdateRemoveTheOutputsTheirRowsShowed) {
  openWith({{HTTP, 3}});
  ScopedScriptedUserInterface ui;
  ui->messageAnswers = {mb::Yes, mb::Yes};
  classes_.find(QStringLiteral("HTTP1"))->onCall = [&](const QString& call) {
    if (call != QLatin1String("Update(2)")) return;
    // Rows 1 and 2 stand for HTTP1 and HTTP2. Once HTTP1 has gone, HTTP2 is number 1, so deleting
    // by the remembered number 2 would hit HTTP3. That HTTP3 is the one left shows that the output
    // itself is remembered.
    for (int number : {1, 2}) {
      selectRow(HTTP, number, QStringLiteral("HTTP"));
      console_->DeleteOutput();
    }
  };
  console_->cmdForceUpdate_Click();
  EXPECT_EQ(labels(HTTP), (QStringList{"HTTP1", "HTTP2", "HTTP3"})) << "nothing left under the running update";
  // The waiting changes run from the event loop once the update has ended.
  waitUntil([&] { return service().OutputCount(HTTP) < 3; }, 5000);
  EXPECT_EQ(labels(HTTP), QStringList{"HTTP3"});
}

// Answers its first question only after running `during` (the grid refilled under the question).
class ChangeDuringQuestion : public ScriptedUserInterface {
 public:
  std::function<void()> during;
  int messageBox(const QString& text, int style, const QString& caption, QWidget* owner) override {
    // The exchange empties the function before running it, so a second question, or one raised
    // from within it, goes straight to the scripted answers.
    if (during) std::exchange(during, {})();
    return ScriptedUserInterface::messageBox(text, style, caption, owner);
  }
};

// The grid may be refilled while the question is open: the row as it is after the answer counts.
TEST_F(OutputManagement, TheDeleteTakesTheRowAsItIsAfterTheQuestion) {
  openWith({{HTTP, 2}});
  // The plain pointer is for setting up the script; ownership passes on when the object is
  // installed below.
  auto* ui = new ChangeDuringQuestion;
  ui->messageAnswers = {mb::Yes};
  // The question is put for row 1, but by the time Yes comes back the current row is HTTP2. HTTP1
  // must therefore be the one that stays.
  ui->during = [&] { selectRow(HTTP, 2, QStringLiteral("HTTP")); };
  std::unique_ptr<UserInterface> previous = UserInterface::install(std::unique_ptr<UserInterface>(ui));
  selectRow(HTTP, 1, QStringLiteral("HTTP"));
  console_->DeleteOutput();
  // Puts the earlier interface back. The scripted one is returned by this call and destroyed at
  // once, so it must not be used after this line.
  UserInterface::install(std::move(previous));
  EXPECT_EQ(labels(HTTP), QStringList{"HTTP1"});
}

TEST_F(OutputManagement, TheNearEndSendCountsAsWorkInProgress) {
  openWith({{Serial, 1}});
  bool runningInside = false;
  int finishedInside = -1;
  // Takes its readings during Prepare(1), in the middle of the send, since afterwards the console
  // no longer reports a running update.
  classes_.find(QStringLiteral("Serial1"))->onCall = [&](const QString& call) {
    if (call != QLatin1String("Prepare(1)")) return;
    runningInside = console_->updateRunning();
    finishedInside = host_.finished;
  };
  // Called on the service and not through a console command, so the console has to learn of the
  // work from the service itself.
  service().CurrentItemNearEnd();
  EXPECT_TRUE(runningInside);
  EXPECT_FALSE(console_->updateRunning());
  // Compared with the count taken during the send, so the notice to the host must come after the
  // outputs were prepared, not before.
  EXPECT_GT(host_.finished, finishedInside) << "a pending close is looked at again once it has ended";
}

}  // namespace
}  // namespace kestrune::test
