// The DAB output's values in the registry, and the import of the previous version's.
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "outputs/dab/cDABOutput.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

namespace {

using RegistryTools::HKEY_LOCAL_MACHINE;

// Marks the scrambled form of the listening password. An older version stored that password in
// clear; no typed password starts with this control character, so both forms read back.
const QChar kScrambledMark(0x01);

// Clamping comes before the cast because a double outside the target's range has no defined
// conversion to it. A stored 70000 becomes 65535 and -1 becomes 0.
quint16 portInRange(double value) { return quint16(GeneralTools::ClampDouble(value, 0, 65535)); }
// Same order for the signed values: 40000 ends as 32767. Negative numbers survive, which matters
// for MaxNumberChars, where zero or less means no limit.
qint16 int16InRange(double value) { return qint16(GeneralTools::ClampDouble(value, -32768, 32767)); }

}  // namespace

// An empty password is stored as an empty text, without the mark, so ListenPasswordFromStored
// gives it back unchanged by its clear text path.
QString cDABOutput::StoredListenPassword(const QString& password) {
  if (password.isEmpty()) return {};
  return kScrambledMark + GeneralTools::ScrambleText(password, true);
}

QString cDABOutput::ListenPasswordFromStored(const QString& stored) {
  // The mark is dropped before unscrambling, since it was put in front after scrambling. Both
  // directions call ScrambleText with the same flag, so the round trip depends on that call
  // undoing itself.
  if (stored.startsWith(kScrambledMark)) return GeneralTools::ScrambleText(stored.mid(1), true);
  return stored;  // an older version's clear text
}

// The value names and kinds here must stay in step with ReadSettings: a name changed on one side
// only makes the reader fall back to its default without any error.
void cDABOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  const QString key = OutputRegistryKey(ServiceNumber, outputtype::DAB, OutputNumber);
  auto text = [&](const char* name, const QString& value) {
    RegistryTools::WriteString(HKEY_LOCAL_MACHINE, key, QString::fromLatin1(name), value);
  };
  auto number = [&](const char* name, qint32 value) {
    RegistryTools::WriteLong(HKEY_LOCAL_MACHINE, key, QString::fromLatin1(name), value);
  };
  text("ServerName", ServerName);
  number("ServerPort", ServerPort);
  text("ServiceName", ServiceName);
  // Scrambled without a mark, unlike the listening password, so ReadSettings unscrambles it
  // unconditionally.
  text("ServicePassword", GeneralTools::ScrambleText(ServicePassword, true));
  number("ListenServerPort", ListenServerPort);
  text("ListenServiceName", ListenServiceName);
  text("ListenServicePassword", StoredListenPassword(ListenServicePassword));
  number("PollSeconds", PollSeconds);
  text("SimpleTextFormat", SimpleTextFormat());
  text("AppendCharsFormat", AppendCharsFormat);
  text("AlternateStrings", AlternateStrings);
  number("AlternateStringsWhenEmpty", AlternateStringsWhenEmpty ? 1 : 0);
  number("MaxNumberChars", MaxNumberChars);
}

bool cDABOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  const QString key = OutputRegistryKey(ServiceNumber, outputtype::DAB, OutputNumber);
  // Without a key of its own the output takes the previous version's values, and saving them at
  // once creates the key, so later reads take the direct path below and the import is not
  // repeated.
  if (!RegistryTools::KeyExists(HKEY_LOCAL_MACHINE, key)) {
    if (!ReadLegacySettings(ServiceNumber, OutputNumber)) return false;
    SaveSettings(ServiceNumber, OutputNumber);
    return true;
  }
  auto text = [&](const char* name, const QString& fallback = {}) {
    return RegistryTools::ReadString(HKEY_LOCAL_MACHINE, key, QString::fromLatin1(name), fallback);
  };
  // The range limit of 0 to 65535 is what keeps the cast to quint16 from losing bits; 4000 is the
  // fallback.
  auto port = [&](const char* name) {
    return quint16(RegistryTools::ReadLongInRange(HKEY_LOCAL_MACHINE, key, QString::fromLatin1(name), 4000, 0, 65535));
  };
  auto int16 = [&](const char* name, qint16 fallback) {
    return RegistryTools::ReadInteger16(HKEY_LOCAL_MACHINE, key, QString::fromLatin1(name), fallback);
  };
  ServerName = text("ServerName");
  ServerPort = port("ServerPort");
  ServiceName = text("ServiceName");
  ServicePassword = GeneralTools::ScrambleText(text("ServicePassword"), true);
  ListenServerPort = port("ListenServerPort");
  ListenServiceName = text("ListenServiceName");
  ListenServicePassword = ListenPasswordFromStored(text("ListenServicePassword"));
  PollSeconds = int16("PollSeconds", 20);
  // The fallback is the template the object already holds, so a missing value leaves it as it was.
  setSimpleTextFormat(text("SimpleTextFormat", SimpleTextFormat()));
  AppendCharsFormat = text("AppendCharsFormat");
  AlternateStrings = text("AlternateStrings");
  // Stored as 1 or 0, but any nonzero number reads as true, and a missing value counts as true.
  AlternateStringsWhenEmpty =
      RegistryTools::ReadLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("AlternateStringsWhenEmpty"), 1) != 0;
  MaxNumberChars = int16("MaxNumberChars", 128);
  return true;
}

// Each absent value takes its fallback, so a key with nothing in it yields the defaults, and the
// result is true either way.
bool cDABOutput::ReadLegacySettings(int ServiceNumber, int OutputNumber) {
  // The previous version kept every DAB output of a service in one key, all values as texts, each
  // name ending with the output's number.
  const QString key = PreviousKindRegistryKey(ServiceNumber, QStringLiteral("DAB"));
  auto text = [&](const char* name, const QString& fallback = {}) {
    return RegistryTools::ReadString(HKEY_LOCAL_MACHINE, key,
                                     PreviousOutputValueName(QString::fromLatin1(name), OutputNumber), fallback);
  };
  // Numbers were stored as texts, so the fallback is a text as well and takes the same route: a
  // missing port gives "4000", then 4000.0, then the clamped 4000.
  auto number = [&](const char* name, const char* fallback) {
    return GeneralTools::Val(text(name, QString::fromLatin1(fallback)));
  };
  ServerName = text("ServerName");
  ServerPort = portInRange(number("ServerPort", "4000"));
  ServiceName = text("ServiceName");
  ServicePassword = GeneralTools::ScrambleText(text("ServicePassword"), true);
  PollSeconds = int16InRange(number("PollSeconds", "20"));
  // Read raw here and converted by UpgradeLegacyTags as the last step. ReadSettings then saves the
  // converted form, so the old tags are not read again.
  setSimpleTextFormat(text("SimpleTextFormat", kDefaultTemplate));
  AppendCharsFormat = text("AppendCharsFormat");
  // DefaultText serves only as the fallback for AlternateStrings. It then becomes a list of
  // alternates, so a "|" inside it separates entries.
  const QString defaultText = text("DefaultText");
  AlternateStrings = text("AlternateStrings", defaultText);
  AlternateStringsWhenEmpty = number("AlternateStringsWhenEmpty", "1") != 0;
  MaxNumberChars = int16InRange(number("MaxNumberChars", "128"));
  // The previous version had no listening service: those settings keep their defaults.
  setSimpleTextFormat(UpgradeLegacyTags(SimpleTextFormat()));
  return true;
}

}  // namespace kestrune
