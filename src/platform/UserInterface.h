#pragma once
// Message boxes, input boxes, list choosers and file choosers go through this one interface so
// that tests can replace it with scripted answers: no test may hang on a modal window.
// Styles and answers use the Windows program's message-box numbers.
// The interface itself needs no window library: the programs install the one that shows windows
// (widgets/DialogUserInterface.h) at start-up.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace kestrune {

namespace mb {
// Buttons (low bits of the style).
constexpr int OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
// Icons.
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
// Default button.
constexpr int DefaultButton2 = 256, DefaultButton3 = 512;
// Answers.
constexpr int Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace mb

struct InputRequest {
  QString prompt;
  QString title;
  QString suggested;
  int maxLength = 0;   // 0: no limit
  QChar passwordChar;  // non-null: the answer is not echoed
  bool modal = true;
  QStringList choices;  // list chooser / combo modes: the texts offered
  int mode = 0;         // the input box's mode (text, combo, list, ...), see the input box
  QWidget* owner = nullptr;
  int selected = -1;            // list modes: 0-based entry of `choices` chosen at the start, -1 for none
  std::vector<int> choiceData;  // sorted multi-list: each choice's data number (default: its 1-based position)
  QVariant backColor;           // the box's background (a QColor); none or invalid: the style's own
  QVariant icon;                // the box's icon (a QIcon); none or null: the owner's, else the program's
};

struct InputAnswer {
  bool cancelled = true;
  QString text;                // the typed or chosen text
  int index = -1;              // list modes: 0-based index in `choices`, -1 for none
  std::vector<int> indexes{};  // multi-select modes
};

struct FileRequest {
  QString title;
  QString folder;
  QString fileName;
  QString filter;          // Qt filter syntax, e.g. "Rich Text (*.rtf);;Text (*.txt)"
  QString selectedFilter;  // the entry of `filter` chosen at the start; empty: the first
  QString defaultSuffix;   // added to a typed name without extension, e.g. "htm"
  bool save = false;
  QWidget* owner = nullptr;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // Returns one of the mb answers.
  virtual int messageBox(const QString& text, int style, const QString& caption, QWidget* owner) = 0;
  virtual InputAnswer input(const InputRequest& request) = 0;
  // Returns the chosen path, or "" when cancelled.
  virtual QString chooseFile(const FileRequest& request) = 0;
  // The box of a problem report (ReportError): a message box that the programs show with the
  // normal pointer, whatever pointer the code that met the problem had set.
  virtual int problemMessageBox(const QString& text, int style, const QString& caption, QWidget* owner) {
    return messageBox(text, style, caption, owner);
  }
  // Whether the boxes of this interface reach a person who can answer them. The programs' own
  // does not on a platform that shows no windows (offscreen: a headless start).
  virtual bool reachesAPerson() const { return true; }

  // The interface in force. Until something installs one, nothing is shown: a message box is
  // written to the program's warnings and gets unansweredAnswer(), an input is cancelled and a
  // file choice is "".
  static UserInterface& current();
  // Installs `ui` (taking ownership); nullptr restores the default. Returns the interface that
  // was installed before (none while the default was in force), so that a scoped replacement can
  // put it back.
  static std::unique_ptr<UserInterface> install(std::unique_ptr<UserInterface> ui);
  // The interface in force while nothing is installed: it shows nothing and waits for nobody, a
  // message box going to the warnings. The programs' own acts so where it reaches nobody.
  static UserInterface& withoutWindows();

  // Whether a box shown now can be answered: not while unattended, not with nothing installed,
  // and not where the installed interface reaches nobody. Where no box can be shown, a refused
  // start writes its line and ends at once, and every box meanwhile takes unansweredAnswer().
  static bool boxesCanBeShown();

  // Nobody answers any more: the system is closing the program. While set, current() is an
  // interface that shows nothing and waits for nobody, whatever is installed: a message box gets
  // unansweredAnswer(), an input is cancelled and a file choice is "".
  static void setUnattended(bool unattended);
  static bool unattended();
};

// The answer of a message box that was closed without a click (by the program, or never shown
// because nobody answers): its Cancel where it has one (Ok for a lone Ok), No for a Yes/No
// question whatever its default (an unanswered question starts no work), else its default button.
int unansweredAnswer(int style);

// Convenience: the current interface's message box.
int messageBox(const QString& text, int style = mb::OkOnly, const QString& caption = {}, QWidget* owner = nullptr);

// Scripted answers for tests: every call is recorded; answers are taken in order, and when none
// is queued a message box answers its default button (first button unless DefaultButton2/3), an
// input is cancelled and a file choice is "".
class ScriptedUserInterface : public UserInterface {
 public:
  struct Message {
    QString text;
    int style;
    QString caption;
  };
  std::vector<Message> messages;
  std::vector<InputRequest> inputs;
  std::vector<FileRequest> files;
  std::deque<int> messageAnswers;
  std::deque<InputAnswer> inputAnswers;
  std::deque<QString> fileAnswers;
  // Optional hook run for each input request (e.g. to inspect the owner window); may answer.
  std::function<std::optional<InputAnswer>(const InputRequest&)> onInput;

  int messageBox(const QString& text, int style, const QString& caption, QWidget* owner) override;
  InputAnswer input(const InputRequest& request) override;
  QString chooseFile(const FileRequest& request) override;
};

// Installs a ScriptedUserInterface for the lifetime of this object and gives access to it; the
// interface that was in force before comes back afterwards.
class ScopedScriptedUserInterface {
 public:
  ScopedScriptedUserInterface();
  ~ScopedScriptedUserInterface();
  ScopedScriptedUserInterface(const ScopedScriptedUserInterface&) = delete;
  ScopedScriptedUserInterface& operator=(const ScopedScriptedUserInterface&) = delete;
  ScriptedUserInterface* operator->() { return ui_; }
  ScriptedUserInterface& operator*() { return *ui_; }

 private:
  ScriptedUserInterface* ui_;
  std::unique_ptr<UserInterface> previous_;
};

}  // namespace kestrune
