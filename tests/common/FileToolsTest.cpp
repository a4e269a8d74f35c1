/*
 * Checks the path, file and text helpers, partly on plain strings and partly on real files below a
 * temporary machine root. The path cases mix both separators, because stored paths may come in
 * either form. The file test builds on itself: the folder made first holds the text file that is
 * later measured, read back and copied, so its steps cannot be reordered freely.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "common/FileSystemTools.h"
#include "common/PathConverter.h"
#include "common/TextTools.h"
#include "support/TestSupport.h"

using namespace kestrune;
namespace FS = kestrune::FileSystemTools;

namespace {

TEST(FileSystemTools, PathParts) {
  // An extension is looked for in the last part of the path only, so the dot in "dir.v2" does not
  // count, and in "name.tar.gz" only "gz" is taken. A file directly below the root has the folder
  // "/", while a bare name has none.
  const struct {
    const char* path;
    const char *name, *base, *ext, *noExt, *folder;
  } cases[] = {
      {"/a/b/c.txt", "c.txt", "c", "txt", "/a/b/c", "/a/b"},
      {"C:\\Web\\index.HTM", "index.HTM", "index", "HTM", "C:\\Web\\index", "C:\\Web"},
      {"dir.v2/file", "file", "file", "", "dir.v2/file", "dir.v2"},
      {"name.tar.gz", "name.tar.gz", "name.tar", "gz", "name.tar", ""},
      {"/top", "top", "top", "", "/top", "/"},
  };
  for (const auto& c : cases) {
    const QString p = QString::fromLatin1(c.path);
    EXPECT_EQ(FS::FileNameOf(p), QString::fromLatin1(c.name)) << c.path;
    EXPECT_EQ(FS::BaseNameOf(p), QString::fromLatin1(c.base)) << c.path;
    EXPECT_EQ(FS::ExtensionOf(p), QString::fromLatin1(c.ext)) << c.path;
    EXPECT_EQ(FS::PathWithoutExtension(p), QString::fromLatin1(c.noExt)) << c.path;
    EXPECT_EQ(FS::FolderOf(p, 0), QString::fromLatin1(c.folder)) << c.path;
  }
  // Goes up two levels: from the file to its folder, and from there to the folder above.
  EXPECT_EQ(FS::ParentFolderOf(QStringLiteral("/opt/prog/OlvaneKIV4/x.exe")), QStringLiteral("/opt/prog"));
}

TEST(FileSystemTools, ReadWriteLengthCopyAndFolders) {
  test::ScopedMachineRoot root;
  const QString dir = root.path() + QStringLiteral("/a/b");
  EXPECT_FALSE(FS::FolderExists(dir));
  EXPECT_TRUE(FS::CreateFolder(dir + QStringLiteral("/"), 0));
  EXPECT_TRUE(FS::FolderExists(dir));
  // Backslashes separate folders here too. With the last argument true the folders are private,
  // and the check looks at "p", the one made on the way to "q".
  EXPECT_TRUE(FS::CreateFolder(root.path() + QStringLiteral("\\p\\q"), 0, true));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(root.path() + "/p").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const QString file = dir + QStringLiteral("/t.txt");
  // A missing file has length -1, which tells it from an empty one; when read, both give an empty
  // text.
  EXPECT_EQ(FS::FileLength(file), -1);
  EXPECT_EQ(FS::ReadTextFile(file), QString());
  EXPECT_TRUE(FS::WriteTextFile(file, QStringLiteral("caf\u00e9\r\n")));
  // Four letters, CR and LF; in UTF-8 the "é" would take two bytes and make it 7.
  EXPECT_EQ(FS::FileLength(file), 6);  // code page 1252: one byte per character
  EXPECT_EQ(FS::ReadTextFile(file), QStringLiteral("caf\u00e9\r\n"));
  EXPECT_EQ(TextTools::LoadTextFile(file, 0), QStringLiteral("caf\u00e9\r\n"));
  // Rewritten: the new text is the whole content, whether longer or shorter than the old.
  for (const QString& text : {QStringLiteral("a longer text than before"), QStringLiteral("short"), QString()}) {
    EXPECT_TRUE(FS::WriteTextFile(dir + QStringLiteral("/again.txt"), text));
    EXPECT_EQ(FS::ReadTextFile(dir + QStringLiteral("/again.txt")), text);
  }
  EXPECT_TRUE(FS::FileExists(file));
  EXPECT_FALSE(FS::FileExists(dir));
  EXPECT_FALSE(FS::CreateFolder(file + QStringLiteral("/sub"), 0));  // below a file

  QFile bom(dir + QStringLiteral("/bom.txt"));
  ASSERT_TRUE(bom.open(QIODevice::WriteOnly));
  // The first three bytes mark the file as UTF-8, so the other three are read as the single
  // character U+4E2D instead of three from the code page.
  bom.write("\xEF\xBB\xBF\xE4\xB8\xAD");
  bom.close();
  EXPECT_EQ(FS::ReadTextFile(bom.fileName()), QString(QChar(0x4E2D)));

  EXPECT_EQ(FS::CopyFile(file, dir + QStringLiteral("/copy.txt")), 0);
  EXPECT_EQ(FS::ReadTextFile(dir + QStringLiteral("/copy.txt")), QStringLiteral("caf\u00e9\r\n"));
  // CopyFile returns 0 for success and otherwise an error number; 53 is "File not found".
  EXPECT_EQ(FS::CopyFile(dir + QStringLiteral("/none"), dir + QStringLiteral("/copy.txt")), 53);
  EXPECT_NE(FS::CopyFile(file, root.path() + QStringLiteral("/no/such/dir/x")), 0);
  EXPECT_FALSE(FS::WriteTextFile(root.path() + QStringLiteral("/no/such/dir/x"), QStringLiteral("x")));
  EXPECT_EQ(FS::SpecialFolder(43), root.path() + QStringLiteral("/Common Files"));
}

// The last argument of ReplaceText makes the search ignore case. RemoveDelimitedText takes out the
// delimiters with the text between them but leaves the blanks on both sides, hence the double
// blank, and an opening delimiter without a closing one stays.
TEST(TextTools, ReplaceAndRemoveDelimited) {
  EXPECT_EQ(TextTools::ReplaceText(QStringLiteral("<ASK_Name> and <ask_name>"), QStringLiteral("<ASK_NAME>"),
                                   QStringLiteral("Bob"), true),
            QStringLiteral("Bob and Bob"));
  EXPECT_EQ(TextTools::ReplaceText(QStringLiteral("aA"), QStringLiteral("a"), QStringLiteral("x"), false),
            QStringLiteral("xA"));
  EXPECT_EQ(
      TextTools::RemoveDelimitedText(QStringLiteral("Song <live> title<x>"), QStringLiteral("<"), QStringLiteral(">")),
      QStringLiteral("Song  title"));
  EXPECT_EQ(TextTools::RemoveDelimitedText(QStringLiteral("a <b> c <d"), QStringLiteral("<"), QStringLiteral(">")),
            QStringLiteral("a  c <d"));
}

// Backslashes become forward slashes, while repeated separators and "." steps disappear. An empty
// path stays empty.
TEST(PathConverter, StoredForm) {
  EXPECT_EQ(PathConverter::ConvertPath(QStringLiteral("C:\\Web\\\\pages\\.\\index.htm")),
            QStringLiteral("C:/Web/pages/index.htm"));
  EXPECT_EQ(PathConverter::ConvertPath(QStringLiteral("/srv//www/./a.htm")), QStringLiteral("/srv/www/a.htm"));
  EXPECT_EQ(PathConverter::ConvertPath(QString()), QString());
}

}  // namespace
