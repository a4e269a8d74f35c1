#pragma once
// What the splash window shows and where, in twips (the window was designed in them): the logo
// search, the place of the logo and of the faded-in product acronym, the progress icons and
// their captions, and the steps of the fade. frmSplash shows it.
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrune {

class SplashModel {
 public:
  // Design sizes and places (twips).
  static constexpr int kClientWidth = 7650;
  static constexpr int kDesignClientHeight = 5175;
  static constexpr int kLogoTop = 1440;
  static constexpr int kDesignLogoLeft = 840;
  static constexpr int kProductNameHeight = 630;
  static constexpr int kIconSize = 480;
  static constexpr int kCaptionHeight = 435;
  // The colour the acronym fades to (&H2B2B2B) and starts from (the white background).
  static constexpr quint32 kFadeTarget = 0x2B2B2B;
  static constexpr quint32 kBackColour = 0xFFFFFF;

  // The picture keys of the progress icons: a step's picture and its "on" form.
  static const QStringList& iconKeys();

  // The logo files looked for, in this order: the program folder's "<executable>.bmp",
  // "tools.bmp" and "logo.bmp", then "tools.bmp" and "logo.bmp" in the folder above it.
  static QStringList logoCandidates(const QString& programFolder, const QString& exeName);
  // The first candidate that exists, or `current` when none does.
  static QString findLogoFile(const QString& programFolder, const QString& exeName, const QString& current = {});

  // The logo of the given size (twips), placed two thirds of the way across; the acronym's label
  // stands on the logo's bottom edge, from 120 twips to 1755 twips short of the logo's right edge.
  void placeLogo(int logoWidth, int logoHeight);
  QRect logo() const { return logo_; }
  QRect productName() const { return productName_; }

  // "Version " + major.minor.revision.
  static QString versionText(int major, int minor, int revision);
  // A service-pack text as the window shows it: up to the first NUL, cut before the first comma.
  static QString servicePackText(const QString& raw);

  // One progress icon and its caption.
  struct Icon {
    QString picture;  // the key of its picture, "" for none
    QString caption;
    bool visible = false;
    bool captionVisible = false;
    QRect place;
    QRect captionPlace;
  };
  // The icons created so far (icon 1 exists from the start), numbered from 1.
  const std::vector<Icon>& icons() const { return icons_; }
  const Icon& icon(int number) const { return icons_.at(size_t(number - 1)); }
  int createdIcons() const { return int(icons_.size()); }

  // The stored icon count: the last count other than 0 that was laid out.
  int NumberIcons() const { return storedCount_; }
  // Lays out `count` icons in equal cells across the window (0: hides and empties them all and
  // makes the window shorter; the stored count stays).
  void setNumberIcons(int count);
  // The window's height (twips) that the last layout asked for.
  int windowHeight() const { return windowHeight_; }

  // Gives icon `index` a picture and a caption when 1 <= index <= the stored count; a key that
  // is not one of iconKeys() (in any case) leaves the picture as it was. True when the icon changed.
  bool SetIconInfo(int index, const QString& pictureKey, const QString& description);
  int LastIconChangedIndex() const { return lastIconChanged_; }
  void setLastIconChangedIndex(int index) { lastIconChanged_ = index; }

  // One round of the fade: each channel above the target's comes 5 nearer (not past it).
  // Returns the new colour (0x00BBGGRR) and sets `changed` when a channel moved.
  static quint32 fadeStep(quint32 colour, bool& changed);

 private:
  QRect logo_{kDesignLogoLeft, kLogoTop, 6000, 2670};
  QRect productName_{300, 3420, 4800, kProductNameHeight};
  std::vector<Icon> icons_{Icon{}};
  int storedCount_ = 0;
  int windowHeight_ = kDesignClientHeight;
  int lastIconChanged_ = 0;
};

}  // namespace kestrune
