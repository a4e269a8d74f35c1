/*
 * Supplies fake outputs, registry seeding and a fixture so that console tests can run a service
 * and check which output calls it made. ConsoleOutputClasses registers a factory per output kind;
 * an output made by it starts with a placeholder label, and ReadSettings gives it the one from its
 * registry key. Its calls then go through record into one shared journal, which calls and callsOf
 * filter by call or by label. A test seeds the registry first, then calls open, which builds the
 * console and loads it.
 */
#include "ConsoleTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "common/RegistryTools.h"
#include "platform/Clock.h"
#include "playout/PlayoutItem.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"

namespace kestrune::test {

bool ConsoleOutput::StartOutput(iKIVOutputCallback* Callback) {
  callback.reset(Callback);
  record(QStringLiteral("Start"));
  return true;
}

bool ConsoleOutput::StopOutput() {
  callback.reset();
  record(QStringLiteral("Stop"));
  return true;
}

bool ConsoleOutput::PrepareOutput(cKIVService*, qint32 mode) {
  record(QStringLiteral("Prepare(%1)").arg(mode));
  return true;
}

bool ConsoleOutput::UpdateOutput(cKIVService* service, qint32 mode) {
  // A null service is noted as an empty title, but a service passed in must have a current item.
  // The title is stored before record runs, so the onCall hook already finds it in updatedTitles.
  updatedTitles << (service ? service->CurrentItem()->itemTitle : QString());
  record(QStringLiteral("Update(%1)").arg(mode));
  return true;
}

bool ConsoleOutput::FinishOutput(cKIVService*, qint32 mode) {
  record(QStringLiteral("Finish(%1)").arg(mode));
  return true;
}

bool ConsoleOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  // With no stored label the default is the kind key plus the number, so kind key HTTP and output
  // 1 give "HTTP1".
  label = RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE,
                                    OutputRegistryKey(ServiceNumber, type_, OutputNumber), QStringLiteral("Label"),
                                    outputKindKey(type_) + QString::number(OutputNumber));
  return true;
}

void ConsoleOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, OutputRegistryKey(ServiceNumber, type_, OutputNumber),
                             QStringLiteral("Label"), label);
}

void ConsoleOutput::record(const QString& call) {
  // The hook may run the message loop or reach the console; it must not outlive the journal.
  if (auto hook = onCall) hook(call);
  // Appended after the hook returns, so calls the hook sets off stand earlier in the journal than
  // this one.
  if (journal_) journal_->append(label + QLatin1Char('.') + call);
}

ConsoleOutputClasses::ConsoleOutputClasses(QStringList* journal) {
  for (int type : kOutputTypesInUpdateOrder) {
    // The factory keeps this and the journal pointer, so both must stay in place while the class
    // is registered.
    classes_.push_back(std::make_unique<outputfactory::ScopedOutputClass>(type, [this, journal, type] {
      auto output = std::make_shared<ConsoleOutput>(journal, type);
      output->label = newLabel(type);
      made.push_back(output);
      return output;
    }));
  }
}

QString ConsoleOutputClasses::newLabel(int type) { return QStringLiteral("new ") + outputKindKey(type); }

std::shared_ptr<ConsoleOutput> ConsoleOutputClasses::find(const QString& label) const {
  // Searches from the newest, so when a reload has made a second "HTTP1" the later one is
  // returned. Labels are compared as they are now, not as they were at creation.
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    if ((*it)->label == label) return *it;
  }
  return nullptr;
}

void seedService(int number, const QString& name, const QHash<QString, qint32>& values,
                 const std::vector<SeededOutputs>& outputs, const QHash<QString, QString>& texts) {
  using namespace RegistryTools;
  const QString key = ServiceRegistryKey(number);
  // The count only grows: seeding service 3 and then service 1 leaves it at 3.
  WriteLong(HKEY_LOCAL_MACHINE, ServicesKey(), QStringLiteral("NumberServices"),
            std::max(number, ReadLong(HKEY_LOCAL_MACHINE, ServicesKey(), QStringLiteral("NumberServices"), 0)));
  // Written before the values, so an entry of the same name there replaces the 10.
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("UpdateDisplayInterval"), 10);
  // Only a null name is left out; an empty, non-null one is still written.
  if (!name.isNull()) WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ServiceName"), name);
  for (auto it = values.begin(); it != values.end(); ++it) WriteLong(HKEY_LOCAL_MACHINE, key, it.key(), it.value());
  for (auto it = texts.begin(); it != texts.end(); ++it) WriteString(HKEY_LOCAL_MACHINE, key, it.key(), it.value());
  for (const SeededOutputs& o : outputs) {
    const QString kind = key + QLatin1Char('\\') + outputKindKey(o.type);
    WriteLong(HKEY_LOCAL_MACHINE, kind, QStringLiteral("NumberOutputs"), o.count);
    WriteLong(HKEY_LOCAL_MACHINE, kind, QStringLiteral("UpdateInterval"), o.updateInterval);
  }
}

ConsoleOptions testOptions(RecordedPorts* ports) {
  ConsoleOptions o;
  o.firstUpdateMs = 30;
  o.updateMs = 10;
  o.displayMs = 10;
  o.filePollMs = 10;
  // The pointer is kept, so the ports must outlive the options.
  o.listenPort = [ports](qint32 requested) {
    if (ports) ports->requested << requested;
    return 0;
  };
  return o;
}

ConsoleTest::ConsoleTest() {
  setProfileName(QStringLiteral("Test"));
  setServicesKey(CurrentServicesKey(QStringLiteral("Test")));
  setImportingPreviousVersion(false);
  Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
}

ConsoleTest::~ConsoleTest() {
  // The console goes while the clock is still fixed; left to member destruction, it would outlast
  // the release.
  console_.reset();
  Clock::release();
}

ServiceConsole& ConsoleTest::open(int number) {
  // On a second open the new console is built before the old one is destroyed.
  console_ = std::make_unique<ServiceConsole>(&view_, testOptions(&ports_));
  console_->ServiceNumber = static_cast<qint16>(number);
  console_->Form_Load();
  return *console_;
}

void ConsoleTest::advance(qint64 ms) { Clock::advance(ms); }

QStringList ConsoleTest::calls(const QString& call) const {
  QStringList out;
  for (const QString& line : journal_) {
    // The dot makes the whole call match, arguments included: "Update" does not find
    // "HTTP1.Update(1)".
    if (line.endsWith(QLatin1Char('.') + call)) out << line;
  }
  return out;
}

QStringList ConsoleTest::callsOf(const QString& label) const {
  QStringList out;
  for (const QString& line : journal_) {
    // The dot keeps "HTTP1" from matching "HTTP10.Start".
    if (line.startsWith(label + QLatin1Char('.'))) out << line;
  }
  return out;
}

PlayoutItemPtr song(const QString& title) {
  auto item = PlayoutItem::create();
  item->itemType = itemtype::kSong;
  item->itemTitle = title;
  item->artistName[0] = QStringLiteral("Artist");
  return item;
}

void doubleClick(QWidget* widget, const QPoint& at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  // The double-click event takes the place of the second press, hence the lone release after it.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &dbl);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

}  // namespace kestrune::test
