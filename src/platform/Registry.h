#pragma once
// The registry stand-in: two hives (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER) of keys and typed
// values, kept as .reg text files below the machine root ("registry/<HIVE>.reg").
// Key and value names match without regard to case and keep the case first written.
// Key paths use "\" as the Windows program wrote them ("SOFTWARE\Kestrune").
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

enum class RegRoot { LocalMachine, CurrentUser };

struct RegValue {
  enum class Type { String, Dword };
  Type type = Type::String;
  QString text;       // Type::String
  quint32 dword = 0;  // Type::Dword
};

// A group of changes that reach the hive file in one atomic write (all or nothing).
class RegistryBatch {
 public:
  void setString(RegRoot root, const QString& key, const QString& name, const QString& value);
  void setDword(RegRoot root, const QString& key, const QString& name, quint32 value);
  void deleteValue(RegRoot root, const QString& key, const QString& name);
  void deleteKey(RegRoot root, const QString& key);  // with its whole subtree
  void createKey(RegRoot root, const QString& key);
  bool isEmpty() const { return ops_.empty(); }

  struct Op {
    enum class Kind { SetString, SetDword, DeleteValue, DeleteKey, CreateKey } kind;
    RegRoot root;
    QString key;
    QString name;
    QString text;
    quint32 dword = 0;
  };
  const std::vector<Op>& ops() const { return ops_; }

 private:
  std::vector<Op> ops_;
};

class Registry {
 public:
  // The process-wide registry of the current machine root.
  static Registry& instance();
  // Drops the cached hives so that the next access reads the files of the (possibly changed)
  // machine root again. Tests call it after pointing KESTRUNE_ROOT elsewhere.
  static void resetInstance();

  bool keyExists(RegRoot root, const QString& key);
  std::optional<RegValue> value(RegRoot root, const QString& key, const QString& name);
  QStringList subKeys(RegRoot root, const QString& key);
  QStringList valueNames(RegRoot root, const QString& key);

  // Each single change is its own atomic write. Return false when the hive could not be written
  // (the change is then not kept).
  bool setString(RegRoot root, const QString& key, const QString& name, const QString& value);
  bool setDword(RegRoot root, const QString& key, const QString& name, quint32 value);
  bool deleteValue(RegRoot root, const QString& key, const QString& name);
  bool deleteKey(RegRoot root, const QString& key);
  bool createKey(RegRoot root, const QString& key);
  bool apply(const RegistryBatch& batch);

  // Path of a hive file (for tests and documentation).
  static QString hivePath(RegRoot root);

  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace kestrune
