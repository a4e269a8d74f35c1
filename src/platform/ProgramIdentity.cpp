/*
 * Keeps one process-wide identity in a function-local static that starts with the struct's
 * defaults; set() overwrites it in place, so references from current() stay valid and show the new
 * values.
 */
#include "platform/ProgramIdentity.h"

#include "platform/Paths.h"

namespace kestrune {

namespace {
ProgramIdentity& storage() {
  static ProgramIdentity identity;
  return identity;
}
}  // namespace

ProgramIdentity& ProgramIdentity::current() { return storage(); }
void ProgramIdentity::set(const ProgramIdentity& identity) { storage() = identity; }

QString ProgramIdentity::programFolder() const { return kestrune::programFolder(exeName); }

QString ProgramIdentity::versionText() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision); }

}  // namespace kestrune
