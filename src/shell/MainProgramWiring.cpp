#include "shell/MainProgramWiring.h"

#include "console/ui/frmAddOutputType.h"
#include "console/ui/frmServiceSettings.h"
#include "outputs/ui/BroadcastOutputs.h"
#include "outputs/ui/WebOutputs.h"
#include "playout/ui/frmFileLocations.h"
#include "shell/AudioBrowserOpeners.h"
#include "shell/frmProfileChooser.h"
#include "shell/frmSupportFile.h"
#include "templates/TemplateRenderer.h"
#include "templates/ui/RichTextReader.h"
#include "widgets/DialogUserInterface.h"

namespace kestrune {

void wireMainProgram() {
  // The windows: message, input and file boxes, then the dialogs the lower layers open.
  installDialogUserInterface();
  installProfileChooserDialog();
  installFileLocationsDialog();
  installAudioBrowserOpeners();
  installSupportFileWindow();
  installServiceSettingsDialog();
  installAddOutputTypeDialog();
  // Before any service opens: without the renderers a social post would go out as raw template
  // text, and a service whose output kinds are not registered loads incompletely.
  InstallServiceRenderers();
  // Text fields read HTML from other systems' files as the windows read rich text.
  installRichTextReader();
  // The output kinds with their properties dialogs.
  registerWebOutputs();
  registerBroadcastOutputs();
}

}  // namespace kestrune
