/*
 * Makes this object's members the process-wide services while it lives. Each install in the
 * constructor returns the service it replaces, which is kept in a Previous field, and the
 * destructor reinstalls those saved services.
 */
#include "shell/host/Services.h"

namespace qv {

// The Previous fields are declared after the services, so every service is constructed before its
// address is installed.
TServices::TServices()
    : PreviousPictures(InstallPictureCache(&Pictures)),
      PreviousFormat(InstallFormatSettings(&Format)), PreviousEntry(InstallProcessEntry(&Entry)),
      PreviousResponder(InstallQueryResponder(&QueryResponder)),
      PreviousPrintResponder(InstallPrintDialogResponder(&PrintResponder)),
      PreviousOpener(InstallHelpOpener(&HelpOpener)), PreviousPumpSlot(InstallEventPumpSlot(&Pump)),
      PreviousRegistry(InstallRegistry(&RegistryStore)) {}

TServices::~TServices() {
    InstallRegistry(PreviousRegistry);
    InstallEventPumpSlot(PreviousPumpSlot);
    InstallHelpOpener(PreviousOpener);
    InstallQueryResponder(PreviousResponder);
    InstallPrintDialogResponder(PreviousPrintResponder);
    InstallProcessEntry(PreviousEntry);
    InstallFormatSettings(PreviousFormat);
    InstallPictureCache(PreviousPictures);
}

} // namespace qv
