// Random templates rendered against a populated service, in every mode. Besides crashes it checks
// two rules against their plain statement, for numbers of any size: the item number of a NEXT
// tag (1 to 50 names an item, above names none, 0 or below means 1) and the DURATIONSECS of any
// float (the rounded value's whole digits; not a number or infinite gives "0"). The renderer is
// compiled in with float-cast-overflow checks, so an undefined conversion stops the run.
#include <QCoreApplication>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;

namespace {

cKIVService& service() {
  static int argc = 1;
  static char arg0[] = "fuzz_render";
  static char* argv[] = {arg0, nullptr};
  static QCoreApplication app(argc, argv);
  static cKIVService* s = [] {
    auto* svc = new cKIVService;
    for (int n = 1; n <= cKIVService::kItemSlots; n += 7) {
      auto item = PlayoutItem::create();
      item->itemType = n % 2 ? 7 : 4;
      item->itemTitle = QStringLiteral("Title <%1> & [x]").arg(n);
      item->artistName[0] = QStringLiteral("Artist %1").arg(n);
      item->cartNumber = QStringLiteral("C%1").arg(n);
      auto cart = PlayoutCart::create();
      cart->number = item->cartNumber;
      cart->pictureFileNames = {QStringLiteral("C:\\pics\\%1.jpg").arg(n)};
      item->cart = cart;
      svc->setNextItem(n, item);
      svc->setPreviousItem(n, item);
      if (n == 1) svc->SetCurrentItem(item);
    }
    svc->setComingSoonItem(PlayoutItem::create());
    return svc;
  }();
  return *s;
}

// The whole digits of an integer-valued double, by plain long multiplication.
QString wholeDigits(double r) {
  const bool negative = r < 0;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(r), &exponent);
  unsigned long long mantissa = static_cast<unsigned long long>(std::ldexp(fraction, 53));
  int shift = exponent - 53;
  if (shift < 0) {
    mantissa >>= -shift;  // exact: r has no fraction
    shift = 0;
  }
  std::vector<unsigned> limbs;  // base 1e9, least significant first
  for (unsigned long long m = mantissa; m; m /= 1000000000ull) limbs.push_back(unsigned(m % 1000000000ull));
  if (limbs.empty()) limbs.push_back(0);
  for (int k = 0; k < shift; ++k) {
    unsigned carry = 0;
    for (unsigned& l : limbs) {
      const unsigned long long v = 2ull * l + carry;
      l = unsigned(v % 1000000000ull);
      carry = unsigned(v / 1000000000ull);
    }
    if (carry) limbs.push_back(carry);
  }
  QString out = QString::number(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) out += QStringLiteral("%1").arg(limbs[i], 9, 10, QLatin1Char('0'));
  if (negative && out != QLatin1String("0")) out.prepend(QLatin1Char('-'));
  return out;
}

void checkItemNumber(const uint8_t* data, size_t size) {
  QString digits;
  for (size_t i = 0; i < size && digits.size() < 40; ++i) digits += QLatin1Char(char('0' + data[i] % 10));
  const bool negative = size > 0 && data[0] & 0x80;
  const QString tag =
      QStringLiteral("KIV_NEXT") + (negative ? QStringLiteral("-") : QString()) + digits + QStringLiteral("_ITEMTITLE");
  QString significant = digits;
  while (significant.startsWith(QLatin1Char('0'))) significant.remove(0, 1);
  QString expected;
  if (negative || significant.isEmpty())
    expected = service().NextItem(1)->itemTitle;
  else if (significant.size() > 2 || significant.toInt() > cKIVService::kItemSlots)
    expected = tag;
  else
    expected = service().NextItem(significant.toInt())->itemTitle;
  if (RenderFormatText(QLatin1Char('<') + tag + QLatin1Char('>'), service(), QString(), rendermode::Plain) != expected)
    std::abort();
}

void checkDuration(const uint8_t* data, size_t size) {
  if (size < 4) return;
  float seconds;
  std::memcpy(&seconds, data, 4);
  service().ComingSoonItem()->scheduledLength = seconds;
  const QString expected = std::isfinite(seconds) ? wholeDigits(std::nearbyint(double(seconds))) : QStringLiteral("0");
  if (RenderFormatText(QStringLiteral("<KIV_COMING_DURATIONSECS>"), service(), QString(), rendermode::Plain) !=
      expected)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 3;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  QStringList files;
  const QString own = text.left(text.size() / 2);
  RenderFormatText(text, service(), own, files, mode);
  UpgradeLegacyTags(text);
  checkItemNumber(data + 1, size - 1);
  checkDuration(data + 1, size - 1);
  return 0;
}
