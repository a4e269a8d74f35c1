/*
 * Collects registry changes made on one thread and hands them to the registry as a single batch.
 * Open groups form a chain through a thread-local pointer to the innermost one, and their changes
 * share the outermost group's list in call order. Committing an inner group leaves its changes in
 * that list, while discarding it cuts the list back. Lookups scan the list from the newest change
 * to the oldest, so a later change hides an earlier one.
 */
#include "common/RegistryWriteGroup.h"

namespace kestrune::RegistryTools {

namespace {

thread_local WriteGroup* t_active = nullptr;

// A key path compared as the registry does: without regard to case, "\" runs and ends ignored.
QString normalKey(const QString& key) {
  QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  for (QString& p : parts) p = p.toLower();
  return parts.join(QLatin1Char('\\'));
}

// True when `inner` is `outer` or lies below it (both normalised).
bool within(const QString& inner, const QString& outer) {
  if (outer.isEmpty()) return true;
  // The separator test keeps "a\bc" from counting as below "a\b".
  return inner == outer ||
         (inner.size() > outer.size() && inner.startsWith(outer) && inner[outer.size()] == QLatin1Char('\\'));
}

}  // namespace

WriteGroup::WriteGroup() : outer_(t_active) {
  // Remembers the shared list's length for discard: with 3 changes queued, start_ is 3, and
  // discarding drops the fourth onwards.
  if (outer_) start_ = outer_->root()->ops_.size();
  t_active = this;
}

WriteGroup::~WriteGroup() {
  if (open_) discard();
}

WriteGroup* WriteGroup::active() { return t_active; }

WriteGroup* WriteGroup::root() {
  WriteGroup* g = this;
  while (g->outer_) g = g->outer_;
  return g;
}

void WriteGroup::close() {
  // A closed group ignores further commits and discards, including the destructor's.
  open_ = false;
  // Groups end in the reverse order of their making; tolerate a group that outlives an inner one.
  if (t_active == this) t_active = outer_;
}

void WriteGroup::add(const RegistryBatch::Op& op) { root()->ops_.push_back(op); }

bool WriteGroup::commit() {
  if (!open_) return false;
  if (outer_) {  // the outer group writes them
    close();
    return true;
  }
  RegistryBatch batch;
  for (const auto& op : ops_) {
    using K = RegistryBatch::Op::Kind;
    switch (op.kind) {
      case K::SetString:
        batch.setString(op.root, op.key, op.name, op.text);
        break;
      case K::SetDword:
        batch.setDword(op.root, op.key, op.name, op.dword);
        break;
      case K::DeleteValue:
        batch.deleteValue(op.root, op.key, op.name);
        break;
      case K::DeleteKey:
        batch.deleteKey(op.root, op.key);
        break;
      case K::CreateKey:
        batch.createKey(op.root, op.key);
        break;
    }
  }
  ops_.clear();
  // Closed before the write, so a failed apply returns false with the changes already dropped.
  close();
  return Registry::instance().apply(batch);
}

void WriteGroup::discard() {
  if (!open_) return;
  if (outer_) {
    std::vector<RegistryBatch::Op>& ops = root()->ops_;
    // If an outer discard has already shortened the list, resizing to start_ would add blank
    // changes.
    if (ops.size() > start_) ops.resize(start_);
  } else {
    ops_.clear();
  }
  close();
}

// An empty outer optional means no pending change decides the value; an empty inner one means the
// value is deleted.
std::optional<std::optional<RegValue>> WriteGroup::pendingValue(RegRoot root, const QString& key, const QString& name) {
  if (!t_active) return std::nullopt;
  const WriteGroup* g = t_active->root();
  if (g->ops_.empty()) return std::nullopt;
  const QString k = normalKey(key);
  const QString n = name.toLower();
  using K = RegistryBatch::Op::Kind;
  for (auto it = g->ops_.rbegin(); it != g->ops_.rend(); ++it) {
    if (it->root != root) continue;
    switch (it->kind) {
      case K::SetString:
      case K::SetDword:
        if (it->name.toLower() == n && normalKey(it->key) == k) {
          RegValue v;
          v.type = it->kind == K::SetString ? RegValue::Type::String : RegValue::Type::Dword;
          if (it->kind == K::SetString)
            v.text = it->text;
          else
            v.dword = it->dword;
          return std::optional<RegValue>(v);
        }
        break;
      case K::DeleteValue:
        if (it->name.toLower() == n && normalKey(it->key) == k) return std::optional<RegValue>();
        break;
      case K::DeleteKey:
        if (within(k, normalKey(it->key))) return std::optional<RegValue>();
        break;
      // Creating a key settles no value, so older changes still count.
      case K::CreateKey:
        break;
    }
  }
  return std::nullopt;
}

std::optional<bool> WriteGroup::pendingKeyExists(RegRoot root, const QString& key) {
  if (!t_active) return std::nullopt;
  const WriteGroup* g = t_active->root();
  if (g->ops_.empty()) return std::nullopt;
  const QString k = normalKey(key);
  using K = RegistryBatch::Op::Kind;
  for (auto it = g->ops_.rbegin(); it != g->ops_.rend(); ++it) {
    if (it->root != root) continue;
    switch (it->kind) {
      case K::SetString:
      case K::SetDword:
      case K::CreateKey:
        // The reverse direction from deletion: setting a value in "a\b\c" makes "a" and "a\b"
        // exist too.
        if (within(normalKey(it->key), k)) return true;
        break;
      case K::DeleteKey:
        if (within(k, normalKey(it->key))) return false;
        break;
      case K::DeleteValue:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace kestrune::RegistryTools
