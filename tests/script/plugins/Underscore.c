/* A plug-in in the undecorated underscore form: its commands receive the
 * parameter array alone. */
#include "qv_plugin.h"

#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static qv_set_var_fn set_var;

static char* copy_text(const char* text) {
    size_t n = strlen(text) + 1;
    char* out = malloc(n);
    memcpy(out, text, n);
    return out;
}

EXPORT void _qvInitPlugIn(qv_handle host_window, char** name, char** text2, char** text3) {
    (void)host_window;
    *name = copy_text("Underscored");
    *text2 = copy_text("");
    *text3 = copy_text("");
}

EXPORT void _qvRegisterPlugIn(qv_register_command_fn register_command, qv_register_unused_fn unused,
                              qv_get_var_fn get, qv_set_var_fn set) {
    static const uint8_t kinds[] = {QV_KIND_TEXT, QV_KIND_VARIABLE};
    (void)unused;
    (void)get;
    set_var = set;
    register_command(7, "Tag It", "", kinds, 1, 2);
}

/* Also exported under the plain name, which the underscore form must not use. */
EXPORT void qvExecAction(int32_t id, char** params, int32_t last_index) {
    (void)id;
    (void)last_index;
    set_var(params[1], "wrong form");
}

EXPORT void _qvExecAction(int32_t id, char** params) {
    if (id != 7)
        return;
    /* The host frees whatever the array holds after the call. */
    free(params[0]);
    params[0] = copy_text("replaced");
    set_var(params[1], "tagged");
}
