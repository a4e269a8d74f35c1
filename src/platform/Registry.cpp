#include "platform/Registry.h"

#include <QMap>

#include "platform/Paths.h"

// Interim in-memory store; the persistent hive files replace it.
namespace kestrune {

void RegistryBatch::setString(RegRoot root, const QString& key, const QString& name, const QString& value) {
  ops_.push_back({Op::Kind::SetString, root, key, name, value, 0});
}
void RegistryBatch::setDword(RegRoot root, const QString& key, const QString& name, quint32 value) {
  ops_.push_back({Op::Kind::SetDword, root, key, name, {}, value});
}
void RegistryBatch::deleteValue(RegRoot root, const QString& key, const QString& name) {
  ops_.push_back({Op::Kind::DeleteValue, root, key, name, {}, 0});
}
void RegistryBatch::deleteKey(RegRoot root, const QString& key) {
  ops_.push_back({Op::Kind::DeleteKey, root, key, {}, {}, 0});
}
void RegistryBatch::createKey(RegRoot root, const QString& key) {
  ops_.push_back({Op::Kind::CreateKey, root, key, {}, {}, 0});
}

struct Registry::Impl {
  struct Key {
    QString name;
    QMap<QString, std::pair<QString, RegValue>> values;  // lower name -> (name, value)
    QMap<QString, Key> children;                          // lower name -> key
  };
  Key roots[2];

  static QStringList parts(const QString& key) { return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }
  Key* find(RegRoot root, const QString& key, bool create) {
    Key* k = &roots[int(root)];
    for (const QString& p : parts(key)) {
      auto it = k->children.find(p.toLower());
      if (it == k->children.end()) {
        if (!create) return nullptr;
        Key child;
        child.name = p;
        it = k->children.insert(p.toLower(), child);
      }
      k = &it.value();
    }
    return k;
  }
  void run(const RegistryBatch::Op& op) {
    using K = RegistryBatch::Op::Kind;
    switch (op.kind) {
      case K::SetString: {
        RegValue v;
        v.type = RegValue::Type::String;
        v.text = op.text;
        Key* k = find(op.root, op.key, true);
        auto it = k->values.find(op.name.toLower());
        k->values.insert(op.name.toLower(), {it == k->values.end() ? op.name : it->first, v});
        break;
      }
      case K::SetDword: {
        RegValue v;
        v.type = RegValue::Type::Dword;
        v.dword = op.dword;
        Key* k = find(op.root, op.key, true);
        auto it = k->values.find(op.name.toLower());
        k->values.insert(op.name.toLower(), {it == k->values.end() ? op.name : it->first, v});
        break;
      }
      case K::DeleteValue:
        if (Key* k = find(op.root, op.key, false)) k->values.remove(op.name.toLower());
        break;
      case K::DeleteKey: {
        QStringList p = parts(op.key);
        if (p.isEmpty()) break;
        QString last = p.takeLast();
        if (Key* parent = find(op.root, p.join(QLatin1Char('\\')), false)) parent->children.remove(last.toLower());
        break;
      }
      case K::CreateKey:
        find(op.root, op.key, true);
        break;
    }
  }
};

namespace {
std::unique_ptr<Registry>& holder() {
  static std::unique_ptr<Registry> r;
  return r;
}
}  // namespace

Registry& Registry::instance() {
  auto& h = holder();
  if (!h) h = std::make_unique<Registry>();
  return *h;
}
void Registry::resetInstance() { holder().reset(); }

Registry::Registry() : d(std::make_unique<Impl>()) {}
Registry::~Registry() = default;

QString Registry::hivePath(RegRoot root) {
  return joinPath({machineRoot(), QStringLiteral("registry"),
                   root == RegRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE.reg")
                                                 : QStringLiteral("HKEY_CURRENT_USER.reg")});
}

bool Registry::keyExists(RegRoot root, const QString& key) { return d->find(root, key, false) != nullptr; }

std::optional<RegValue> Registry::value(RegRoot root, const QString& key, const QString& name) {
  Impl::Key* k = d->find(root, key, false);
  if (!k) return std::nullopt;
  auto it = k->values.find(name.toLower());
  if (it == k->values.end()) return std::nullopt;
  return it->second;
}

QStringList Registry::subKeys(RegRoot root, const QString& key) {
  QStringList out;
  if (Impl::Key* k = d->find(root, key, false))
    for (const auto& c : k->children) out << c.name;
  return out;
}

QStringList Registry::valueNames(RegRoot root, const QString& key) {
  QStringList out;
  if (Impl::Key* k = d->find(root, key, false))
    for (const auto& v : k->values) out << v.first;
  return out;
}

bool Registry::apply(const RegistryBatch& batch) {
  for (const auto& op : batch.ops()) d->run(op);
  return true;
}

bool Registry::setString(RegRoot root, const QString& key, const QString& name, const QString& value) {
  RegistryBatch b;
  b.setString(root, key, name, value);
  return apply(b);
}
bool Registry::setDword(RegRoot root, const QString& key, const QString& name, quint32 value) {
  RegistryBatch b;
  b.setDword(root, key, name, value);
  return apply(b);
}
bool Registry::deleteValue(RegRoot root, const QString& key, const QString& name) {
  RegistryBatch b;
  b.deleteValue(root, key, name);
  return apply(b);
}
bool Registry::deleteKey(RegRoot root, const QString& key) {
  RegistryBatch b;
  b.deleteKey(root, key);
  return apply(b);
}
bool Registry::createKey(RegRoot root, const QString& key) {
  RegistryBatch b;
  b.createKey(root, key);
  return apply(b);
}

}  // namespace kestrune
