/*
 * Computes the splash window's layout, texts and fade colours without touching a widget.
 * placeLogo() sets the logo's rectangle, and setNumberIcons() measures the window height and the
 * icon row from that rectangle's bottom, so the logo has to be placed first. SetIconInfo() then
 * fills icons of the current layout and remembers which one changed last.
 */
#include "shell/SplashModel.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "common/GeneralTools.h"
#include "platform/Paths.h"

namespace kestrune {

const QStringList& SplashModel::iconKeys() {
  static const QStringList keys{QStringLiteral("local"),        QStringLiteral("localon"),
                                QStringLiteral("playout"),      QStringLiteral("playouton"),
                                QStringLiteral("security"),     QStringLiteral("securityon"),
                                QStringLiteral("validate"),     QStringLiteral("validateon"),
                                QStringLiteral("opendatabase"), QStringLiteral("opendatabaseon")};
  return keys;
}

QStringList SplashModel::logoCandidates(const QString& programFolder, const QString& exeName) {
  // The parent folder is found by cutting the last path part, so the folder must come without a
  // trailing slash: "/opt/app" gives "/opt", but "/opt/app/" would give "/opt/app".
  const QString above = QFileInfo(programFolder).absolutePath();
  return {joinPath(programFolder, exeName + QStringLiteral(".bmp")),
          joinPath(programFolder, QStringLiteral("tools.bmp")), joinPath(programFolder, QStringLiteral("logo.bmp")),
          joinPath(above, QStringLiteral("tools.bmp")), joinPath(above, QStringLiteral("logo.bmp"))};
}

QString SplashModel::findLogoFile(const QString& programFolder, const QString& exeName, const QString& current) {
  for (const QString& candidate : logoCandidates(programFolder, exeName)) {
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return current;
}

// The top stays and only the left edge and size change. A logo of 6000 by 2670 gets left (7650 -
// 6000) * 2 / 3 = 1100; the label is then 1100 + 6000 - 1755 - 120 = 5225 wide, with its top at
// 1440 + 2670 - 630 = 3480.
void SplashModel::placeLogo(int logoWidth, int logoHeight) {
  logo_ = QRect((kClientWidth - logoWidth) * 2 / 3, logo_.top(), logoWidth, logoHeight);
  const int width = int(std::lround(double(logo_.left() + logo_.width() - 1755 - 120)));
  productName_ =
      QRect(120, logo_.top() + logo_.height() - productName_.height(), std::max(0, width), productName_.height());
}

QString SplashModel::versionText(int major, int minor, int revision) {
  return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString SplashModel::servicePackText(const QString& raw) {
  QString text = raw;
  const qsizetype nul = text.indexOf(QChar(0));
  if (nul >= 0) text.truncate(nul);
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma >= 0) text.truncate(comma);
  return text;
}

void SplashModel::setNumberIcons(int count) {
  const int logoBottom = logo_.top() + logo_.height();
  if (count <= 0) {
    for (Icon& icon : icons_) {
      icon.picture.clear();
      icon.visible = false;
      icon.caption.clear();
    }
    windowHeight_ = logoBottom + 1000;
    return;
  }
  windowHeight_ = logoBottom + 1720;
  // With 5 icons a cell is 7530 / 5 = 1506 wide. The first icon stands at 60 + (1506 - 480) / 2 =
  // 573 and the second at 2079; the first caption is 1446 wide and starts at 90, centred under its
  // icon.
  const int cell = int(std::lround(double(kClientWidth - 120) / count));
  while (createdIcons() < count) icons_.push_back(Icon{});
  for (int i = 1; i <= count; ++i) {
    Icon& icon = icons_[size_t(i - 1)];
    const int left = (i - 1) * cell + 60 + (cell - kIconSize) / 2;
    icon.place = QRect(left, windowHeight_ - 90 - kIconSize - kCaptionHeight, kIconSize, kIconSize);
    icon.visible = true;
    const int captionWidth = cell - 60;
    icon.captionPlace =
        QRect(left + (kIconSize - captionWidth) / 2, windowHeight_ - 90 - kCaptionHeight, captionWidth, kCaptionHeight);
    icon.captionVisible = true;
  }
  // The vector never shrinks. Icons beyond the count are hidden and lose their picture, ready to
  // be shown again by a larger layout.
  for (size_t i = size_t(count); i < icons_.size(); ++i) {
    icons_[i].picture.clear();
    icons_[i].visible = false;
    icons_[i].captionVisible = false;
  }
  storedCount_ = count;
}

bool SplashModel::SetIconInfo(int index, const QString& pictureKey, const QString& description) {
  // The stored count is 0 before the first layout, so even icon 1, which already exists, is
  // refused until then.
  if (index < 1 || index > storedCount_ || index > createdIcons()) return false;
  Icon& icon = icons_[size_t(index - 1)];
  const qsizetype key = iconKeys().indexOf(pictureKey.toLower());
  if (key >= 0) icon.picture = iconKeys()[key];
  icon.caption = description;
  lastIconChanged_ = index;
  return true;
}

// Starting from white, each channel falls from 255 to 45 in 42 rounds, and the 43rd stops at 43
// instead of 40. The 44th call leaves `changed` false, which tells the caller that the fade is
// over. Channels already below the target stay as they are.
quint32 SplashModel::fadeStep(quint32 colour, bool& changed) {
  int channel[3];
  GeneralTools::SplitColour(colour, channel[0], channel[1], channel[2]);
  int target[3];
  GeneralTools::SplitColour(kFadeTarget, target[0], target[1], target[2]);
  changed = false;
  for (int c = 0; c < 3; ++c) {
    if (channel[c] > target[c]) {
      channel[c] = GeneralTools::MaxLong(target[c], channel[c] - 5);
      changed = true;
    }
  }
  return quint32(channel[0]) | (quint32(channel[1]) << 8) | (quint32(channel[2]) << 16);
}

}  // namespace kestrune
