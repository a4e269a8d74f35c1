#pragma once
// Writes one zip archive (deflated entries, UTF-8 names). Entries are gathered first and the
// archive is written by close(): until then nothing exists at the path, and a write that fails
// or is stopped leaves no archive behind. An archive without entries is not written at all.
#include <QByteArray>
#include <QString>
#include <functional>
#include <list>

struct zip;
struct zip_source;

namespace kestrune {

class ZipWriter {
 public:
  // Prepares an archive at `path` (an existing file there is replaced once close() succeeds).
  explicit ZipWriter(const QString& path);
  ~ZipWriter();  // discards an archive that was not closed
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  bool isOpen() const { return archive_ != nullptr; }
  // Adds the file's content as `entryName` ("Logs/a.log"), read when the archive is written; the
  // entry keeps the file's modification time. False for a file that cannot be read.
  bool addFile(const QString& entryName, const QString& sourcePath);
  bool addData(const QString& entryName, const QByteArray& data);

  // Writes the archive. `progress` receives the share done (0 to 1) as the entries are compressed;
  // returning false stops the write. False when the write failed or was stopped.
  bool close(const std::function<bool(double)>& progress = {});
  bool stopped() const { return stopped_; }
  // What went wrong last ("" after success).
  QString errorString() const { return error_; }

 private:
  bool add(const QString& entryName, ::zip_source* source, qint64 modified);
  void setLibraryError();

  ::zip* archive_ = nullptr;
  std::list<QByteArray> buffers_;  // the data entries, kept until the archive is written
  std::function<bool(double)> progress_;
  bool stopped_ = false;
  QString error_;
};

}  // namespace kestrune
