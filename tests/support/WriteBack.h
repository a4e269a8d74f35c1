#pragma once
// Where a file's data stands on its way to disk, for tests of writes that must not wait for it.
#include <QString>
#include <optional>

namespace kestrune::test {

// Whether the file's data still waits for the system's write-back (ext4 and btrfs allocate its
// blocks only then), or none when the file system does not say.
std::optional<bool> waitsForWriteBack(const QString& path);

// The file system type of the path (statfs's f_type), 0 when it cannot be told.
long fileSystemOf(const QString& path);

constexpr long kExt4 = 0xEF53, kBtrfs = 0x9123683E, kTmpfs = 0x01021994;

}  // namespace kestrune::test
