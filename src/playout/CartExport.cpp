// Cart numbers as typed and the cart archives of support files.
#include <QFileInfo>
#include <QSet>

#include "common/FileSystemTools.h"
#include "playout/CartStore.h"
#include "playout/ZipWriter.h"

namespace kestrune {

namespace {
constexpr int kLongestCartNumber = 10;
}

QString CartStore::CartNumberMask(int) { return QString(kLongestCartNumber, QLatin1Char('A')); }

bool CartStore::IsValidCartNumber(const QString& number) {
  if (number.isEmpty() || number.size() > kLongestCartNumber) return false;
  for (const QChar c : number) {
    // The explicit ranges admit ASCII only; QChar's own letter test would also accept characters
    // such as 'é'.
    const bool letterOrDigit = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (!letterOrDigit) return false;
  }
  return true;
}

QString CartStore::CartFileName(const QString& key, int options) const {
  const PlayoutCartPtr cart = lookup(key, options);
  return cart ? cart->audioFileName : QString();
}

bool CartStore::ExportCart(QWidget*, const QString& number, const QString& archiveFileName, int* status) const {
  auto fail = [status](int s) {
    if (status) *status = s;
    return false;
  };
  int found = kNotFound;
  const PlayoutCartPtr cart = lookup(number, kByCartNumber, &found);
  // The look-up's own status, such as kNotFound or kStoreClosed, goes to the caller unchanged.
  if (!cart) return fail(found);
  // Tested before the ZipWriter is constructed, so a cart without readable audio never gets as far
  // as the archive file.
  if (!cart->audioFileExists() || !QFileInfo(cart->audioFileName).isReadable()) return fail(kNoAudio);

  ZipWriter zip(archiveFileName);
  bool ok = zip.isOpen() && zip.addFile(FileSystemTools::FileNameOf(cart->audioFileName), cart->audioFileName);
  QSet<QString> pictureNames;
  for (const QString& picture : cart->pictureFileNames) {
    if (!ok) break;
    // A picture that no longer exists is skipped and does not fail the export.
    if (!QFileInfo(picture).isFile()) continue;
    QString name = FileSystemTools::FileNameOf(picture);
    // Pictures from different folders may share a file name, and names differing only in case
    // count as equal. With "Front.jpg" already taken, the next one becomes "Front (2).jpg" and a
    // third "Front (3).jpg".
    for (int n = 2; pictureNames.contains(name.toLower()); ++n) {
      const QString extension = FileSystemTools::ExtensionOf(picture);
      name = QStringLiteral("%1 (%2)").arg(FileSystemTools::BaseNameOf(picture)).arg(n) +
             (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    }
    pictureNames.insert(name.toLower());
    ok = zip.addFile(QStringLiteral("Pictures/") + name, picture);
  }
  ok = ok && zip.addData(QStringLiteral("Cart.xml"), cart->xml().toByteArray(2));
  // Closing counts as part of writing: if it fails, the export reports kWriteFailed even though
  // every entry was added.
  ok = ok && zip.close();
  if (!ok) return fail(kWriteFailed);
  if (status) *status = kFound;
  return true;
}

}  // namespace kestrune
