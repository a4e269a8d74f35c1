#include "playout/PlayoutFields.h"

#include <charconv>
#include <cmath>

namespace kestrune::playoutfields {

QVariant toVariant(Kind kind, const void* p) {
  switch (kind) {
    case Kind::Str:
      return *static_cast<const QString*>(p);
    case Kind::I32:
      return *static_cast<const qint32*>(p);
    case Kind::I16:
      return static_cast<qint32>(*static_cast<const qint16*>(p));
    case Kind::F32:
      return *static_cast<const float*>(p);
    case Kind::Bool:
      return *static_cast<const bool*>(p);
    case Kind::Date:
      return *static_cast<const QDate*>(p);
    case Kind::DateTime:
      return *static_cast<const QDateTime*>(p);
  }
  return {};
}

QString toText(Kind kind, const void* p) {
  switch (kind) {
    case Kind::Str:
      return *static_cast<const QString*>(p);
    case Kind::I32:
      return QString::number(*static_cast<const qint32*>(p));
    case Kind::I16:
      return QString::number(*static_cast<const qint16*>(p));
    case Kind::F32: {
      // The shortest text that reads back as the same float ("213.1", not "213.100006").
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, *static_cast<const float*>(p));
      return QString::fromLatin1(buf, r.ptr - buf);
    }
    case Kind::Bool:
      return *static_cast<const bool*>(p) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Date: {
      const QDate& d = *static_cast<const QDate*>(p);
      return d.isValid() ? d.toString(Qt::ISODate) : QString();
    }
    case Kind::DateTime: {
      const QDateTime& dt = *static_cast<const QDateTime*>(p);
      return dt.isValid() ? dt.toUTC().toString(Qt::ISODateWithMs) : QString();
    }
  }
  return {};
}

bool fromText(Kind kind, void* p, QStringView text) {
  bool ok = false;
  switch (kind) {
    case Kind::Str:
      *static_cast<QString*>(p) = text.toString();
      return true;
    case Kind::I32: {
      const int v = text.trimmed().toInt(&ok);
      if (ok) *static_cast<qint32*>(p) = v;
      return ok;
    }
    case Kind::I16: {
      const short v = text.trimmed().toShort(&ok);
      if (ok) *static_cast<qint16*>(p) = v;
      return ok;
    }
    case Kind::F32: {
      const float v = text.trimmed().toFloat(&ok);
      if (ok && std::isfinite(v)) {
        *static_cast<float*>(p) = v;
        return true;
      }
      return false;
    }
    case Kind::Bool: {
      const QStringView t = text.trimmed();
      if (t == u"1" || t == u"-1" || t.compare(u"true", Qt::CaseInsensitive) == 0) {
        *static_cast<bool*>(p) = true;
        return true;
      }
      if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0) {
        *static_cast<bool*>(p) = false;
        return true;
      }
      return false;
    }
    case Kind::Date: {
      if (text.size() > 64) return false;
      const QDate d = QDate::fromString(text.trimmed().toString(), Qt::ISODate);
      if (!d.isValid()) return false;
      *static_cast<QDate*>(p) = d;
      return true;
    }
    case Kind::DateTime: {
      if (text.size() > 64) return false;
      QDateTime dt = QDateTime::fromString(text.trimmed().toString(), Qt::ISODateWithMs);
      if (!dt.isValid()) return false;
      *static_cast<QDateTime*>(p) = dt.toLocalTime();
      return true;
    }
  }
  return false;
}

bool equal(Kind kind, const void* a, const void* b) {
  switch (kind) {
    case Kind::Str:
      return *static_cast<const QString*>(a) == *static_cast<const QString*>(b);
    case Kind::I32:
      return *static_cast<const qint32*>(a) == *static_cast<const qint32*>(b);
    case Kind::I16:
      return *static_cast<const qint16*>(a) == *static_cast<const qint16*>(b);
    case Kind::F32:
      return *static_cast<const float*>(a) == *static_cast<const float*>(b);
    case Kind::Bool:
      return *static_cast<const bool*>(a) == *static_cast<const bool*>(b);
    case Kind::Date:
      return *static_cast<const QDate*>(a) == *static_cast<const QDate*>(b);
    case Kind::DateTime: {
      const QDateTime& x = *static_cast<const QDateTime*>(a);
      const QDateTime& y = *static_cast<const QDateTime*>(b);
      if (x.isValid() != y.isValid()) return false;
      return !x.isValid() || x == y;
    }
  }
  return false;
}

QString positionName(const char* name, int count, int index) {
  QString n = QString::fromLatin1(name);
  if (count > 0) n += QLatin1Char('_') + QString::number(index + 1);
  return n;
}

static bool wholeNumber(const QVariant& v, int* out) {
  bool ok = false;
  double d = 0;
  if (v.typeId() == QMetaType::QString) {
    d = v.toString().trimmed().toDouble(&ok);
  } else {
    d = v.toDouble(&ok);
  }
  if (!ok || !std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) return false;
  *out = static_cast<int>(std::lround(d));
  return true;
}

bool positionArg(const QVariantList& args, int max, int fallback, int* position) {
  if (args.size() > 1) return false;
  int p = fallback;
  if (!args.isEmpty() && !wholeNumber(args.first(), &p)) return false;
  if (p < 1 || p > max) return false;
  *position = p;
  return true;
}

bool numberArg(const QVariantList& args, int fallback, int* value) {
  if (args.size() > 1) return false;
  int v = fallback;
  if (!args.isEmpty() && !wholeNumber(args.first(), &v)) return false;
  *value = v;
  return true;
}

void KeyIndex::add(const QString& key, int index) {
  keys_.push_back(key.toUpper().toStdU16String());
  map_.emplace(std::u16string_view(keys_.back()), index);
}

int KeyIndex::find(QStringView key) const {
  constexpr qsizetype kMax = 64;
  if (key.isEmpty() || key.size() > kMax) return -1;
  char16_t buf[kMax];
  for (qsizetype i = 0; i < key.size(); ++i) {
    char16_t c = key[i].unicode();
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    buf[i] = c;
  }
  auto it = map_.find(std::u16string_view(buf, static_cast<size_t>(key.size())));
  return it == map_.end() ? -1 : it->second;
}

QDomElement appendElement(QDomDocument& doc, QDomNode parent, const QString& name, const QString& text) {
  QDomElement e = doc.createElement(name);
  if (!text.isEmpty()) e.appendChild(doc.createTextNode(text));
  parent.appendChild(e);
  return e;
}

}  // namespace kestrune::playoutfields
