#pragma once
// Appends to a QString by writing straight into its storage: a rendering appends hundreds of
// short runs, and each QString::append costs more than the copy itself. The text grows as
// needed and gets its final length when the writer is done.
#include <QString>
#include <algorithm>
#include <cstring>

namespace kestrune {

class TextWriter {
 public:
  // Appends after what `out` holds.
  explicit TextWriter(QString& out) : out_(out), size_(out.size()), capacity_(out.size()) {
    if (!out.isEmpty()) data_ = reinterpret_cast<char16_t*>(out.data());
  }
  ~TextWriter() {
    if (data_) out_.resize(size_);
  }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Room for `extra` more characters without growing again.
  void reserve(qsizetype extra) {
    if (capacity_ - size_ < extra) grow(size_ + extra);
  }
  void append(QStringView v) {
    const qsizetype n = v.size();
    if (n == 0) return;
    reserve(n);
    // After reserve(n > 0) the text has storage, which the analyser cannot see through QString.
    // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker)
    std::memcpy(data_ + size_, v.utf16(), size_t(n) * sizeof(char16_t));
    size_ += n;
  }
  void append(QLatin1StringView v) {
    reserve(v.size());
    for (char c : v) data_[size_++] = char16_t(uchar(c));
  }
  void append(QChar c) {
    reserve(1);
    data_[size_++] = c.unicode();
  }

  qsizetype size() const { return size_; }
  // The characters from `from` on.
  QStringView view(qsizetype from = 0) const { return QStringView(data_ + from, size_ - from); }
  // Writable characters; valid until the next call that may grow the text.
  char16_t* data() { return data_; }
  // A shorter text, or a longer one whose new characters the caller writes.
  void resize(qsizetype size) {
    if (size > capacity_) grow(size);
    size_ = size;
  }

 private:
  void grow(qsizetype needed) {
    const qsizetype want = std::max(needed, capacity_ + capacity_ / 2 + 32);
    out_.resize(want);
    data_ = reinterpret_cast<char16_t*>(out_.data());
    capacity_ = want;
  }

  QString& out_;
  char16_t* data_ = nullptr;  // out_'s characters; null while it is empty
  qsizetype size_;
  qsizetype capacity_;  // out_.size(); characters up to it can be written
};

}  // namespace kestrune
