#pragma once
// A small cache of what texts compile to, keyed by the text: the outputs render the same few
// templates on every update, so each is compiled once. Bounded in entries and in the characters
// it keeps; the least recently used entry goes first.
#include <QHashFunctions>
#include <QString>
#include <memory>
#include <vector>

namespace kestrune {

// A text to keep: a counted buffer is shared; static or raw data is copied, since raw data may
// change or go away after the call.
inline QString keptText(const QString& text) {
  return text.data_ptr().isMutable() ? text : QString(text.constData(), text.size());
}

template <class Program>
class CompiledTextCache {
 public:
  CompiledTextCache(size_t maxEntries, qsizetype maxCharacters)
      : maxEntries_(maxEntries), maxCharacters_(maxCharacters) {}

  // The program of `text` in the given variant, compiled with compile(text) when it is not held.
  template <class Compile>
  std::shared_ptr<const Program> get(const QString& text, int variant, Compile compile) {
    ++clock_;
    // The caller's own text again: the same characters in the same place. When the entry shares
    // the caller's buffer they cannot have changed (a shared buffer is copied before a write);
    // otherwise (static or raw data) they are compared.
    for (Entry& e : entries_) {
      if (e.variant != variant || e.source != text.constData() || e.key.size() != text.size()) continue;
      if (e.key.data_ptr().isSharedWith(text.data_ptr()) || QStringView(e.key) == QStringView(text)) {
        e.lastUse = clock_;
        return e.program;
      }
    }
    const size_t hash = qHash(QStringView(text));
    for (Entry& e : entries_) {
      if (e.variant != variant || e.hash != hash || e.key != text) continue;
      e.lastUse = clock_;
      bind(e, text);  // the next look-up of this caller's text finds it by place
      return e.program;
    }
    std::shared_ptr<const Program> program = compile(text);
    if (text.size() > maxCharacters_) return program;
    while (!entries_.empty() && (entries_.size() >= maxEntries_ || characters_ + text.size() > maxCharacters_)) evict();
    Entry e;
    e.variant = variant;
    e.hash = hash;
    e.lastUse = clock_;
    e.program = program;
    bind(e, text);
    characters_ += text.size();
    entries_.push_back(std::move(e));
    return program;
  }

  void clear() {
    entries_.clear();
    characters_ = 0;
  }

 private:
  struct Entry {
    QString key;
    const QChar* source = nullptr;  // where the caller's text lay
    int variant = 0;
    size_t hash = 0;
    quint64 lastUse = 0;
    std::shared_ptr<const Program> program;
  };

  static void bind(Entry& e, const QString& text) {
    e.key = keptText(text);
    e.source = text.constData();
  }

  void evict() {
    size_t oldest = 0;
    for (size_t i = 1; i < entries_.size(); ++i)
      if (entries_[i].lastUse < entries_[oldest].lastUse) oldest = i;
    characters_ -= entries_[oldest].key.size();
    entries_.erase(entries_.begin() + qsizetype(oldest));
  }

  size_t maxEntries_;
  qsizetype maxCharacters_;
  qsizetype characters_ = 0;
  quint64 clock_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace kestrune
