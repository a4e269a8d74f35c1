#include "supportfile/RegistryExport.h"

#include <QStringList>

#include "common/Secrets.h"
#include "platform/RegFormat.h"

namespace kestrune::supportfile {

QString redactedMarker() { return QStringLiteral("(removed)"); }

QString hiveName(RegRoot root) {
  return root == RegRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE") : QStringLiteral("HKEY_CURRENT_USER");
}

namespace {

void copyKey(RegRoot root, const QString& path, regformat::Key& into) {
  Registry& registry = Registry::instance();
  for (const QString& name : registry.valueNames(root, path)) {
    std::optional<RegValue> value = registry.value(root, path, name);
    if (!value) continue;
    if (secrets::isSecretName(name)) {
      value = RegValue{RegValue::Type::String, redactedMarker(), 0};
    } else if (value->type == RegValue::Type::String) {
      // "user:password@host": the host stays, for the one who reads the file.
      value->text = secrets::shownSetting(name, value->text, redactedMarker());
    }
    into.setValue(name, *value);
  }
  for (const QString& sub : registry.subKeys(root, path))
    copyKey(root, path + QLatin1Char('\\') + sub, *into.child(sub, true));
}

}  // namespace

QByteArray exportRegistryKey(RegRoot root, const QString& keyPath) {
  // The key is written below a root that stands for its parent path, so that its own section
  // comes out even when it holds no values and nothing above it is written.
  QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  const QString leaf = parts.isEmpty() ? QString() : parts.takeLast();
  QString parentName = hiveName(root);
  for (const QString& p : parts) parentName += QLatin1Char('\\') + p;
  regformat::Key parent;
  if (leaf.isEmpty()) {
    copyKey(root, QString(), parent);
    return regformat::serialize(parent, parentName);
  }
  regformat::Key* key = parent.child(leaf, true);
  const QString path = parts.isEmpty() ? leaf : parts.join(QLatin1Char('\\')) + QLatin1Char('\\') + leaf;
  if (Registry::instance().keyExists(root, path)) {
    copyKey(root, path, *key);
  }
  return regformat::serialize(parent, parentName);
}

}  // namespace kestrune::supportfile
