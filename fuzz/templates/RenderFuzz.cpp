// Random templates rendered against a populated service, in every mode.
#include <QCoreApplication>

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
    return svc;
  }();
  return *s;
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
  return 0;
}
