/*
 * Shows start-up progress in a single program-wide window and fades the acronym in once. Layout
 * comes from the model in twips and is turned into pixels here. Icon changes go into the model
 * first, and applyIcons() then copies its whole state onto the labels. The fade runs the event
 * loop between steps, so other code, including unload(), can run before it ends.
 */
#include "shell/frmSplash.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSysInfo>

#include "common/DateTimeTools.h"
#include "common/GeneralTools.h"
#include "platform/ProgramIdentity.h"
#include "shell/ShellFonts.h"

// Called from the constructor and also from iconPicture(), which is static and may run before a
// splash window exists.
static void initShellResources() { Q_INIT_RESOURCE(Shell); }

namespace kestrune {

namespace {

// A guarded pointer turns null when the window is deleted by another route, so load() then builds
// a new one.
QPointer<frmSplash> g_splash;

QColor fromWindowsColour(quint32 colour) {
  int r = 0, g = 0, b = 0;
  GeneralTools::SplitColour(colour, r, g, b);
  return QColor(r, g, b);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  label->setAlignment(alignment);
  return label;
}

}  // namespace

// ---- The program's instance -------------------------------------------------------------------

frmSplash* frmSplash::load() {
  // Repeated calls return the same window; after unload() the next call creates a fresh one with a
  // new fade.
  if (!g_splash) g_splash = new frmSplash;
  return g_splash;
}

frmSplash* frmSplash::loaded() { return g_splash; }

void frmSplash::unload() {
  if (!g_splash) return;
  frmSplash* splash = g_splash;
  // Cleared before hiding and deleting, so code that runs during the teardown already gets none
  // from loaded().
  g_splash = nullptr;
  splash->hide();
  delete splash;
}

// ---- Initialisation and load ------------------------------------------------------------------

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  initShellResources();
  setObjectName(QStringLiteral("frmSplash"));
  // Keeps the splash from taking the keyboard focus from another window when it appears.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setFont(designFont(8.25));

  const ProgramIdentity& id = ProgramIdentity::current();
  LogoFilename = SplashModel::findLogoFile(id.programFolder(), id.exeName, LogoFilename);

  picCompany_ = new QWidget(this);
  picCompany_->setObjectName(QStringLiteral("picCompany"));
  picCompany_->setAutoFillBackground(true);
  QPalette strip = picCompany_->palette();
  strip.setColor(QPalette::Window, Qt::black);
  strip.setColor(QPalette::WindowText, Qt::white);
  picCompany_->setPalette(strip);
  lblCompany_ = makeLabel(picCompany_, QStringLiteral("lblCompany"), QString(), designFont(18, true));
  Image2_ = new QLabel(picCompany_);
  Image2_->setObjectName(QStringLiteral("Image2"));
  Image2_->setPixmap(QPixmap(QStringLiteral(":/kestrune/shell/pictures/company.svg")));

  imgLogo_ = new QLabel(this);
  imgLogo_->setObjectName(QStringLiteral("imgLogo"));
  imgLogo_->setPixmap(QPixmap(QStringLiteral(":/kestrune/shell/pictures/logo.svg")));
  lblProductName_ = makeLabel(this, QStringLiteral("lblProductName"), QString(), designFont(26.25, true),
                              Qt::AlignRight | Qt::AlignVCenter);
  lblProductName_->setAttribute(Qt::WA_TranslucentBackground);
  lblVersion_ = makeLabel(this, QStringLiteral("lblVersion"), QString(), designFont(15.75, true));
  lblCopyright_ =
      makeLabel(this, QStringLiteral("lblCopyright"), QString(), designFont(8.25), Qt::AlignRight | Qt::AlignTop);
  lblPlatform_ = makeLabel(this, QStringLiteral("lblPlatform"), QStringLiteral("Platform"), designFont(12, true));
  lblPlatformSP_ = makeLabel(this, QStringLiteral("lblPlatformSP"), QStringLiteral("Service Pack"), designFont(8.25));
  lblStatus_ = makeLabel(this, QStringLiteral("lblStatus"), QStringLiteral("Loading"), designFont(8.25),
                         Qt::AlignRight | Qt::AlignTop);

  // Icon 1 and its caption exist from the start, hidden.
  imgIcon_.push_back(new QLabel(this));
  // The two vectors grow in pairs, so one index serves an icon and its caption.
  lblIconDescription_.push_back(new QLabel(this));
  imgIcon_[0]->hide();
  lblIconDescription_[0]->hide();

  // Needs every label above to exist.
  Form_Load();
}

// The labels are still alive here, since the base class deletes the children after this body. Only
// the program's own instance clears g_splash; another splash window leaves it alone.
frmSplash::~frmSplash() {
  Form_Unload();
  if (g_splash == this) g_splash = nullptr;
}

// There are 1440 twips to the inch, and adding 720 rounds to the nearest pixel: 100 twips at 96
// dpi give (9600 + 720) / 1440 = 7. The way back, twipsX() and twipsY(), cuts off fractions
// instead.
int frmSplash::pxX(int twips) const { return (twips * logicalDpiX() + 720) / 1440; }
int frmSplash::pxY(int twips) const { return (twips * logicalDpiY() + 720) / 1440; }
int frmSplash::twipsX(int pixels) const { return pixels * 1440 / logicalDpiX(); }
int frmSplash::twipsY(int pixels) const { return pixels * 1440 / logicalDpiY(); }
QRect frmSplash::px(const QRect& t) const { return QRect(pxX(t.x()), pxY(t.y()), pxX(t.width()), pxY(t.height())); }

void frmSplash::Form_Load() {
  // 1. The logo file, when it is a picture; the stored logo stays otherwise.
  if (!LogoFilename.isEmpty()) {
    const QPixmap picture(LogoFilename);
    // A file that cannot be read as a picture gives a null pixmap.
    if (!picture.isNull()) imgLogo_->setPixmap(picture);
  }
  // Read after the possible swap, so the layout fits the picture really shown.
  const QSize logoPixels = imgLogo_->pixmap().size();
  // 2-3. Logo two thirds across, the acronym on its bottom edge.
  model_.placeLogo(twipsX(logoPixels.width()), twipsY(logoPixels.height()));
  // Only the position comes from the model; the size stays the pixmap's own, free of rounding
  // through twips.
  imgLogo_->setGeometry(QRect(QPoint(pxX(model_.logo().left()), pxY(model_.logo().top())), logoPixels));
  lblProductName_->setGeometry(px(model_.productName()));
  lblProductName_->raise();
  // 4-5. The acronym starts in the background's colour, so the fade starts from invisible.
  if (!faded_) setProductNameColour(SplashModel::kBackColour);
  lblProductName_->setText(QStringLiteral("KIV"));
  // 6.
  setNumberIcons(model_.NumberIcons());
  // 7-9. The version information.
  const ProgramIdentity& id = ProgramIdentity::current();
  lblVersion_->setText(SplashModel::versionText(id.major, id.minor, id.revision));
  lblVersion_->move(pxX(5280), pxY(120));
  lblVersion_->adjustSize();
  lblCompany_->setText(id.companyName + QLatin1Char(' '));
  lblCompany_->move(pxX(660), pxY(60));
  // The label must have its final width before the black strip is measured from it on the next
  // line.
  lblCompany_->adjustSize();
  picCompany_->setGeometry(0, 0, lblCompany_->x() + lblCompany_->width() + pxX(120), pxY(615));
  Image2_->setGeometry(px(QRect(60, 60, 480, 480)));
  lblCopyright_->setText(id.legalCopyright);
  lblCopyright_->setGeometry(px(QRect(4500, 600, 3045, 255)));
  // 10-11. The platform: the system's own name (the Windows version table cannot apply here) and
  // its kernel in place of the service pack.
  const QString name = QSysInfo::prettyProductName();
  // With an empty name the label keeps the text "Platform" it was created with.
  if (!name.isEmpty()) lblPlatform_->setText(name);
  lblPlatform_->move(pxX(60), pxY(660));
  lblPlatform_->adjustSize();
  lblPlatformSP_->setText(
      SplashModel::servicePackText(QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()));
  lblPlatformSP_->move(pxX(45), pxY(960));
  lblPlatformSP_->adjustSize();
  lblStatus_->setGeometry(px(QRect(4620, 900, 2895, 255)));
  // 12.
  setNumberIcons(0);
}

void frmSplash::Form_Unload() {
  setNumberIcons(0);
  setLastIconChangedIndex(0);
}

// ---- Status and icons -------------------------------------------------------------------------

void frmSplash::SetCurrentAction(const QString& action) {
  lblStatus_->setText(action);
  // setText() only schedules a paint for the event loop; repaint() draws immediately.
  lblStatus_->repaint();
}

void frmSplash::setNumberIcons(int count) {
  model_.setNumberIcons(count);
  applyIcons();
}

void frmSplash::SetIconInfo(int index, const QString& iconReference, const QString& iconDescription) {
  // A refused index ends here, before it is used on the label vector below.
  if (!model_.SetIconInfo(index, iconReference, iconDescription)) return;
  applyIcons();
  imgIcon_[size_t(index - 1)]->repaint();
}

QPixmap frmSplash::iconPicture(const QString& key) {
  initShellResources();
  // Checked before the path is built, so only known keys reach the resources.
  if (!SplashModel::iconKeys().contains(key)) return {};
  return QPixmap(QStringLiteral(":/kestrune/shell/pictures/") + key + QStringLiteral(".svg"));
}

// Brings all labels in line with the model and can be called at any time. Labels are added when
// the model has more icons than the window, but not deleted when the count falls; surplus ones are
// hidden through the model's visible flags.
void frmSplash::applyIcons() {
  while (imgIcon_.size() < size_t(model_.createdIcons())) {
    auto* icon = new QLabel(this);
    auto* caption = new QLabel(this);
    imgIcon_.push_back(icon);
    lblIconDescription_.push_back(caption);
  }
  for (int i = 1; i <= model_.createdIcons(); ++i) {
    const SplashModel::Icon& state = model_.icon(i);
    QLabel* icon = imgIcon_[size_t(i - 1)];
    QLabel* caption = lblIconDescription_[size_t(i - 1)];
    icon->setObjectName(QStringLiteral("imgIcon%1").arg(i));
    caption->setObjectName(QStringLiteral("lblIconDescription%1").arg(i));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setWordWrap(true);
    if (state.picture.isEmpty())
      icon->clear();
    else
      icon->setPixmap(iconPicture(state.picture));
    icon->setGeometry(px(state.place));
    icon->setVisible(state.visible);
    caption->setText(state.caption);
    caption->setGeometry(px(state.captionPlace));
    caption->setVisible(state.captionVisible);
  }
  // Sets minimum and maximum size together, so the window cannot be resized by the user.
  setFixedSize(pxX(SplashModel::kClientWidth), pxY(model_.windowHeight()));
}

QLabel* frmSplash::imgIcon(int number) const {
  // Numbers start at 1. The lower test is needed because 0 would pass the size test and then index
  // before the first element.
  return number >= 1 && size_t(number) <= imgIcon_.size() ? imgIcon_[size_t(number - 1)] : nullptr;
}

QLabel* frmSplash::lblIconDescription(int number) const {
  return number >= 1 && size_t(number) <= lblIconDescription_.size() ? lblIconDescription_[size_t(number - 1)]
                                                                     : nullptr;
}

// ---- Showing, front and fade ------------------------------------------------------------------

void frmSplash::setFloating(bool floating) {
  floating_ = floating;
  // Read before the flag changes, because afterwards the window is hidden.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, floating);
  // Changing a window's flags hides it; put it back without activating it.
  if (visible) show();
  raise();
}

void frmSplash::showModeless() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  // Must be read before show(), which would make it false every time.
  const bool first = !isVisible();
  show();
  raise();
  // The offscreen and some other platforms never activate a window that does not ask for it: the
  // first show counts as the activation.
  if (first) Form_Activate();
}

// Runs for each activation; faded_ keeps the fade from starting again.
bool frmSplash::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(e);
}

void frmSplash::Form_Activate() {
  FadeInProductName();
  // Lets waiting paint events through before start-up carries on.
  QCoreApplication::processEvents();
}

quint32 frmSplash::productNameColour() const {
  const QColor c = lblProductName_->palette().color(QPalette::WindowText);
  // Red sits in the lowest byte: red 255, green 128, blue 0 give 255 + 128 * 256 = 33023, or
  // 0x0080FF.
  return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

void frmSplash::setProductNameColour(quint32 colour) {
  QPalette pal = lblProductName_->palette();
  pal.setColor(QPalette::WindowText, fromWindowsColour(colour));
  lblProductName_->setPalette(pal);
}

// Blocks its caller until the fade is done, while events are still handled during the pauses.
void frmSplash::FadeInProductName() {
  if (faded_) return;
  // Set first: the pauses run the event loop, which may activate the window again.
  faded_ = true;
  QPointer<frmSplash> self(this);
  // Starts from the colour the label has now, which Form_Load() set to the background's.
  quint32 colour = productNameColour();
  bool changed = true;
  while (changed) {
    // fadeStep() returns the next colour and reports through changed whether there was a step
    // left; the pass that finds none paints nothing and ends the loop.
    colour = SplashModel::fadeStep(colour, changed);
    if (changed) {
      setProductNameColour(colour);
      lblProductName_->repaint();
    }
    DateTimeTools::Pause(0.01, false);
    // The guarded pointer is null once the window has been deleted during the pause, and no member
    // may be touched after that.
    if (!self) return;  // unloaded meanwhile
  }
}

void frmSplash::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // The fixed single border.
  QPainter p(this);
  p.setPen(QColor(0x40, 0x40, 0x40));
  // A one-pixel outline is drawn one pixel beyond the rectangle's width and height. For a window
  // 100 wide the rectangle is 99 wide, which puts the right edge on column 99, the last visible
  // one.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace kestrune
