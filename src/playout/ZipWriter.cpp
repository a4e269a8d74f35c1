/*
 * Gathers entries in a libzip handle and writes them all in close(). addFile and addData each make
 * a libzip source and pass it to add(), which enters it in the archive and sets its time. close()
 * gives up the handle whether it succeeds or fails, so a writer serves for one archive and later
 * calls return false.
 */
#include "playout/ZipWriter.h"

#include <zip.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace kestrune {

ZipWriter::ZipWriter(const QString& path) {
  int code = 0;
  archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive_) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    error_ = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
  }
}

ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
}

void ZipWriter::setLibraryError() { error_ = QString::fromLocal8Bit(zip_strerror(archive_)); }

bool ZipWriter::add(const QString& entryName, zip_source_t* source, qint64 modified) {
  if (!source) {
    setLibraryError();
    return false;
  }
  // With the overwrite flag, adding a name a second time replaces the earlier entry instead of
  // failing.
  const zip_int64_t index =
      zip_file_add(archive_, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    setLibraryError();
    // libzip takes over the source only when the add succeeds, so after a failure it must be freed
    // here.
    zip_source_free(source);
    return false;
  }
  if (modified > 0) zip_file_set_mtime(archive_, zip_uint64_t(index), time_t(modified), 0);
  return true;
}

bool ZipWriter::addFile(const QString& entryName, const QString& sourcePath) {
  if (!archive_) return false;
  const QFileInfo info(sourcePath);
  if (!info.isFile() || !info.isReadable()) {
    error_ = QStringLiteral("cannot read '%1'").arg(sourcePath);
    return false;
  }
  zip_source_t* source = zip_source_file(archive_, QFile::encodeName(sourcePath).constData(), 0, -1);
  return add(entryName, source, info.lastModified().toSecsSinceEpoch());
}

bool ZipWriter::addData(const QString& entryName, const QByteArray& data) {
  if (!archive_) return false;
  // The source points at these bytes without copying them, so they must stay alive until the
  // handle is closed or discarded.
  buffers_.push_back(data);
  const QByteArray& kept = buffers_.back();
  zip_source_t* source = zip_source_buffer(archive_, kept.constData(), zip_uint64_t(kept.size()), 0);
  return add(entryName, source, QDateTime::currentSecsSinceEpoch());
}

bool ZipWriter::close(const std::function<bool(double)>& progress) {
  if (!archive_) return false;
  progress_ = progress;
  stopped_ = false;
  if (progress_) {
    zip_register_progress_callback_with_state(
        archive_, 0.01,
        [](zip_t*, double done, void* self) {
          auto* w = static_cast<ZipWriter*>(self);
          // Once progress_ returns false, stopped_ stays set and progress_ is not called again;
          // the cancel callback below reads the flag and makes zip_close fail.
          if (!w->stopped_ && !w->progress_(done)) w->stopped_ = true;
        },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        archive_, [](zip_t*, void* self) { return static_cast<ZipWriter*>(self)->stopped_ ? 1 : 0; }, nullptr, this);
  }
  if (zip_close(archive_) == 0) {
    archive_ = nullptr;
    buffers_.clear();
    error_.clear();
    return true;
  }
  // A failed zip_close leaves the handle open, so its error text must be read before zip_discard
  // frees it.
  setLibraryError();
  zip_discard(archive_);  // libzip removes its own temporary file; the path was never written
  archive_ = nullptr;
  buffers_.clear();
  return false;
}

}  // namespace kestrune
