/*
 * Judges each edit against the text before it, kept in held_, so that an over-long text can stand
 * but not grow.
 */
#include "widgets/LengthLimitValidator.h"

#include "common/GoodInputBoxModel.h"

namespace kestrune {

LengthLimitValidator::LengthLimitValidator(QLineEdit* edit, std::function<int()> maxLength)
    : QValidator(edit), maxLength_(std::move(maxLength)) {
  // The signal comes after validation, so during validate held_ is still the old text.
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { held_ = t; });
}

LengthLimitValidator* LengthLimitValidator::install(QLineEdit* edit, int maxLength) {
  auto* limit = new LengthLimitValidator(edit, [maxLength] { return maxLength; });
  // The box does not own its validator through this call; being its child does that.
  edit->setValidator(limit);
  return limit;
}

QValidator::State LengthLimitValidator::validate(QString& input, int&) const {
  return input == held_ || GoodInputBoxModel::editAllowed(held_, input, maxLength_()) ? Acceptable : Invalid;
}

}  // namespace kestrune
