#pragma once
// Gathers the registry changes made through RegistryTools into one atomic write.
//
// While a group is alive on the calling thread, RegistryTools::WriteString, WriteLong, DeleteKey
// and DeleteValue do not touch the hive: they are added to the group's batch (and report success).
// RegistryTools' readers see the gathered changes as if they were written already, so code that
// writes and reads back inside a group behaves as without one. commit() writes the whole batch
// with one Registry::apply (all or nothing); a group that ends without commit() drops its changes.
//
// Groups nest: a group made while another is alive joins it. Its commit() only keeps its changes
// in the outer group (the outer group writes them); its discard() takes back only its own changes.
//
// Changes made directly through kestrune::Registry bypass the group and are written at once.
#include <optional>
#include <vector>

#include "platform/Registry.h"

namespace kestrune::RegistryTools {

class WriteGroup {
 public:
  WriteGroup();
  ~WriteGroup();  // drops what was not committed
  WriteGroup(const WriteGroup&) = delete;
  WriteGroup& operator=(const WriteGroup&) = delete;

  // Writes the gathered changes as one atomic write; false when the hive could not be written
  // (nothing of the batch is then kept). The group gathers nothing afterwards.
  bool commit();
  // Drops the gathered changes; the group gathers nothing afterwards.
  void discard();
  bool isOpen() const { return open_; }

  // The innermost open group of this thread, or none.
  static WriteGroup* active();

  // Used by RegistryTools. Adds one change to the outermost group's batch.
  void add(const RegistryBatch::Op& op);
  // What the gathered changes say of a value: nothing when they do not decide it (the hive then
  // answers), else the value or none (deleted).
  static std::optional<std::optional<RegValue>> pendingValue(RegRoot root, const QString& key, const QString& name);
  // What the gathered changes say of a key's existence: nothing when they do not decide it.
  static std::optional<bool> pendingKeyExists(RegRoot root, const QString& key);

 private:
  void close();
  WriteGroup* root();
  WriteGroup* outer_ = nullptr;
  std::size_t start_ = 0;  // this group's first op in the outermost batch
  bool open_ = true;
  std::vector<RegistryBatch::Op> ops_;  // the changes, kept by the outermost group only
};

}  // namespace kestrune::RegistryTools
