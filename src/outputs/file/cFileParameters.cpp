/*
 * Supplies the default simple-text template and keeps the stored folder parts in step with the two
 * file names.
 */
#include "outputs/file/cFileParameters.h"

namespace kestrune {

QString cFileParameters::DefaultSimpleTextFormat() {
  return QStringLiteral(
      "[(<KIV_NOW_ITEMTYPE>=Song)<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>...<KIV_NOW_NOTES>]"
      "[(<KIV_NOW_ITEMTYPE>!=Song)<KIV_NOW_ITEMTITLE>]"
      "[(<KIV_COMING_ARTISTNAMES>!=)(Coming soon, <KIV_COMING_ARTISTNAMES>)]");
}

void cFileParameters::setSourceFileName(const QString& name) {
  sourceFileName_ = name;
  SourcePath = GetPathPart(name);
}

void cFileParameters::setDestinationFileName(const QString& name) {
  destinationFileName_ = name;
  DestinationPath = GetPathPart(name);
}

QString cFileParameters::GetPathPart(const QString& name) {
  // A missing separator gives -1, so the larger index wins. For "C:\web/now.htm" that is 6, and
  // the first 7 characters "C:\web/" are returned.
  const qsizetype last = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
  return last < 0 ? QString() : name.left(last + 1);
}

}  // namespace kestrune
