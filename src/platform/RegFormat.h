#pragma once
// The text form of one registry hive: the Windows registry export format ("Windows Registry
// Editor Version 5.00", one "[HIVE\key\path]" section per key, "Name"="text" and
// "Name"=dword:0000000a lines), UTF-8, CR LF line ends.
//
// Inside a quoted name or text, besides the export format's own \\ (backslash) and \" (double
// quote), these escapes hold what a plain line cannot: \n (LF), \r (CR) and \uXXXX (one UTF-16
// code unit in hex) for every other control character, DEL, U+2028/U+2029 and unpaired
// surrogates. A backslash before any other character is read as a plain backslash.
// Files exported by the Windows registry editor (UTF-16 with a byte-order mark) read as well.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "platform/Registry.h"

namespace kestrune::regformat {

struct Key {
  QString name;                                      // as first written
  std::vector<std::pair<QString, RegValue>> values;  // in the order first written
  std::map<QString, std::unique_ptr<Key>> children;  // by lower-case name
  // This key's own section as last written; rebuilt only after its values changed, so that
  // committing one change to a large hive does not re-encode every key.
  QByteArray section;
  bool dirty = true;

  Key* child(const QString& name, bool create);
  RegValue* value(const QString& name);
  // Sets a value; false when nothing changed.
  bool setValue(const QString& name, const RegValue& value);
  bool removeValue(const QString& name);
  size_t valueCount() const;  // of the whole subtree
};

QString lowerName(const QString& name);

struct ParseResult {
  std::unique_ptr<Key> root;
  int badLines = 0;                 // lines that could not be read (kept aside, not used)
  std::vector<int> badLineNumbers;  // the first few, 1-based
  bool suspectEncoding = false;     // some line was not UTF-8 (read as Latin-1)
  bool missingHeader = false;
  bool damaged() const { return badLines > 0 || suspectEncoding || missingHeader; }
};

// `hiveName` is "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER"; sections of another hive are
// unreadable lines in this file.
ParseResult parse(const QByteArray& bytes, const QString& hiveName);
// Refreshes the keys' cached sections; `sizeHint` is the expected size (the last file's).
QByteArray serialize(Key& root, const QString& hiveName, qsizetype sizeHint = 0);

// The quoted form of a name or text, quotes included.
QString quote(const QString& text);

}  // namespace kestrune::regformat
