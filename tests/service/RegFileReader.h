#pragma once
// A small reader of the hive files, written apart from the registry's own parser so that the
// storage tests check what really is in the file: sections "[HKEY_LOCAL_MACHINE\...]", values
// "Name"="text" (escapes \\ \" \n \r \uXXXX) and "Name"=dword:xxxxxxxx, in file order.
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kestrune::test {

struct RegFileValue {
  bool isDword = false;
  QString text;
  quint32 dword = 0;
};

struct RegFileKey {
  QString path;                                          // below the hive, as written
  std::vector<std::pair<QString, RegFileValue>> values;  // in file order
};

class RegFile {
 public:
  // Reads a hive file; `error` is set (and the result empty) when a line cannot be read.
  static RegFile read(const QString& path);
  QString error;

  bool hasKey(const QString& path) const;
  const RegFileKey* key(const QString& path) const;
  std::optional<RegFileValue> value(const QString& path, const QString& name) const;
  QStringList valueNames(const QString& path) const;
  // The names of the keys right below the path.
  QStringList subKeys(const QString& path) const;
  // Every key at or below the path with its values, as "path|name=value" lines (case kept).
  QStringList dump(const QString& path) const;

 private:
  std::map<QString, RegFileKey> keys_;  // by lower-case path
};

}  // namespace kestrune::test
