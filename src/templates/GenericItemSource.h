#pragma once
// The generic item source: a plain text file that another system rewrites, one line per item
// (the first is the item on air), read through six field definitions from "Generic.ini" beside
// the program (section "KIVSource"). Also the hooks that other windows call at fixed points.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "playout/PlayoutItem.h"
#include "templates/cTextField.h"

namespace kestrune {

// The six definitions, in this order.
enum GenericField {
  kGenericTitle = 0,
  kGenericArtist,
  kGenericType,
  kGenericStatus,
  kGenericHDReference,
  kGenericLength
};
constexpr int kGenericFieldCount = 6;

// The program-wide definitions: created by the main window at start-up (empty pointers until then)
// and released when it unloads.
std::array<std::shared_ptr<cTextField>, kGenericFieldCount>& GenericFieldDefinitions();
// The INI key prefix of each definition: "ItemTitle", "ItemArtist", "ItemType", "ItemStatus",
// "ItemHDReference", "ItemLength".
QString genericFieldKeyPrefix(int field);
// The "Generic.ini" of the program folder, found without regard to case (the folder + "/Generic.ini"
// when there is none).
QString genericIniPath();

// Reads each of the six definitions that exists from Generic.ini, section "KIVSource".
void LoadGenericFieldDefinitions();

// Reads the generic file into items (index 0 the item on air or an empty item, then the following
// lines). Returns false, leaving `items` as they were, when the file does not exist, when
// onlyWhenChanged is set and the file has not changed since the last such read of the same file,
// or when the file changed while it was being read (the next poll reads it again).
bool ReadGenericSourceFile(const QString& fileName, std::vector<PlayoutItemPtr>& items, bool onlyWhenChanged);
// Forgets the modification times kept for onlyWhenChanged (tests).
void resetGenericFileTimes();
// Tests: called with the file's path right after its content has been read, before the check that
// it did not change meanwhile. An empty function removes the hook.
void setGenericFileReadHook(std::function<void(const QString&)> hook);

// Hooks: they do nothing and return a neutral result.
QVariant BrowserCartHook(QObject* object, const QString& libraryReference);
qint16 ProcessHotKey(qint16 keyCode, qint16 shift, const QString& context, qint16& flag);
QStringList GetExtraSupportFiles();

}  // namespace kestrune
