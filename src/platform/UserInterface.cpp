#include "platform/UserInterface.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "platform/ProgramIdentity.h"

namespace kestrune {

namespace {

class QtUserInterface : public UserInterface {
 public:
  int messageBox(const QString& text, int style, const QString& caption, QWidget* owner) override {
    QMessageBox box(owner);
    box.setText(text);
    box.setWindowTitle(caption.isEmpty() ? ProgramIdentity::current().title : caption);
    switch (style & 0x70) {
      case mb::Critical: box.setIcon(QMessageBox::Critical); break;
      case mb::Question: box.setIcon(QMessageBox::Question); break;
      case mb::Exclamation: box.setIcon(QMessageBox::Warning); break;
      case mb::Information: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    struct B { QMessageBox::StandardButton qt; int answer; };
    std::vector<B> buttons;
    switch (style & 0x7) {
      case mb::OkCancel: buttons = {{QMessageBox::Ok, mb::Ok}, {QMessageBox::Cancel, mb::Cancel}}; break;
      case mb::AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, mb::Abort}, {QMessageBox::Retry, mb::Retry}, {QMessageBox::Ignore, mb::Ignore}};
        break;
      case mb::YesNoCancel:
        buttons = {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}, {QMessageBox::Cancel, mb::Cancel}};
        break;
      case mb::YesNo: buttons = {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}}; break;
      case mb::RetryCancel: buttons = {{QMessageBox::Retry, mb::Retry}, {QMessageBox::Cancel, mb::Cancel}}; break;
      default: buttons = {{QMessageBox::Ok, mb::Ok}}; break;
    }
    for (const auto& b : buttons) box.addButton(b.qt);
    size_t def = (style & mb::DefaultButton3) ? 2 : (style & mb::DefaultButton2) ? 1 : 0;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].qt);
    const int result = box.exec();
    for (const auto& b : buttons)
      if (b.qt == result) return b.answer;
    return buttons.size() > 1 ? mb::Cancel : mb::Ok;
  }

  InputAnswer input(const InputRequest& r) override {
    InputAnswer a;
    bool ok = false;
    if (!r.choices.isEmpty()) {
      QString t = QInputDialog::getItem(r.owner, r.title, r.prompt, r.choices, 0, false, &ok);
      if (ok) {
        a.cancelled = false;
        a.text = t;
        a.index = int(r.choices.indexOf(t));
      }
      return a;
    }
    QString t = QInputDialog::getText(r.owner, r.title, r.prompt,
                                      r.passwordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password,
                                      r.suggested, &ok);
    if (ok) {
      a.cancelled = false;
      a.text = r.maxLength > 0 ? t.left(r.maxLength) : t;
    }
    return a;
  }

  QString chooseFile(const FileRequest& r) override {
    const QString start = r.fileName.isEmpty() ? r.folder : r.folder + QLatin1Char('/') + r.fileName;
    QString selected = r.selectedFilter;
    return r.save ? QFileDialog::getSaveFileName(r.owner, r.title, start, r.filter, &selected)
                  : QFileDialog::getOpenFileName(r.owner, r.title, start, r.filter, &selected);
  }
};

std::unique_ptr<UserInterface>& slot() {
  static std::unique_ptr<UserInterface> ui;
  return ui;
}

class UnattendedUserInterface : public UserInterface {
 public:
  int messageBox(const QString&, int style, const QString&, QWidget*) override { return unansweredAnswer(style); }
  InputAnswer input(const InputRequest&) override { return {}; }
  QString chooseFile(const FileRequest&) override { return {}; }
};

bool g_unattended = false;

// The answer of each button of a style, in the order the box shows them.
int buttonAnswer(int style, int index) {
  static const int answers[6][3] = {{mb::Ok, mb::Ok, mb::Ok},
                                    {mb::Ok, mb::Cancel, mb::Cancel},
                                    {mb::Abort, mb::Retry, mb::Ignore},
                                    {mb::Yes, mb::No, mb::Cancel},
                                    {mb::Yes, mb::No, mb::No},
                                    {mb::Retry, mb::Cancel, mb::Cancel}};
  const int buttons = style & 0x7;
  return answers[buttons < 6 ? buttons : 0][index];
}

int defaultButtonIndex(int style) { return (style & mb::DefaultButton3) ? 2 : (style & mb::DefaultButton2) ? 1 : 0; }

}  // namespace

int unansweredAnswer(int style) {
  switch (style & 0x7) {
    case mb::OkCancel:
    case mb::YesNoCancel:
    case mb::RetryCancel:
      return mb::Cancel;
    case mb::AbortRetryIgnore:
    case mb::YesNo:
      return buttonAnswer(style, defaultButtonIndex(style));
    default:
      return mb::Ok;
  }
}

void UserInterface::setUnattended(bool unattended) { g_unattended = unattended; }

bool UserInterface::unattended() { return g_unattended; }

UserInterface& UserInterface::current() {
  if (g_unattended) {
    static UnattendedUserInterface nobody;
    return nobody;
  }
  auto& s = slot();
  if (!s) s = std::make_unique<QtUserInterface>();
  return *s;
}

std::unique_ptr<UserInterface> UserInterface::install(std::unique_ptr<UserInterface> ui) {
  std::unique_ptr<UserInterface> previous = std::move(slot());
  slot() = std::move(ui);
  return previous;
}

int messageBox(const QString& text, int style, const QString& caption, QWidget* owner) {
  return UserInterface::current().messageBox(text, style, caption, owner);
}

int ScriptedUserInterface::messageBox(const QString& text, int style, const QString& caption, QWidget*) {
  messages.push_back({text, style, caption});
  if (!messageAnswers.empty()) {
    int a = messageAnswers.front();
    messageAnswers.pop_front();
    return a;
  }
  return buttonAnswer(style, defaultButtonIndex(style));
}

InputAnswer ScriptedUserInterface::input(const InputRequest& request) {
  inputs.push_back(request);
  if (onInput)
    if (auto a = onInput(request)) return *a;
  if (!inputAnswers.empty()) {
    InputAnswer a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
  }
  return {};
}

QString ScriptedUserInterface::chooseFile(const FileRequest& request) {
  files.push_back(request);
  if (!fileAnswers.empty()) {
    QString a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
  }
  return {};
}

ScopedScriptedUserInterface::ScopedScriptedUserInterface() {
  auto ui = std::make_unique<ScriptedUserInterface>();
  ui_ = ui.get();
  previous_ = UserInterface::install(std::move(ui));
}

ScopedScriptedUserInterface::~ScopedScriptedUserInterface() { UserInterface::install(std::move(previous_)); }

}  // namespace kestrune
