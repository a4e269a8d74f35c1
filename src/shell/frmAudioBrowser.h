#pragma once
// The audio browser window: the program's one free-standing browser over the cart store, a thin,
// resizable host around the browser control (uAudioBrowser). It keeps its size within limits that
// follow the control's view mode, reports the chosen library reference and whether the user
// cancelled, and hides itself instead of closing when the user puts it away. The main window
// creates it hidden at start-up; it loads on first use and unloads only at shut-down.
#include <optional>

#include "console/ui/AudioBrowserWindow.h"

namespace kestrune {

class KeyPreview;
class uAudioBrowser;

class frmAudioBrowser : public AudioBrowserWindow {
  Q_OBJECT

 public:
  // The window's outer size limits in twips (the design's are those of view mode 2).
  struct SizeLimits {
    int minWidth = 5610;
    int minHeight = 2000;
    int maxWidth = 90000;
    int maxHeight = 90000;
    bool operator==(const SizeLimits&) const = default;
  };
  static constexpr int kDesignWidthTwips = 5430;  // client area as designed
  static constexpr int kDesignHeightTwips = 5535;
  // The limits that go with a view mode; none for a mode that keeps the limits as they are.
  static std::optional<SizeLimits> limitsOfViewMode(int viewMode);
  // The control's settings are kept under this application and section.
  static constexpr const char* kSettingsApplication = "Soundrack3";
  static constexpr const char* kSettingsSection = "AudioBrowser";

  explicit frmAudioBrowser(QWidget* parent = nullptr);
  ~frmAudioBrowser() override;

  QString HDReference() override;
  void setHDReference(const QString& reference) override;
  QString Description() const override { return description_; }
  void setDescription(const QString& description) override;
  bool Cancelled() const override { return cancelled_; }
  void Unload() override;

  bool isLoaded() const { return loaded_; }
  uAudioBrowser* browser() const { return ctlBrowser_; }
  const SizeLimits& limits() const { return limits_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ensureLoaded();
  void Form_Load();
  void Form_Activate();
  bool Form_KeyDown(QKeyEvent* key);
  void applyLimits(int viewMode);
  void putAway();
  void ctlBrowser_ItemChosen(const QString& reference);
  void ctlBrowser_ItemSelected(const QString& reference);

  uAudioBrowser* ctlBrowser_;
  KeyPreview* keyPreview_ = nullptr;
  SizeLimits limits_;
  QString description_;
  bool cancelled_ = false;
  bool loaded_ = false;
  bool loading_ = false;
};

}  // namespace kestrune
