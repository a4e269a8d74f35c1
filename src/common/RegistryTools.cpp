/*
 * Reads and writes typed settings in the registry, with the changes of an open write group laid
 * over it. Value readers go through lookup; the numeric ones add storedNumber, and the integer
 * ones then clampLogged to fit their range. Writers and deleters offer each change to gathered
 * first and call Registry themselves only when no group is open. ReadIniValue stands apart: it
 * reads an INI file and takes no part in write groups.
 */
#include "common/RegistryTools.h"

#include <limits>

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "common/RegistryWriteGroup.h"
#include "platform/IniFile.h"

namespace kestrune::RegistryTools {

namespace {
// A value as the readers see it: a change gathered by an open write group first, else the hive.
std::optional<RegValue> lookup(RegRoot root, const QString& key, const QString& name) {
  // A pending answer is returned as it is, without asking the hive, so an older stored value
  // cannot show through it.
  if (auto pending = WriteGroup::pendingValue(root, key, name)) return *pending;
  return Registry::instance().value(root, key, name);
}

// Adds a change to the open write group; false when there is none.
bool gathered(RegistryBatch::Op::Kind kind, RegRoot root, const QString& key, const QString& name = {},
              const QString& text = {}, quint32 dword = 0) {
  // True means only that the change was queued, so a writer that returns true inside a group says
  // nothing yet about the hive.
  WriteGroup* group = WriteGroup::active();
  if (!group) return false;
  group->add({kind, root, key, name, text, dword});
  return true;
}

// The stored number of a value, or nothing when the value is missing or holds no number.
std::optional<qint64> storedNumber(RegRoot root, const QString& key, const QString& name) {
  const auto v = lookup(root, key, name);
  if (!v) return std::nullopt;
  // The 32 bits are taken as signed before widening: 0xFFFFFFFE becomes -2, not 4294967294.
  if (v->type == RegValue::Type::Dword) return qint64(qint32(v->dword));
  const QString t = v->text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Text counts as a number only if it opens with a digit, or with a sign and then a digit. "-5 x"
  // passes, while "abc", "-" and ".5" leave the caller with its default.
  const QChar c = t[0];
  if (!(c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && t.size() > 1 && t[1].isDigit())))
    return std::nullopt;
  const double d = GeneralTools::Val(t);
  if (d > double(std::numeric_limits<qint64>::max()) || d < double(std::numeric_limits<qint64>::min()))
    return d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
  return qint64(d);
}

// Both bounds are allowed values, and lo must not exceed hi. With 0 to 100, 250 gives 100 and -3
// gives 0, each with a debug line at level 5.
qint64 clampLogged(qint64 v, qint64 lo, qint64 hi, const QString& key, const QString& name) {
  if (v >= lo && v <= hi) return v;
  const qint64 c = v < lo ? lo : hi;
  WriteDebugLine(QStringLiteral("RegistryTools: value \"%1\" under \"%2\" is %3, outside %4 to %5; using %6")
                     .arg(name, key)
                     .arg(v)
                     .arg(lo)
                     .arg(hi)
                     .arg(c),
                 5, indent::None);
  return c;
}
}  // namespace

bool KeyExists(RegRoot root, const QString& key) {
  if (auto pending = WriteGroup::pendingKeyExists(root, key)) return *pending;
  return Registry::instance().keyExists(root, key);
}

QString ReadString(RegRoot root, const QString& key, const QString& name, const QString& defaultValue) {
  const auto v = lookup(root, key, name);
  if (!v) return defaultValue;
  if (v->type == RegValue::Type::Dword) return QString::number(qint32(v->dword));
  return v->text;
}

qint32 ReadLong(RegRoot root, const QString& key, const QString& name, qint32 defaultValue) {
  const auto n = storedNumber(root, key, name);
  if (!n) return defaultValue;
  // Only text can be out of range here, as a DWORD already fits: "3000000000" gives 2147483647.
  return qint32(clampLogged(*n, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), key, name));
}

qint16 ReadInteger16(RegRoot root, const QString& key, const QString& name, qint16 defaultValue) {
  const auto n = storedNumber(root, key, name);
  if (!n) return defaultValue;
  // A stored 40000 gives 32767, where a bare cast would give -25536.
  return qint16(clampLogged(*n, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), key, name));
}

qint32 ReadLongInRange(RegRoot root, const QString& key, const QString& name, qint32 defaultValue, qint32 minimum,
                       qint32 maximum) {
  const auto n = storedNumber(root, key, name);
  // The default skips the clamp, so it may lie outside minimum to maximum.
  if (!n) return defaultValue;
  return qint32(clampLogged(*n, minimum, maximum, key, name));
}

// Text is judged by its number: "1" is true and "0" false, but "True" holds no number and gives
// the default.
bool ReadBoolean(RegRoot root, const QString& key, const QString& name, bool defaultValue) {
  const auto n = storedNumber(root, key, name);
  if (!n) return defaultValue;
  return *n != 0;
}

bool WriteString(RegRoot root, const QString& key, const QString& name, const QString& value, const QString&) {
  if (gathered(RegistryBatch::Op::Kind::SetString, root, key, name, value)) return true;
  return Registry::instance().setString(root, key, name, value);
}

bool WriteLong(RegRoot root, const QString& key, const QString& name, qint32 value, qint32) {
  // A negative value is stored as its 32-bit pattern, which storedNumber turns back when reading.
  if (gathered(RegistryBatch::Op::Kind::SetDword, root, key, name, {}, quint32(value))) return true;
  return Registry::instance().setDword(root, key, name, quint32(value));
}

// With a group open the deletion is queued whether or not the key exists; the existence test below
// asks the hive alone.
bool DeleteKey(RegRoot root, const QString& key) {
  if (gathered(RegistryBatch::Op::Kind::DeleteKey, root, key)) return true;
  if (!Registry::instance().keyExists(root, key)) return true;
  return Registry::instance().deleteKey(root, key);
}

bool DeleteValue(RegRoot root, const QString& key, const QString& name) {
  if (gathered(RegistryBatch::Op::Kind::DeleteValue, root, key, name)) return true;
  if (!Registry::instance().value(root, key, name)) return true;
  return Registry::instance().deleteValue(root, key, name);
}

QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue, const QString& iniPath) {
  return ini::getString(section, key, defaultValue, iniPath);
}

}  // namespace kestrune::RegistryTools
