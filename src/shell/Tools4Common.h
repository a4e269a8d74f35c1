#pragma once
// The tool start-up and shut-down shared by the product family's programs. InitialiseTool decides
// whether the program may run at all (one copy, the components it needs, a chosen profile),
// creates the family's folders, chooses the profile and creates the playout system's interface
// objects, showing its progress on the splash window; TerminateTool releases them again.
#include <QString>

class QCoreApplication;

namespace kestrune {

class PlayoutCart;

// InitialiseTool options.
namespace tooloptions {
constexpr int ChooseProfile = 4;  // the profile comes from the command line, the caller or the profile library
}

// The key of the per-user tool settings below HKEY_CURRENT_USER: "Software\Kestrune\Olvane v3\Tools".
QString ToolsRegistryKey();

// Runs the tool start-up (see the .cpp for its steps). Returns false when the program must end:
// another copy runs (unless "/NOPREVCHECK"), the database components are missing, no profile was
// chosen (or the profile name cannot be used), or the playout system refused the profile or the
// program. `forcedProfile` is the profile the caller imposes when the command line names none;
// `usePlayoutInterfaces` creates the general playout interface and the cart store.
bool InitialiseTool(const QString& toolName, int options, bool showSplash, QString& forcedProfile,
                    bool& usePlayoutInterfaces);

// Releases the cart store, the general playout interface and the audio settings (each when set)
// and closes the splash window when it is open.
void TerminateTool();

// The tool name InitialiseTool was given ("" before).
QString ToolName();

// The text spoken for a cart: none in this program.
QString GetCartSpeechText(const PlayoutCart* cart, bool flag);

}  // namespace kestrune
