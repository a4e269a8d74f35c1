#pragma once
// What the input box decides, apart from its widgets: which mode its flags select, the order of
// the entries it shows, the answer each mode gives, the preselection and chosen index of the list
// chooser, and the length limit that still lets a longer default text stand.
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrune {

// The modes of the input box (InputRequest::mode).
namespace inputmode {
constexpr int Text = 0;              // one line of text
constexpr int Combo = 1;             // combo box with an edit field
constexpr int List = 2;              // drop-down list, choose only
constexpr int SortedList = 3;        // drop-down list, sorted
constexpr int MultiList = 4;         // list, several entries selectable
constexpr int SortedMultiList = 5;   // list, several entries selectable, sorted
constexpr int SingleChoiceList = 6;  // list, one entry selectable
}  // namespace inputmode

class GoodInputBoxModel {
 public:
  // The public mode flags; the first one set in the order Combo, List, SortedList, MultiList,
  // SortedMultiList, MultiListNonSel selects the mode, none of them the text mode (`ReturnText`
  // itself is not looked at).
  bool ReturnCombo = false;
  bool ReturnList = false;
  bool ReturnText = true;
  bool ReturnMultiList = false;
  bool ReturnSortedMultiList = false;
  bool ReturnMultiListNonSel = false;
  bool ReturnSortedList = false;

  int mode() const;
  // Sets the one flag of `mode` (text mode: `ReturnText`) and clears the others.
  void setMode(int mode);
  static bool isListMode(int mode);  // a list box below which the buttons sit
  static bool isSortedMode(int mode);

  struct Entry {
    QString text;
    int data = 0;    // the entry's data number (the sorted multi-list answers with it)
    int source = 0;  // 0-based index in the caller's choices
  };
  // The entries in the order they are shown: the caller's order, or sorted without regard to case
  // (stable) in the sorted modes. `data` defaults to each choice's 1-based position.
  void setChoices(const QStringList& choices, const std::vector<int>& data = {});
  const std::vector<Entry>& entries() const { return entries_; }
  // The shown row of a caller's 0-based choice, -1 when absent.
  int rowOfSource(int source) const;

  // The answer OK puts in the tag. For the list boxes `rows` are the selected shown rows in list
  // order: multi-list "1,3" (1-based rows), sorted multi-list the data numbers, single-choice the
  // 1-based row or "0". For the other modes the control's text is the answer.
  QString answerForRows(const std::vector<int>& rows) const;

  // Cancel flag and answer: cancelled until OK; Cancel empties the answer; the close box only hides.
  bool cancelled() const { return cancelled_; }
  const QString& tag() const { return tag_; }
  void accept(const QString& answer);
  void cancel();

  // The typing limit; 0 for none. An edit from `before` to `after` is allowed when the result is
  // within the limit or the edit only removes text, so a longer default text stays whole and the
  // user can type again once it is shorter than the limit.
  int maxLength = 0;
  static bool editAllowed(const QString& before, const QString& after, int maxLength);

  // The list chooser's preselection: the shown row for the caller's `defaultIndex` in an array whose
  // first index is `lowerBound` (0 or 1), or -1 when nothing is to be selected.
  static int preselectedRow(int lowerBound, int defaultIndex, int count);
  // The caller's index from the 1-based position `n` (0: none chosen): n - 1 for a 0-based array,
  // else n.
  static int chosenIndex(int lowerBound, int n);

 private:
  std::vector<Entry> entries_;
  bool cancelled_ = true;
  QString tag_;
};

}  // namespace kestrune
