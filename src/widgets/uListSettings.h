#pragma once
// The option list of the settings dialogs: sections, each with check items below it, in the
// order they were added. The dialogs fill it with AddSection and AddCheckItem and read the ticks
// back with ItemValue when they are confirmed. Keys are matched without regard to case.
#include <QString>
#include <QTreeWidget>

namespace kestrune {

class uListSettings : public QTreeWidget {
  Q_OBJECT

 public:
  explicit uListSettings(QWidget* parent = nullptr);

  // A section heading (bold, not tickable); returns its node, under which its items go.
  QTreeWidgetItem* AddSection(const QString& key, const QString& caption);
  // A check item below `section` (at the top level when none), ticked or not.
  QTreeWidgetItem* AddCheckItem(QTreeWidgetItem* section, const QString& key, const QString& caption, bool ticked);
  // The tick of the check item with that key; false for a key that names no check item.
  bool ItemValue(const QString& key) const;
  void setItemValue(const QString& key, bool ticked);
  // The node of a section or item by key, or none.
  QTreeWidgetItem* item(const QString& key) const;

 signals:
  void itemValueChanged(const QString& key, bool ticked);
};

}  // namespace kestrune
