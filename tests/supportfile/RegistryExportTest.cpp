// The registry export of a support file: the subtree in the export format, secrets replaced.
#include <gtest/gtest.h>

#include "common/Secrets.h"
#include "platform/RegFormat.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"
#include "supportfile/RegistryExport.h"

namespace kestrune {
namespace {

constexpr RegRoot HKLM = RegRoot::LocalMachine;

TEST(RegistryExport, SecretsArePasswordNamesInAnyCaseAndThePostingReferences) {
  for (const char* secret : {"Password", "FTPPassword", "CastServerPASSWORD", "xpasswordy", "ServiceTwitterAppAuthRef",
                             "servicefacebookappauthref", "OutputTwitterAppAuthRef", "OutputFacebookAppAuthRef"})
    EXPECT_TRUE(secrets::isSecretName(QLatin1String(secret))) << secret;
  for (const char* plain : {"FTPPassiveMode", "Pass", "Passwort", "AppAuthRef", "FTPUsername", ""})
    EXPECT_FALSE(secrets::isSecretName(QLatin1String(plain))) << plain;
}

TEST(RegistryExport, WholeSubtreeReadsBackWithSecretsReplaced) {
  test::ScopedMachineRoot root;
  Registry& r = Registry::instance();
  const QString top = QStringLiteral("SOFTWARE\\Kestrune");
  const QString output = top + QStringLiteral("\\Olvane KIV v4\\Profiles\\Profile1\\Service1\\Web");
  r.setDword(HKLM, top, QStringLiteral("CodePage"), 1252);
  r.setString(HKLM, top, QStringLiteral("ServiceTwitterAppAuthRef"), QStringLiteral("twitter-secret-ref"));
  r.setString(HKLM, output, QStringLiteral("FTPPassword1"), QStringLiteral("ftp-secret"));
  r.setString(HKLM, output, QStringLiteral("streamPassWord"), QStringLiteral("cast-secret"));
  r.setDword(HKLM, output, QStringLiteral("ListenPassword"), 4242);
  r.setDword(HKLM, output, QStringLiteral("FTPPassiveMode1"), 1);
  r.setString(HKLM, output, QStringLiteral("Notes"), QStringLiteral("two\nlines \"quoted\" \\ back"));
  r.createKey(HKLM, top + QStringLiteral("\\Empty"));
  r.setString(HKLM, QStringLiteral("SOFTWARE\\Other"), QStringLiteral("Note"), QStringLiteral("not ours"));

  const QByteArray text = supportfile::exportRegistryKey(HKLM, top);
  EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n"));
  for (const char* secret : {"twitter-secret-ref", "ftp-secret", "cast-secret", "00001092", "not ours"})
    EXPECT_FALSE(text.contains(secret)) << secret;
  EXPECT_FALSE(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE]"));
  EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrune\\Empty]\r\n"));

  const regformat::ParseResult parsed = regformat::parse(text, QStringLiteral("HKEY_LOCAL_MACHINE"));
  ASSERT_FALSE(parsed.damaged());
  regformat::Key* kestrune =
      parsed.root->child(QStringLiteral("SOFTWARE"), false)->child(QStringLiteral("Kestrune"), false);
  ASSERT_TRUE(kestrune);
  EXPECT_EQ(kestrune->value(QStringLiteral("CodePage"))->dword, 1252u);
  EXPECT_EQ(kestrune->value(QStringLiteral("ServiceTwitterAppAuthRef"))->text, supportfile::redactedMarker());
  regformat::Key* web = kestrune;
  for (const char* part : {"Olvane KIV v4", "Profiles", "Profile1", "Service1", "Web"}) {
    web = web->child(QLatin1String(part), false);
    ASSERT_TRUE(web) << part;
  }
  for (const char* secret : {"FTPPassword1", "streamPassWord", "ListenPassword"}) {
    const RegValue* v = web->value(QLatin1String(secret));
    ASSERT_TRUE(v) << secret;
    EXPECT_EQ(v->type, RegValue::Type::String) << secret;
    EXPECT_EQ(v->text, supportfile::redactedMarker()) << secret;
  }
  EXPECT_EQ(web->value(QStringLiteral("FTPPassiveMode1"))->dword, 1u);
  EXPECT_EQ(web->value(QStringLiteral("Notes"))->text, QStringLiteral("two\nlines \"quoted\" \\ back"));
  EXPECT_FALSE(parsed.root->child(QStringLiteral("SOFTWARE"), false)->child(QStringLiteral("Other"), false));
}

// A user and password written before a server's name leave the file; the server stays.
TEST(RegistryExport, CredentialsBeforeAServerNameAreRemoved) {
  test::ScopedMachineRoot root;
  Registry& r = Registry::instance();
  const QString key = QStringLiteral("SOFTWARE\\Kestrune\\Outputs");
  r.setString(HKLM, key, QStringLiteral("CastServerName"), QStringLiteral("su:spw@127.0.0.1"));
  r.setString(HKLM, key, QStringLiteral("ServerName2"), QStringLiteral("studio:p%40ss@web.example"));
  r.setString(HKLM, key, QStringLiteral("FTPServerName"), QStringLiteral("ftp.example"));
  r.setString(HKLM, key, QStringLiteral("Notes"), QStringLiteral("mail me@example"));
  const QByteArray text = supportfile::exportRegistryKey(HKLM, key);
  for (const char* secret : {"spw", "su:", "studio", "p%40ss"}) EXPECT_FALSE(text.contains(secret)) << secret;
  const regformat::ParseResult parsed = regformat::parse(text, QStringLiteral("HKEY_LOCAL_MACHINE"));
  regformat::Key* k = parsed.root.get();
  for (const char* part : {"SOFTWARE", "Kestrune", "Outputs"}) k = k ? k->child(QLatin1String(part), false) : nullptr;
  ASSERT_TRUE(k);
  EXPECT_EQ(k->value(QStringLiteral("CastServerName"))->text, QStringLiteral("(removed)@127.0.0.1"));
  EXPECT_EQ(k->value(QStringLiteral("ServerName2"))->text, QStringLiteral("(removed)@web.example"));
  EXPECT_EQ(k->value(QStringLiteral("FTPServerName"))->text, QStringLiteral("ftp.example"));
  EXPECT_EQ(k->value(QStringLiteral("Notes"))->text, QStringLiteral("mail me@example"));
}

TEST(RegistryExport, MissingKeyGivesItsEmptySection) {
  test::ScopedMachineRoot root;
  EXPECT_EQ(supportfile::exportRegistryKey(HKLM, QStringLiteral("SOFTWARE\\Kestrune")),
            QByteArray("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrune]\r\n\r\n"));
}

}  // namespace
}  // namespace kestrune
