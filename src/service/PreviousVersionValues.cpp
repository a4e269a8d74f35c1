/*
 * Reads numbers and switches that are stored as text under HKEY_LOCAL_MACHINE. Numbers are parsed,
 * rounded to a whole value and then limited to the range of the target type, while switches are
 * tested unrounded.
 */
#include "service/PreviousVersionValues.h"

#include <cmath>
#include <limits>

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"

namespace kestrune::previousversion {

namespace {

QString readText(const QString& key, const QString& name, const QString& defaultText) {
  return RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, key, name, defaultText);
}

// Converting an out-of-range double to an integer is undefined in C++, hence the check before the
// cast. For qint16, 40000 gives 32767 and -40000 gives -32768, each with a debug line.
template <class T>
T clampToMember(double value, const QString& key, const QString& name) {
  constexpr double lo = double(std::numeric_limits<T>::min());
  constexpr double hi = double(std::numeric_limits<T>::max());
  if (value >= lo && value <= hi) return T(value);
  const T clamped = value < lo ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  WriteDebugLine(QStringLiteral("Value '%1' under '%2' is %3, outside %4 to %5; using %6")
                     .arg(name, key, QString::number(value, 'g', 17))
                     .arg(qint64(lo))
                     .arg(qint64(hi))
                     .arg(qint64(clamped)),
                 5);
  return clamped;
}

}  // namespace

double ReadNumber(const QString& key, const QString& name, const QString& defaultText) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return std::nearbyint(GeneralTools::Val(readText(key, name, defaultText)));
}

qint32 ReadLong(const QString& key, const QString& name, const QString& defaultText) {
  return clampToMember<qint32>(ReadNumber(key, name, defaultText), key, name);
}

qint16 ReadInteger(const QString& key, const QString& name, const QString& defaultText) {
  return clampToMember<qint16>(ReadNumber(key, name, defaultText), key, name);
}

bool ReadSwitch(const QString& key, const QString& name, const QString& defaultText) {
  // Any non-zero number is on, so 0.4 counts as on although ReadNumber would round it to 0.
  return GeneralTools::Val(readText(key, name, defaultText)) != 0;
}

}  // namespace kestrune::previousversion
