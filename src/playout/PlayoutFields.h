#pragma once
// Inner workings shared by items and carts: a table of stored fields, each with its name, kind
// and storage, from which property reading, XML and the item text form are built.
#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::playoutfields {

enum class Kind { Str, I32, I16, F32, Bool, Date, DateTime };

template <class T>
struct Field {
  const char* name;  // as written in the text form and XML ("ItemTitle", "ArtistName" + "_n")
  Kind kind;
  int count;                   // 0: one value; n: positions 1 to n
  void* (*at)(T&, int index);  // the storage of a position (0-based; 0 for a single value)
};

QVariant toVariant(Kind kind, const void* p);
// Exact text of a stored value (dates in UTC ISO form with milliseconds, floats with nine digits).
QString toText(Kind kind, const void* p);
// Reads a stored value from its text; false (storage untouched) when the text does not fit.
bool fromText(Kind kind, void* p, QStringView text);
bool equal(Kind kind, const void* a, const void* b);

// The name of one position of a field: "ArtistName_2"; the name itself for a single value.
QString positionName(const char* name, int count, int index);

// A position argument: the first argument as a whole number (a number or a numeric text), or
// `fallback` when there is none. False when it is not a number in 1..max.
bool positionArg(const QVariantList& args, int max, int fallback, int* position);
// Any one number argument ("style"), `fallback` when absent; false when it is no number.
bool numberArg(const QVariantList& args, int fallback, int* value);

// Key -> index, compared without regard to case (ASCII), found without allocating.
class KeyIndex {
 public:
  void add(const QString& key, int index);
  int find(QStringView key) const;  // -1 when absent

 private:
  static constexpr quint32 kSlots = 256;  // open addressing; at least four times the keys of any table
  struct Slot {
    quint32 hash = 0;
    int index = -1;
    std::u16string key;  // upper case
  };
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

// Whether a stored field can be read with these arguments: a single value takes none, a field
// with positions takes one (default 1). Gives the 1-based position.
template <class T>
bool storedArgsFit(const Field<T>& f, const QVariantList& args, int* position) {
  *position = 1;
  if (f.count == 0) return args.isEmpty();
  return positionArg(args, f.count, 1, position);
}

// Reads the stored field number `i` (see storedArgsFit). False when there is no such field or the
// arguments do not fit.
template <class T>
bool readStoredAt(const std::vector<Field<T>>& fields, int i, const T& obj, const QVariantList& args, QVariant* out) {
  if (i < 0 || static_cast<size_t>(i) >= fields.size()) return false;
  const Field<T>& f = fields[static_cast<size_t>(i)];
  int pos = 1;
  if (!storedArgsFit(f, args, &pos)) return false;
  *out = toVariant(f.kind, f.at(const_cast<T&>(obj), pos - 1));
  return true;
}

// Adds one child element per stored field (every position) to `parent`.
template <class T>
void appendStored(const std::vector<Field<T>>& fields, const T& obj, QDomDocument& doc, QDomNode parent);

QDomElement appendElement(QDomDocument& doc, QDomNode parent, const QString& name, const QString& text);

template <class T>
void appendStored(const std::vector<Field<T>>& fields, const T& obj, QDomDocument& doc, QDomNode parent) {
  for (const Field<T>& f : fields) {
    const int n = f.count == 0 ? 1 : f.count;
    for (int i = 0; i < n; ++i) {
      appendElement(doc, parent, positionName(f.name, f.count, i), toText(f.kind, f.at(const_cast<T&>(obj), i)));
    }
  }
}

}  // namespace kestrune::playoutfields
