#pragma once
// The Windows INI profile-string functions, on code-page text files (UTF-8 when the file starts
// with a UTF-8 byte-order mark): sections and keys match without regard to case; a missing key
// gives the default; values lose one pair of enclosing quotes; integers read their leading digits.
// A file name that does not exist as written is looked for without regard to case.
// Lines the Windows functions pass over (comments, lines without "=", lines before the first
// section) are kept as they are. Damaged files (bytes that are not text) never stop the
// functions: such lines are ignored, reported once through reportProblem (ProblemReport.h), and
// the file is copied to a name ending ".damaged-" + date before a write rewrites it. A file that
// exists but cannot be opened is reported once per run and never written. A write changes only
// its own line; every other line keeps its bytes.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kestrune::ini {

// GetPrivateProfileStringA: the value of `key` in `section`, or `defaultValue`; the result is
// cut to bufferSize - 1 characters like the caller's buffer would cut it (bufferSize 0: "").
// The default loses its trailing blanks, as with the Windows function.
QString getString(const QString& section, const QString& key, const QString& defaultValue, const QString& file,
                  int bufferSize = 32768);

// GetPrivateProfileIntA: the leading (optionally signed) decimal digits of the value, or the
// default when the key is missing or its value empty; 0 when the value starts with no digit.
int getInt(const QString& section, const QString& key, int defaultValue, const QString& file);

// WritePrivateProfileStringA: writes the value (creating section and file); a null key removes
// the whole section, a null value removes the key. Returns true on success. A value holding a
// line break is written up to the break (the rest would otherwise become lines of their own).
bool writeString(const QString& section, const std::optional<QString>& key, const std::optional<QString>& value,
                 const QString& file);

// One file read once, for a caller that looks up many keys of a file that nothing writes meanwhile
// (a definition read as a whole): the same rules as getString and getInt, without reading the
// file again for each key.
class Snapshot {
 public:
  explicit Snapshot(const QString& file);  // reads the file now
  ~Snapshot();
  QString getString(const QString& section, const QString& key, const QString& defaultValue,
                    int bufferSize = 32768) const;
  int getInt(const QString& section, const QString& key, int defaultValue) const;

 private:
  struct Text;
  std::shared_ptr<const Text> text_;
};

// The section names and the key names of one section, in file order.
QStringList sectionNames(const QString& file);
QStringList keyNames(const QString& section, const QString& file);

}  // namespace kestrune::ini
