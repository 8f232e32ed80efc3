// The process-wide services: the picture cache, the regional settings, the
// entry plan, who answers dialogs (print dialogs too) and opens help files, the event pump and
// the registry (saved when the services end). Each library
// reaches its own through an accessor (PictureCache(), FormatSettings() …);
// a TServices makes its members the current ones for its lifetime and puts
// back the previous ones when it ends. main() makes one before anything
// else; a test makes its own to start from fresh services.
#pragma once

#include "dialogs/PrintDialog.h"
#include "dialogs/QueryForm.h"
#include "imaging/PictureCache.h"
#include "platform/qt/HelpViewer.h"
#include "script/DateTime.h"
#include "script/EventPump.h"
#include "shell/app/RunMode.h"
#include "system/Registry.h"

namespace qv {

class TServices {
public:
    TServices();
    ~TServices();
    TServices(const TServices&) = delete;
    TServices& operator=(const TServices&) = delete;

    TPictureCache Pictures;
    TFormatSettings Format = TFormatSettings::FromSystem();
    TEntryPlan Entry;
    TQueryResponder QueryResponder;       // empty: the user answers
    TPrintDialogResponder PrintResponder; // empty: the user answers
    THelpOpener HelpOpener;               // empty: the desktop opens help files
    IEventPump* Pump = nullptr;           // the running window's, which sets it
    TRegistry RegistryStore;

private:
    TPictureCache* PreviousPictures;
    TFormatSettings* PreviousFormat;
    TEntryPlan* PreviousEntry;
    TQueryResponder* PreviousResponder;
    TPrintDialogResponder* PreviousPrintResponder;
    THelpOpener* PreviousOpener;
    IEventPump** PreviousPumpSlot;
    TRegistry* PreviousRegistry;
};

} // namespace qv
