// The numbers that publications, plug-ins and the debugger know: the window
// and object messages (custom event types in the ui, with their historic
// values) and the event kinds that say what started a run.
#pragma once

#include <cstdint>

namespace qv {

// Messages to the objects, their pages and the main window.
enum TMessage : int {
    kOmInit = 1224,
    kOmTimerPause = 1225, // "0" pauses, "1" resumes
    kOmVarChanged = 1226,
    kOmPageExit = 1227,
    kOmPageEnter = 1228,
    kOmRefresh = 1229,
    kOmPlaced = 1230,
    kOmPaintTransparent = 1233,
    kOmRunAction = 1234, // a queued script or subroutine, to the main window or an object
    kOmRealign = 1236,
    kOmHosted = 1274, // the closing notice, and the hosted-window protocol
    kMsgActivateAction = 1324,
    kMsgPageChange = 1325, // a page change deferred to the end of an enter action
};

// What started a run. The evaluator interprets some; the rest name the
// source for the debugger and the plug-ins.
enum TEventKind : uint8_t {
    // 1 to 25: events of page objects; the run sets Self.
    kEventObjectFirst = 1,
    kObjClick = 1,
    kObjRightClick = 2,
    kObjEnter = 3,
    kObjLeave = 4,
    kObjResized = 5,
    kObjEditChange = 6,
    kObjDone = 7,
    kObjHyperlink = 12,
    kObjTimer = 13,
    kObjPlay = 14,
    kObjCancelled = 15,
    kObjTrackChange = 17,
    kObjListChange = 18,
    kObjDropped = 21,
    kObjTrackChanging = 22,
    kObjListDblClick = 25,
    kEventObjectLast = 25,
    kEventPageEnter = 50, // page changes at its very end are deferred
    kEventPageLeave = 51,
    kKindStartup = 52,
    kEventShutdown = 53, // a debugger stop does not close the window
    kKindShutdown = kEventShutdown,
    kKindActivate = 54,
    kKindDeactivate = 55,
    kKindPageChange = 56,
    kKindReturn = 57,      // the return after idle time
    kEventSubroutine = 58, // GoSub and subroutines posted to the main window
    kEventDde = 59,
    kEventFunction = 60, // Call, and actions handed to the automation object
    kEventPlugIn = 61,   // a script handed over by a plug-in
};

} // namespace qv
