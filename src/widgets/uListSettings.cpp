/*
 * Keeps a one-column tree of bold headings and tick boxes, in which each node carries its own text
 * key, so no separate table has to be kept in step with the tree. The node returned by AddSection
 * is passed to AddCheckItem as the parent. ItemValue and setItemValue both find their node through
 * item() and then act only on nodes that can be ticked.
 */
#include "widgets/uListSettings.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

namespace kestrune {

namespace {
constexpr int kKeyRole = Qt::UserRole;
}

uListSettings::uListSettings(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIndentation(16);
  // itemChanged also fires for changes made by code, so a tick altered through setItemValue is
  // announced just like a click.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* changed, int) {
    if (changed->flags() & Qt::ItemIsUserCheckable)
      emit itemValueChanged(changed->data(0, kKeyRole).toString(), changed->checkState(0) == Qt::Checked);
  });
}

QTreeWidgetItem* uListSettings::AddSection(const QString& key, const QString& caption) {
  auto* section = new QTreeWidgetItem(this, {caption});
  section->setData(0, kKeyRole, key);
  section->setFlags(Qt::ItemIsEnabled);
  QFont bold = font();
  bold.setBold(true);
  section->setFont(0, bold);
  section->setExpanded(true);
  return section;
}

QTreeWidgetItem* uListSettings::AddCheckItem(QTreeWidgetItem* section, const QString& key, const QString& caption,
                                             bool ticked) {
  auto* entry = section ? new QTreeWidgetItem(section, {caption}) : new QTreeWidgetItem(this, {caption});
  entry->setData(0, kKeyRole, key);
  entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  entry->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  if (section) section->setExpanded(true);
  setCurrentItem(nullptr);  // nothing looks chosen until the user picks an item
  return entry;
}

// Walks headings and check items alike, in tree order, so with a duplicate key the node nearer the
// top wins. The iterator takes a non-const tree, hence the cast.
QTreeWidgetItem* uListSettings::item(const QString& key) const {
  for (QTreeWidgetItemIterator it(const_cast<uListSettings*>(this)); *it; ++it)
    if ((*it)->data(0, kKeyRole).toString().compare(key, Qt::CaseInsensitive) == 0) return *it;
  return nullptr;
}

bool uListSettings::ItemValue(const QString& key) const {
  const QTreeWidgetItem* entry = item(key);
  return entry && (entry->flags() & Qt::ItemIsUserCheckable) && entry->checkState(0) == Qt::Checked;
}

void uListSettings::setItemValue(const QString& key, bool ticked) {
  QTreeWidgetItem* entry = item(key);
  if (entry && (entry->flags() & Qt::ItemIsUserCheckable))
    entry->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace kestrune
