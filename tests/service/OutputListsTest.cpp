/*
 * Exercises the service's output lists, one per kind, through the members named after a kind and
 * through the functions that take a type number. Numbers within a list start at 1, so 0 can mean
 * "not found" or "not added". The tests add, replace and remove fakes, then read back labels,
 * pointers and stop counts. They keep their own shared pointers to many of the fakes, so those
 * counts stay readable after the service has dropped an output.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FakeOutput.h"
#include "service/ServiceOutputs.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct Lists : ::testing::Test {
  // Declared first and so destroyed last: the fakes write a ".destroyed" entry from their
  // destructors, which run while the service and the pointers below are torn down.
  Journal journal;
  cKIVService service;
  std::shared_ptr<FakeOutput> A = makeOutput(&journal, outputtype::HTTP, "A");
  std::shared_ptr<FakeOutput> B = makeOutput(&journal, outputtype::HTTP, "B");
  std::shared_ptr<FakeOutput> C = makeOutput(&journal, outputtype::HTTP, "C");
  std::shared_ptr<FakeOutput> X = makeOutput(&journal, outputtype::HTTP, "X");

  void addABC() {
    service.AddHTTPOutput(A);
    service.AddHTTPOutput(B);
    service.AddHTTPOutput(C);
  }
  QStringList order() {
    QStringList labels;
    for (int n = 1; n <= service.OutputCount(outputtype::HTTP); ++n)
      labels << service.HTTPOutput(n)->GetShortTypeDescription();
    return labels;
  }
};

}  // namespace

TEST_F(Lists, AddReturnsTheNewNumberOfEveryKind) {
  for (int type : kOutputTypesInUpdateOrder) {
    EXPECT_EQ(addToService(service, type, makeOutput(&journal, type, "o")), 1) << type;
    EXPECT_EQ(addToService(service, type, makeOutput(&journal, type, "o")), 2) << type;
    EXPECT_EQ(service.OutputCount(type), 2) << type;
  }
  // Nine kinds with two outputs each.
  EXPECT_EQ(service.TotalNumberOutputs(), 18);
  EXPECT_TRUE(journal.filter(QStringLiteral(".Start")).isEmpty()) << "adding starts nothing";
}

// The operations by type number reach each kind's own members, and no other kind's list.
TEST_F(Lists, OperationsByTypeNumberReachTheKindsOwnMembers) {
  using Getter = std::function<iKIVOutputPtr(const cKIVService&, int)>;
  // Pairs each type number with the member of the same kind. An output added by number must then
  // show up through that member, so a mix-up between two kinds is caught.
  const std::pair<int, Getter> kinds[] = {
      {outputtype::DAB, [](const cKIVService& s, int n) { return s.DABOutput(n); }},
      {outputtype::Encoder, [](const cKIVService& s, int n) { return s.EncoderOutput(n); }},
      {outputtype::Custom, [](const cKIVService& s, int n) { return s.CustomOutput(n); }},
      {outputtype::Serial, [](const cKIVService& s, int n) { return s.SerialOutput(n); }},
      {outputtype::KIVRelay, [](const cKIVService& s, int n) { return s.KIVRelayOutput(n); }},
      {outputtype::HTTP, [](const cKIVService& s, int n) { return s.HTTPOutput(n); }},
      {outputtype::FileFTP, [](const cKIVService& s, int n) { return s.FileFTPOutput(n); }},
      {outputtype::Twitter, [](const cKIVService& s, int n) { return s.TwitterOutput(n); }},
      {outputtype::Facebook, [](const cKIVService& s, int n) { return s.FacebookOutput(n); }},
  };
  for (const auto& [type, named] : kinds) {
    // A fresh journal and service for each kind keep the totals at 2 and the lists free of earlier
    // outputs. The journal again comes first to outlive the fakes.
    Journal j;
    cKIVService s;
    auto first = makeOutput(&j, type, "first");
    auto second = makeOutput(&j, type, "second");
    auto replacement = makeOutput(&j, type, "replacement");
    EXPECT_EQ(addServiceOutput(s, type, first), 1) << type;
    EXPECT_EQ(addServiceOutput(s, type, second), 2) << type;
    EXPECT_EQ(s.TotalNumberOutputs(), 2) << type;
    EXPECT_EQ(named(s, 2).get(), second.get()) << type;
    EXPECT_EQ(serviceOutput(s, type, 1).get(), first.get()) << type;
    EXPECT_EQ(serviceOutputNumber(s, type, second.get()), 2) << type;

    EXPECT_TRUE(replaceServiceOutput(s, type, 1, replacement)) << type;
    // At least one, because replacing can stop an output more than once, as the DAB test further
    // down shows.
    EXPECT_GE(first->stops, 1) << type;
    EXPECT_EQ(named(s, 1).get(), replacement.get()) << type;

    EXPECT_TRUE(removeServiceOutput(s, type, 1)) << type;
    // Exactly one stop, from the removal, also shows that putting the replacement in did not stop
    // it.
    EXPECT_EQ(replacement->stops, 1) << type;
    EXPECT_EQ(named(s, 1).get(), second.get()) << "renumbered, type " << type;
    EXPECT_EQ(serviceOutputNumber(s, type, replacement.get()), 0) << type;
  }
  // A number that names no kind: nothing found, nothing added.
  cKIVService s;
  // One number below the range, one unused number inside it and one above it.
  for (int type : {0, 4, 18}) {
    EXPECT_EQ(addServiceOutput(s, type, A), 0) << type;
    EXPECT_FALSE(removeServiceOutput(s, type, 1)) << type;
    EXPECT_FALSE(replaceServiceOutput(s, type, 1, A)) << type;
    EXPECT_EQ(serviceOutput(s, type, 1), nullptr) << type;
  }
  EXPECT_EQ(s.TotalNumberOutputs(), 0);
}

TEST_F(Lists, RemoveStopsOnceAndRenumbers) {
  addABC();
  service.RemoveHTTPOutput(1);
  EXPECT_EQ(A->stops, 1);
  EXPECT_EQ(order(), QStringList({"B", "C"}));
  // Only B and C are left, so 4 is past the end and 0 is before the start. Both calls must leave
  // the list alone and stop nothing.
  service.RemoveHTTPOutput(4);
  service.RemoveHTTPOutput(0);
  EXPECT_EQ(order(), QStringList({"B", "C"}));
  EXPECT_EQ(B->stops + C->stops, 0);
  EXPECT_EQ(service.HTTPOutput(0), nullptr);
  EXPECT_EQ(service.HTTPOutput(3), nullptr);
  EXPECT_EQ(service.HTTPOutput(2).get(), C.get()) << "the list holds the very object";
}

TEST_F(Lists, ReplaceKeepsTheNumbersOfTheOthers) {
  struct Case {
    int number;
    QStringList expected;
    const char* stopped;
  };
  // Numbers 2 and 3 swap one output in place and stop the old one. Number 5 is past the end of
  // three outputs, so X is appended as number 4, not 5, and nothing is stopped.
  const Case cases[] = {{2, {"A", "X", "C"}, "B"}, {3, {"A", "B", "X"}, "C"}, {5, {"A", "B", "C", "X"}, ""}};
  for (const Case& c : cases) {
    Journal j;
    cKIVService s;
    for (const char* l : {"A", "B", "C"}) s.AddHTTPOutput(makeOutput(&j, outputtype::HTTP, l));
    auto x = makeOutput(&j, outputtype::HTTP, "X");
    s.setHTTPOutput(c.number, x);
    QStringList labels;
    for (int n = 1; n <= s.OutputCount(outputtype::HTTP); ++n) labels << s.HTTPOutput(n)->GetShortTypeDescription();
    EXPECT_EQ(labels, c.expected) << c.number;
    const QStringList stops = j.filter(QStringLiteral(".Stop"));
    // Compares every stop in the journal, so a stop of the wrong output fails too. An empty name
    // expects no stops at all.
    EXPECT_EQ(stops, *c.stopped ? QStringList{QString::fromLatin1(c.stopped) + ".Stop"} : QStringList{}) << c.number;
    EXPECT_EQ(x->starts, 0);
  }
}

TEST_F(Lists, ReplacingARunningDabOutputStopsItTwice) {
  auto running = makeOutput(&journal, outputtype::DAB, "running");
  auto off = makeOutput(&journal, outputtype::DAB, "off");
  // StopOutput of the fake leaves status alone, so this output still reports OK after its first
  // stop. The one left at status 0 gets a single stop.
  running->status = outputstatus::OK;
  service.AddDABOutput(running);
  service.AddDABOutput(off);
  service.setDABOutput(1, makeOutput(&journal, outputtype::DAB, "new1"));
  service.setDABOutput(2, makeOutput(&journal, outputtype::DAB, "new2"));
  EXPECT_EQ(running->stops, 2);
  EXPECT_EQ(off->stops, 1);
  EXPECT_EQ(service.DABOutput(1)->GetShortTypeDescription(), "new1");
  EXPECT_EQ(service.DABOutput(2)->GetShortTypeDescription(), "new2");
}

TEST_F(Lists, CountsIntervalsAndUnusedTypeNumbers) {
  service.AddHTTPOutput(A);
  service.AddHTTPOutput(B);
  service.AddDABOutput(makeOutput(&journal, outputtype::DAB, "D"));
  EXPECT_EQ(service.TotalNumberOutputs(), 3);
  for (int t : {0, 4, 18, -3}) EXPECT_EQ(service.OutputCount(t), 0) << t;
  EXPECT_EQ(service.NumberOutputTypes(), 17);

  for (int t = 1; t <= 17; ++t) EXPECT_EQ(service.OutputUpdateInterval(t), 0);
  service.setOutputUpdateInterval(14, 30);
  // Type 4 has no outputs, yet its interval is stored, since the number lies within 1 to 17.
  service.setOutputUpdateInterval(4, 7);
  service.setOutputUpdateInterval(18, 9);  // outside 1 to 17: ignored
  EXPECT_EQ(service.OutputUpdateInterval(14), 30);
  EXPECT_EQ(service.OutputUpdateInterval(4), 7);
  EXPECT_EQ(service.OutputUpdateInterval(18), 0);
}

TEST_F(Lists, GetOutputIndexFindsReportingOutputs) {
  service.AddHTTPOutput(A);
  service.AddHTTPOutput(B);
  auto dab = makeOutput(&journal, outputtype::DAB, "dab");
  auto encoder = makeOutput(&journal, outputtype::Encoder, "enc");
  service.AddDABOutput(dab);
  service.AddEncoderOutput(encoder);
  // An HTTP output and an IP/serial output that are bases of custom outputs 2 and 3 (not in their
  // own lists), reported as those custom outputs.
  auto httpBase = makeOutput(&journal, outputtype::HTTP, "httpBase");
  auto serialBase = makeOutput(&journal, outputtype::Serial, "serialBase");
  auto custom1 = makeOutput(&journal, outputtype::Custom, "custom1");
  auto custom2 = makeOutput(&journal, outputtype::Custom, "custom2");
  auto custom3 = makeOutput(&journal, outputtype::Custom, "custom3");
  // Only the custom output refers to this base, so a search for it must go through BaseOutput and
  // answer type 3, number 2, not type 14.
  custom2->base = httpBase;
  custom3->base = serialBase;
  service.AddCustomOutput(custom1);
  service.AddCustomOutput(custom2);
  service.AddCustomOutput(custom3);

  struct Found {
    const iKIVOutput* output;
    qint32 type;
    int number;
  };
  for (const Found& f : {Found{B.get(), 14, 2}, Found{dab.get(), 1, 1}, Found{encoder.get(), 2, 1},
                         Found{httpBase.get(), 3, 2}, Found{serialBase.get(), 3, 3}}) {
    // A value no search returns, so an untouched result can be told from a written one.
    qint32 type = -7;
    int number = -7;
    EXPECT_TRUE(service.GetOutputIndex(f.output, type, number)) << f.type << "/" << f.number;
    EXPECT_EQ(type, f.type);
    EXPECT_EQ(number, f.number);
  }

  auto serial = makeOutput(&journal, outputtype::Serial, "serial");
  auto file = makeOutput(&journal, outputtype::FileFTP, "file");
  service.AddSerialOutput(serial);
  service.AddFileFTPOutput(file);
  auto removed = makeOutput(&journal, outputtype::HTTP, "removed");
  service.AddHTTPOutput(removed);
  service.RemoveHTTPOutput(3);
  // The serial and file outputs are in their lists and still are not found, nor is a custom output
  // itself, only its base. The removed output is kept alive by its local pointer. Null must not
  // match custom1, whose base is empty.
  for (const iKIVOutput* notFound :
       {static_cast<const iKIVOutput*>(serial.get()), static_cast<const iKIVOutput*>(file.get()),
        static_cast<const iKIVOutput*>(custom2.get()), static_cast<const iKIVOutput*>(removed.get()),
        static_cast<const iKIVOutput*>(nullptr)}) {
    qint32 type = -7;
    int number = -7;
    EXPECT_FALSE(service.GetOutputIndex(notFound, type, number));
    // A failed search leaves both results as they were.
    EXPECT_EQ(type, -7);
    EXPECT_EQ(number, -7);
  }
}
