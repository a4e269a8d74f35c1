// The registry values of the HTTP and streaming-server outputs: a round trip through a stored
// service, the defaults of missing values, the older value names, and the previous version's
// import (every output of a kind in one key, value names ending with the output number).
#include <gtest/gtest.h>

#include <QFile>

#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/shared/WebOutputTestSupport.h"
#include "outputs/streaming/cEncoderOutput.h"
#include "outputs/ui/WebOutputs.h"
#include "platform/Registry.h"
#include "service/ServiceGlobals.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

constexpr RegRoot HKLM = RegRoot::LocalMachine;

// The machine root is a member, so it is in place before the constructor body sets the profile and
// the services key, and it lives until the test's own body is over. Moving it into the body would
// let those first calls run without it.
class WebOutputSettings : public ::testing::Test {
 protected:
  WebOutputSettings() {
    setProfileName(QStringLiteral("Profile1"));
    setServicesKey(CurrentServicesKey(QStringLiteral("Profile1")));
    registerWebOutputs();
  }
  // The current layout has one key for each output: key("HTTP", 2) ends in \Service1\HTTP\Output2.
  // The service number is fixed at 1, which is why the tests load and read service 1.
  static QString key(const char* kind, int output) {
    return CurrentServicesKey(QStringLiteral("Profile1")) + QStringLiteral("\\Service1\\") + QLatin1String(kind) +
           QStringLiteral("\\Output") + QString::number(output);
  }
  // The old layout stops at the kind. The output number goes to the end of the value name instead,
  // so output 2 has its server in ServerName2 and output 1 in ServerName1 of the same key.
  static QString oldKey(const char* kind) {
    return PreviousServicesKey(QStringLiteral("Profile1")) + QStringLiteral("\\Service1\\") + QLatin1String(kind);
  }
  // A failed ASSERT in this helper ends the helper, not the test that called it: the test is
  // marked as failed but runs on.
  static void text(const QString& k, const QString& name, const QString& value) {
    ASSERT_TRUE(Registry::instance().setString(HKLM, k, name, value));
  }
  static void dword(const QString& k, const QString& name, quint32 value) {
    ASSERT_TRUE(Registry::instance().setDword(HKLM, k, name, value));
  }
  // The raw bytes of the file behind HKLM, read past the Registry class, so that a check sees what
  // stands on the disk. Empty when the file cannot be opened.
  static QByteArray hive() {
    QFile f(Registry::hivePath(HKLM));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  ScopedMachineRoot root;
};

// Several values differ on purpose from what a missing value gives: port 40443 and not 80,
// Icecast2 and not SHOUTcast, /live and not /mystream. One that was not stored would therefore
// show up when it is read back.
TEST_F(WebOutputSettings, StoredServiceReadsBackEveryValue) {
  auto http = std::make_shared<cHTTPOutput>();
  http->ServerName = QStringLiteral("hooks.example.org");
  http->ServerPort = 40443;
  http->ServerType = 1;
  http->HTTPRequestType = 1;
  http->UseAuthentication = true;
  http->UserName = QStringLiteral("studio");
  http->Password = QStringLiteral("Pa55-word");
  http->SendEmptyStrings = true;
  http->OnlySendNewStrings = false;
  http->SendDataAsURLForPost = true;
  http->URL = QStringLiteral("/np.php");
  http->setSimpleTextFormat(QStringLiteral("t=<KIV_NOW_ITEMTITLE>"));
  http->AppendCharsFormat = QStringLiteral("{0D}{0A}");
  auto encoder = std::make_shared<cEncoderOutput>();
  encoder->EncoderType = encodertype::Icecast2;
  encoder->CastServerName = QStringLiteral("stream.example.org");
  encoder->CastMountPoint = QStringLiteral("/live");
  encoder->CastServerPort = 8443;
  encoder->CastServerPassword = QStringLiteral("hackme-src");
  encoder->SendEmptyStrings = false;
  encoder->OnlySendNewStrings = true;
  encoder->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  {
    // This service ends with its block, and the one below is a new object, so what that one holds
    // has to come from the registry. The two outputs outlive the block through their shared
    // pointers and serve as the expected values.
    cKIVService service;
    service.LoadService(1);  // nothing stored yet: an empty service numbered 1
    service.ServiceName = QStringLiteral("Kestrune FM");
    service.AddHTTPOutput(http);
    service.AddEncoderOutput(encoder);
    service.StoreServiceInformation();
  }
  // Both passwords must be missing from the file as plain text. The next check then ties the
  // stored value to ScrambleText, which has to give the same result for the same text each time
  // for this comparison to hold.
  EXPECT_FALSE(hive().contains("Pa55-word"));
  EXPECT_FALSE(hive().contains("hackme-src"));
  EXPECT_EQ(RegistryTools::ReadString(HKLM, key("HTTP", 1), QStringLiteral("HTTPPassword")),
            GeneralTools::ScrambleText(QStringLiteral("Pa55-word")));

  cKIVService service;
  ASSERT_TRUE(service.LoadService(1));
  auto h = std::dynamic_pointer_cast<cHTTPOutput>(service.HTTPOutput(1));
  auto e = std::dynamic_pointer_cast<cEncoderOutput>(service.EncoderOutput(1));
  // Either cast gives null when the output is missing or of another class; the test stops here and
  // does not go on to read through a null pointer.
  ASSERT_TRUE(h && e);
  EXPECT_EQ(h->ServerName, http->ServerName);
  EXPECT_EQ(h->ServerPort, 40443);
  EXPECT_EQ(h->ServerType, 1);
  EXPECT_EQ(h->HTTPRequestType, 1);
  EXPECT_TRUE(h->UseAuthentication);
  EXPECT_EQ(h->UserName, http->UserName);
  EXPECT_EQ(h->Password, http->Password);
  EXPECT_TRUE(h->SendEmptyStrings);
  EXPECT_FALSE(h->OnlySendNewStrings);
  EXPECT_TRUE(h->SendDataAsURLForPost);
  EXPECT_EQ(h->URL, http->URL);
  // Compared with what the first output reports, not with the literal given to its setter: the
  // text as the setter left it is what has to survive storing.
  EXPECT_EQ(h->SimpleTextFormat(), http->SimpleTextFormat());
  EXPECT_EQ(h->AppendCharsFormat, http->AppendCharsFormat);
  EXPECT_EQ(e->EncoderType, encodertype::Icecast2);
  EXPECT_EQ(e->CastServerName, encoder->CastServerName);
  EXPECT_EQ(e->CastMountPoint, QStringLiteral("/live"));
  EXPECT_EQ(e->CastServerPort, 8443);
  EXPECT_EQ(e->CastServerPassword, encoder->CastServerPassword);
  EXPECT_FALSE(e->SendEmptyStrings);
  EXPECT_TRUE(e->OnlySendNewStrings);
  EXPECT_EQ(e->SimpleTextFormat(), encoder->SimpleTextFormat());
}

TEST_F(WebOutputSettings, MissingValuesTakeTheirDefaultsAndOlderNames) {
  // This one value is enough to make the key exist, with everything else in it missing. An empty
  // URL counts as no path and is read as "/".
  text(key("HTTP", 1), QStringLiteral("URL"), QString());
  cHTTPOutput http;
  // The opposite of the expected default, so that the true checked below can come from
  // ReadSettings alone and not from the constructor.
  http.OnlySendNewStrings = false;
  EXPECT_TRUE(http.ReadSettings(1, 1));
  EXPECT_EQ(http.URL, QStringLiteral("/"));
  EXPECT_TRUE(http.OnlySendNewStrings);
  EXPECT_EQ(http.ServerName, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(http.ServerPort, 80);
  EXPECT_EQ(http.SimpleTextFormat(), cHTTPOutput::DefaultSimpleTextFormat());

  // The encoder key holds the SHOUTCast names and none of the Cast names, so the values have to
  // reach the Cast fields through the fallback. The password is scrambled under its older name
  // too.
  text(key("Encoder", 1), QStringLiteral("SHOUTCastServerName"), QStringLiteral("old-name"));
  dword(key("Encoder", 1), QStringLiteral("SHOUTCastServerPort"), 8010);
  text(key("Encoder", 1), QStringLiteral("SHOUTCastServerPassword"),
       GeneralTools::ScrambleText(QStringLiteral("old-pw")));
  cEncoderOutput encoder;
  // False for an encoder key that exists, while the HTTP read above gave true although its key
  // existed too: the result cannot be taken to mean simply that the key was missing.
  EXPECT_FALSE(encoder.ReadSettings(1, 1));
  EXPECT_EQ(encoder.CastServerName, QStringLiteral("old-name"));
  EXPECT_EQ(encoder.CastServerPort, 8010);
  EXPECT_EQ(encoder.CastServerPassword, QStringLiteral("old-pw"));
  EXPECT_EQ(encoder.EncoderType, encodertype::SHOUTcast);
  EXPECT_TRUE(encoder.SendEmptyStrings);
  EXPECT_TRUE(encoder.OnlySendNewStrings);
  EXPECT_EQ(encoder.CastMountPoint, QStringLiteral("/mystream"));
  // The current names win over the older ones.
  text(key("Encoder", 1), QStringLiteral("CastServerName"), QStringLiteral("new-name"));
  // The key now holds both SHOUTCastServerName with "old-name" and CastServerName with "new-name",
  // and the same object is read again, so the new name must also replace the one from the first
  // read.
  encoder.ReadSettings(1, 1);
  EXPECT_EQ(encoder.CastServerName, QStringLiteral("new-name"));
}

TEST_F(WebOutputSettings, PreviousVersionImportedAndStoredAtOnce) {
  const QString http = oldKey("HTTPRequest");
  // The type is stored as text and may carry a fraction: "0.6" has to become 1, so it is rounded;
  // cutting off the fraction would give 0.
  text(http, QStringLiteral("RequestType2"), QStringLiteral("0.6"));
  text(http, QStringLiteral("URL2"), QString());
  // Two placeholders have new names, and the import rewrites them inside the text:
  // KIV_NOW_ITEMNAME becomes KIV_NOW_ITEMTITLE and KIV_NOW_ARTISTS becomes KIV_NOW_ARTISTNAMES.
  // The text around them stays as it is.
  text(http, QStringLiteral("SimpleTextFormat2"), QStringLiteral("?t=<KIV_NOW_ITEMNAME>&a=<KIV_NOW_ARTISTS>"));
  text(http, QStringLiteral("ServerName2"), QStringLiteral("old.example.org"));
  dword(http, QStringLiteral("ServerPort2"), 8080);
  dword(http, QStringLiteral("HTTPAuthenticate2"), 2);  // only 1 means yes
  text(http, QStringLiteral("HTTPUsername2"), QStringLiteral("old-user"));
  text(http, QStringLiteral("HTTPPassword2"), GeneralTools::ScrambleText(QStringLiteral("old-pass")));
  // A neighbour in the same key. Reading output 2 must pick the names ending in 2 and leave this
  // one alone.
  text(http, QStringLiteral("ServerName1"), QStringLiteral("output one"));

  cHTTPOutput h;
  EXPECT_TRUE(h.ReadSettings(1, 2));
  EXPECT_EQ(h.HTTPRequestType, 1);
  EXPECT_EQ(h.URL, QStringLiteral("/"));
  EXPECT_EQ(h.SimpleTextFormat(), QStringLiteral("?t=<KIV_NOW_ITEMTITLE>&a=<KIV_NOW_ARTISTNAMES>"));
  EXPECT_EQ(h.ServerName, QStringLiteral("old.example.org"));
  EXPECT_EQ(h.ServerPort, 8080);
  EXPECT_FALSE(h.UseAuthentication);
  EXPECT_EQ(h.UserName, QStringLiteral("old-user"));
  EXPECT_EQ(h.Password, QStringLiteral("old-pass"));
  // The import has a default of its own here: false, where a value missing from a current key
  // gives true. That is why the 0 has to be written to the new key, as checked below; left out,
  // the next read would turn it into true.
  EXPECT_FALSE(h.OnlySendNewStrings);
  EXPECT_EQ(RegistryTools::ReadString(HKLM, key("HTTP", 2), QStringLiteral("ServerName")),
            QStringLiteral("old.example.org"));
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, key("HTTP", 2), QStringLiteral("OnlySendNewStrings"), -1), 0);

  const QString enc = oldKey("Encoder");
  // The old type is the text "3". It is read as Icecast2 and stored again as the number 3.
  text(enc, QStringLiteral("EncoderType1"), QStringLiteral("3"));
  text(enc, QStringLiteral("SimpleTextFormat1"), QStringLiteral("<KIV_NOW_ITEMNAME>"));
  dword(enc, QStringLiteral("SendEmptyStrings1"), 0);
  text(enc, QStringLiteral("SHOUTCastServerName1"), QStringLiteral("cast.example.org"));
  dword(enc, QStringLiteral("SHOUTCastServerPort1"), 8100);
  text(enc, QStringLiteral("SHOUTCastServerPassword1"), GeneralTools::ScrambleText(QStringLiteral("cast-pw")));
  cEncoderOutput e;
  EXPECT_TRUE(e.ReadSettings(1, 1));
  EXPECT_EQ(e.EncoderType, encodertype::Icecast2);
  EXPECT_EQ(e.SimpleTextFormat(), QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  EXPECT_FALSE(e.SendEmptyStrings);
  EXPECT_EQ(e.CastServerName, QStringLiteral("cast.example.org"));
  EXPECT_EQ(e.CastServerPort, 8100);
  EXPECT_EQ(e.CastServerPassword, QStringLiteral("cast-pw"));
  EXPECT_EQ(e.CastMountPoint, QStringLiteral("/mystream"));
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, key("Encoder", 1), QStringLiteral("EncoderType")), 3);
  EXPECT_FALSE(e.ReadSettings(1, 1));  // stored now

  // Nothing of the old kind there either: the old defaults, stored.
  cEncoderOutput none;
  // The old encoder key exists but has no value ending in 2. The read still returns true and
  // creates the current key for output 2.
  EXPECT_TRUE(none.ReadSettings(1, 2));
  EXPECT_EQ(none.EncoderType, 0);
  EXPECT_TRUE(RegistryTools::KeyExists(HKLM, key("Encoder", 2)));
}

TEST_F(WebOutputSettings, CustomOutputsBaseStoresUnderItsOwnKind) {
  cHTTPOutput base;
  // The base type takes the place of HTTP in the key, so output 3 goes to
  // \Service1\Custom\Output3. Nothing may appear under HTTP\Output3, or the save would have
  // created an HTTP output as well.
  base.RegBaseType = QStringLiteral("Custom");
  base.ServerName = QStringLiteral("custom.example.org");
  base.SaveSettings(1, 3);
  EXPECT_EQ(RegistryTools::ReadString(HKLM, key("Custom", 3), QStringLiteral("ServerName")),
            QStringLiteral("custom.example.org"));
  EXPECT_FALSE(RegistryTools::KeyExists(HKLM, key("HTTP", 3)));
}

}  // namespace
