#pragma once
// The playout system's audio settings of one profile, kept in the registry stand-in below the
// profile's key: HKEY_LOCAL_MACHINE "Software\Kestrune\Olvane v3\Profiles\<profile>\AudioSettings"
// with the DWORDs "NumberPlayers" (default 4, held within 1 to 32767) and "FollowLibraryFormat"
// (default 0) and the text "AudioFormat" (the audio format's settings text).
// Changes made through the object (a "/PLAYERS" override, a format taken from the library) last
// for the run; nothing is written back.
#include <QString>

namespace kestrune {

class AudioSettingsInterface {
 public:
  static constexpr qint16 kDefaultNumberPlayers = 4;
  static QString defaultAudioFormat();  // "PCM 44100 Hz 16 bit stereo"
  static QString registryKey(const QString& profile);

  // The debug level the object was given (0 off, -1 everything, else the highest level); it
  // writes its own trace lines (level 10) only while this is not 0.
  int DebugMode() const { return debugMode_; }
  void setDebugMode(int mode) { debugMode_ = mode; }

  // Reads the profile's audio settings (missing values take their defaults). `options` and
  // `sections` are kept for the callers' form. False for a name that cannot be a profile.
  bool LoadProfile(const QString& profile, int options = 0, int sections = 12);
  QString ProfileName() const { return profile_; }

  qint16 NumberPlayers() const { return numberPlayers_; }
  void setNumberPlayers(qint16 players) { numberPlayers_ = players; }
  bool FollowLibraryFormat() const { return followLibraryFormat_; }
  QString AudioFormat() const { return audioFormat_; }
  void setAudioFormat(const QString& settings) { audioFormat_ = settings; }

  // The program-wide object; none until start-up has created it.
  static AudioSettingsInterface* current();
  static void setCurrent(AudioSettingsInterface* settings);  // not owned

 private:
  int debugMode_ = 0;
  QString profile_;
  qint16 numberPlayers_ = kDefaultNumberPlayers;
  bool followLibraryFormat_ = false;
  QString audioFormat_ = defaultAudioFormat();
};

}  // namespace kestrune
