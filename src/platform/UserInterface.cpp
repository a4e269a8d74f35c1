/*
 * Routes box requests to the interface now in force and works out the answer when nobody gives
 * one. current() picks in a fixed order: the silent interface while the unattended flag is set,
 * then the one held in slot(), then the windowless fallback. Both silent interfaces answer through
 * unansweredAnswer(), while the scripted one uses queued answers first and then the default
 * button. The flag and the slot are shared by the whole process.
 */
#include "platform/UserInterface.h"

#include "platform/ProgramIdentity.h"

namespace kestrune {

namespace {

// Where nothing is installed (a program without windows, or a library's own copy of this layer)
// nobody is there to answer: the text goes to the warnings, as a box closed without a click.
class NoWindowsUserInterface : public UserInterface {
 public:
  int messageBox(const QString& text, int style, const QString& caption, QWidget*) override {
    qWarning("%s: %s", qUtf8Printable(caption.isEmpty() ? ProgramIdentity::current().title : caption),
             qUtf8Printable(text));
    return unansweredAnswer(style);
  }
  InputAnswer input(const InputRequest&) override { return {}; }
  QString chooseFile(const FileRequest&) override { return {}; }
  bool reachesAPerson() const override { return false; }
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
  bool reachesAPerson() const override { return false; }
};

bool g_unattended = false;

// The answer of each button of a style, in the order the box shows them.
int buttonAnswer(int style, int index) {
  // Rows follow the button numbers 0 to 5, and short rows repeat their last answer so that index 2
  // stays valid: style 4 + 512 gives row 4, index 2, which is No. Button values 6 and 7 use the Ok
  // row.
  static const int answers[6][3] = {{mb::Ok, mb::Ok, mb::Ok},           {mb::Ok, mb::Cancel, mb::Cancel},
                                    {mb::Abort, mb::Retry, mb::Ignore}, {mb::Yes, mb::No, mb::Cancel},
                                    {mb::Yes, mb::No, mb::No},          {mb::Retry, mb::Cancel, mb::Cancel}};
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
    case mb::YesNo:
      // A question nobody answered starts nothing, whatever its default: every Yes of the
      // program's questions begins work (an upload, a folder, a wait), which a close must not.
      return mb::No;
    case mb::AbortRetryIgnore:
      // With no Cancel button here, the default decides: style 2 + 256 gives index 1, Retry.
      return buttonAnswer(style, defaultButtonIndex(style));
    default:
      return mb::Ok;
  }
}

void UserInterface::setUnattended(bool unattended) { g_unattended = unattended; }

bool UserInterface::unattended() { return g_unattended; }

UserInterface& UserInterface::current() {
  // Checked before the slot, so the installed interface is kept and is in force again once the
  // flag is cleared.
  if (g_unattended) {
    static UnattendedUserInterface nobody;
    return nobody;
  }
  auto& s = slot();
  return s ? *s : withoutWindows();
}

UserInterface& UserInterface::withoutWindows() {
  static NoWindowsUserInterface nobody;
  return nobody;
}

bool UserInterface::boxesCanBeShown() { return current().reachesAPerson(); }

// The caller owns what comes back, and references obtained earlier from current() die with it.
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
  // Unlike unansweredAnswer(), a Yes/No box (style 4) answers Yes here unless the style makes
  // another button the default.
  return buttonAnswer(style, defaultButtonIndex(style));
}

InputAnswer ScriptedUserInterface::input(const InputRequest& request) {
  inputs.push_back(request);
  // A hook that returns nothing falls through to the queue; one that answers leaves the queue
  // untouched.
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

// install() hands back the scripted interface, which is destroyed here with its records, so nested
// scopes must end in reverse order.
ScopedScriptedUserInterface::~ScopedScriptedUserInterface() { UserInterface::install(std::move(previous_)); }

}  // namespace kestrune
