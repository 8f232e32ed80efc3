/* A plug-in whose init crashes. */
#include "qv_plugin.h"

#include <signal.h>

/* Leaves all three out-parameters unwritten and ignores every argument. */
__attribute__((visibility("default"))) void qvInitPlugIn(qv_handle host_window, char** name,
                                                         char** text2, char** text3) {
    (void)host_window;
    (void)name;
    (void)text2;
    (void)text3;
    /* Under the default SIGSEGV handler this ends the process, so the init never returns to its
       caller. */
    raise(SIGSEGV);
}
