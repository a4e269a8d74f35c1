// The one rule for secrets: what of a setting may be shown, and what of a text.
#include <gtest/gtest.h>

#include "common/Base64.h"
#include "common/Secrets.h"

namespace kestrune {
namespace {

TEST(Secrets, WhatOfASettingMayBeShown) {
  struct Case {
    const char* name;
    const char* value;
    const char* shown;
  } cases[] = {
      // Secrets as a whole, whatever they hold.
      {"FTPPassword", "anything", "********"},
      {"castserverPASSWORD", "", "********"},
      {"ServiceTwitterAppAuthRef", "ref", "********"},
      {"outputfacebookappauthref", "ref", "********"},
      // A user and password before a host, in any setting, plain or percent-encoded.
      {"FTPProxyName", "fpu:FtpProxyPw14@127.0.0.1", "********@127.0.0.1"},
      {"ServerName", "u:p%40ss@host", "********@host"},
      {"ServerName", "u:p@ss@host", "********@host"},
      {"ServerName", "u%3Apw@host", "********@host"},
      {"ServerName", "u:@[::1]", "********@[::1]"},
      {"UploadAddress", "ftp://upu:pw@127.0.0.1:2121/in/", "ftp://********@127.0.0.1:2121/in/"},
      {"UploadAddress", "https://upu:pw@host/path@x", "https://********@host/path@x"},
      {"KIVAddress", "rsu:pw@10.0.0.1", "********@10.0.0.1"},
      // The value of a secret query parameter, in any setting.
      {"URL", "/now?pass=Sh%40ut&t=", "/now?pass=********&t="},
      {"URL", "/a?user=me&API_KEY=k1#top", "/a?user=me&API_KEY=********#top"},
      {"SimpleTextFormat", "?a=<KIV_NOW_ARTISTNAMES>&key=<KIV_NOW_ITEMTITLE>",
       "?a=<KIV_NOW_ARTISTNAMES>&key=<KIV_NOW_ITEMTITLE>"},
      // What holds no password stays as it is.
      {"FTPPassiveMode", "1", "1"},
      {"AppAuthRef", "kept", "kept"},
      {"FTPServerName", "ftp.example", "ftp.example"},
      {"FTPServerName", "user@ftp.example", "user@ftp.example"},
      {"SupportEmail", "support@kestrune.com", "support@kestrune.com"},
      {"UploadAddress", "http://host:8080/a@b", "http://host:8080/a@b"},
      {"Address", "127.0.0.1:4001", "127.0.0.1:4001"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(secrets::shownSetting(QLatin1String(c.name), QLatin1String(c.value)), QLatin1String(c.shown))
        << c.name << " " << c.value;
  EXPECT_EQ(secrets::shownSetting(QStringLiteral("FTPProxyName"), QStringLiteral("a:b@h"), QStringLiteral("(removed)")),
            QStringLiteral("(removed)@h"));
}

TEST(Secrets, WhichQueryParametersAreSecret) {
  for (const char* name :
       {"pass", "PASS", "Passwd", "password", "pwd", "passphrase", "secret", "token", "key", "apikey", "ApiKey",
        "api_key", "api-key", "x.auth", "auth", "access_token", "clientSecret", "user_password"})
    EXPECT_TRUE(secrets::isSecretParameter(QLatin1String(name))) << name;
  for (const char* name : {"monkey", "keyboard", "passage", "author", "token_type", "keys", "mode", "song", "user",
                           "username", "mount", "", "_"})
    EXPECT_FALSE(secrets::isSecretParameter(QLatin1String(name))) << name;
}

// Every secret that settings carry, in each form it goes out in: the Basic token of a user and
// password before a host (as typed and as the request decodes it) and of each log-on.
TEST(Secrets, KnownSecretsOfSettings) {
  const auto token = [](const char* userInfo) { return CBase64().EncodeString(QLatin1String(userInfo), false); };
  const QStringList known = secrets::knownSecrets({{QStringLiteral("ServerName"), QStringLiteral("u:p%40ss@host")},
                                                   {QStringLiteral("URL"), QStringLiteral("/x?pass=q1&pwd=&t=a")},
                                                   {QStringLiteral("FTPPassword"), QStringLiteral("ftp%pw")},
                                                   {QStringLiteral("HTTPUsername"), QStringLiteral("studio")},
                                                   {QStringLiteral("Mount"), QStringLiteral("/mystream")}},
                                                  {{QStringLiteral("studio"), QStringLiteral("logon")}});
  EXPECT_EQ(known, (QStringList{QStringLiteral("u:p%40ss"), QStringLiteral("p%40ss"), QStringLiteral("p@ss"),
                                QStringLiteral("q1"), QStringLiteral("ftp%pw"), QStringLiteral("logon"),
                                token("studio:logon"), token("u:p%40ss"), token("u:p@ss")}));
  // Nothing secret, nothing known; a log-on without a password sends no token.
  EXPECT_TRUE(secrets::knownSecrets({{QStringLiteral("ServerName"), QStringLiteral("me@host")}},
                                    {{QStringLiteral("source"), QString()}})
                  .isEmpty());
}

TEST(Secrets, CredentialsOfAValueAsTypedAndDecoded) {
  EXPECT_EQ(secrets::credentialsIn(QStringLiteral("u:p%40ss@host")),
            (QStringList{QStringLiteral("u:p%40ss"), QStringLiteral("p%40ss"), QStringLiteral("p@ss")}));
  EXPECT_EQ(secrets::credentialsIn(QStringLiteral("ftp://u:pw@host/x")), (QStringList{"u:pw", "pw"}));
  EXPECT_TRUE(secrets::credentialsIn(QStringLiteral("host")).isEmpty());
  EXPECT_TRUE(secrets::credentialsIn(QStringLiteral("me@example.org")).isEmpty());
}

TEST(Secrets, WhatOfATextMayBeShown) {
  const QString basic = CBase64().EncodeString(QStringLiteral("studio:s3cret"), false);
  const QStringList known{QStringLiteral("p@ss word"), QStringLiteral("s3cret"), basic, QStringLiteral("ab"),
                          QStringLiteral("Sh%40ut")};
  struct Case {
    QString text;
    QString shown;
  } cases[] = {
      // The known secrets as typed, percent-encoded and decoded.
      {QStringLiteral("pass=p%40ss%20word&x"), QStringLiteral("pass=********&x")},
      {QStringLiteral("pass=p%40ss+word&x"), QStringLiteral("pass=********&x")},
      {QStringLiteral("echo p@ss word"), QStringLiteral("echo ********")},
      {QStringLiteral("PASS s3cret"), QStringLiteral("PASS ********")},
      {QStringLiteral("said Sh@ut, Sh%40ut"), QStringLiteral("said ********, ********")},
      // Too short to hide without blanking out words.
      {QStringLiteral("about"), QStringLiteral("about")},
      // A user and password before a host, whoever wrote them.
      {QStringLiteral("Opening http://u:p%40ss@host:80/x"), QStringLiteral("Opening http://********@host:80/x")},
      {QStringLiteral("proxy fpu:FtpProxyPw14@127.0.0.1 failed"), QStringLiteral("proxy ********@127.0.0.1 failed")},
      {QStringLiteral("to 'a:b@c@[::1]'"), QStringLiteral("to '********@[::1]'")},
      {QStringLiteral("mail support@kestrune.com"), QStringLiteral("mail support@kestrune.com")},
      // An authorisation header quoted back, on its own line or laid out in a table.
      {QStringLiteral("<pre>Authorization: Basic ") + basic + QStringLiteral("\r\nHost: x</pre>"),
       QStringLiteral("<pre>Authorization: ********\r\nHost: x</pre>")},
      {QStringLiteral("Authorization: Basic Zm9vOmJhcg=="), QStringLiteral("Authorization: ********")},
      {QStringLiteral("proxy-authorization: Digest username=\"u\", response=\"ab12\"<br>"),
       QStringLiteral("proxy-authorization: ********<br>")},
      {QStringLiteral("<td>Authorization</td><td>Basic Zm9vOmJhcg==</td>"),
       QStringLiteral("<td>Authorization</td><td>Basic ********</td>")},
      {QStringLiteral("401 Basic realm=\"x\", Basic authentication required, Basic username"),
       QStringLiteral("401 Basic realm=\"x\", Basic authentication required, Basic username")},
      {QStringLiteral("Authorization required"), QStringLiteral("Authorization required")},
      // Secret query parameters of a URL or a form body quoted in a text, whoever wrote them.
      {QStringLiteral("Opening http://h:80/now?pass=abc&t=x"),
       QStringLiteral("Opening http://h:80/now?pass=********&t=x")},
      {QStringLiteral("Error opening URL 'http://h/?Token=a%2Bb', error"),
       QStringLiteral("Error opening URL 'http://h/?Token=********', error")},
      {QStringLiteral("Sending POST data: password=abc&monkey=nut"),
       QStringLiteral("Sending POST data: password=********&monkey=nut")},
      {QStringLiteral("?monkey=nut&next=http://h/?key=k9"), QStringLiteral("?monkey=nut&next=http://h/?key=********")},
      {QStringLiteral("said key=<b>"), QStringLiteral("said key=<b>")},
  };
  for (const Case& c : cases) EXPECT_EQ(secrets::hideSecrets(c.text, known), c.shown) << c.text.toStdString();
}

}  // namespace
}  // namespace kestrune
