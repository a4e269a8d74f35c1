#pragma once
// Holds a one-line text box to a length limit as the Windows text boxes did: typing and pasting
// stop at the limit, while a longer text that the program puts in stands in full (an edit of it
// passes only when it removes text), so a stored value is never cut just by showing it.
#include <QLineEdit>
#include <QValidator>
#include <functional>

namespace kestrune {

class LengthLimitValidator : public QValidator {
 public:
  // `maxLength` is asked at each edit (0 or below: no limit).
  LengthLimitValidator(QLineEdit* edit, std::function<int()> maxLength);
  // Installs a fixed limit on the box.
  static LengthLimitValidator* install(QLineEdit* edit, int maxLength);

  // The text the next edit starts from (the box's text is followed on its own).
  void hold(const QString& text) { held_ = text; }
  State validate(QString& input, int& pos) const override;

 private:
  std::function<int()> maxLength_;
  QString held_;
};

}  // namespace kestrune
