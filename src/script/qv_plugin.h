/*
 * qv_plugin.h: the contract between the Quarvel runtime and a plug-in
 * library (a shared object loaded with dlopen).
 *
 * A plug-in exports its functions in one of three naming forms, chosen by
 * the form of its init export: "qvInitPlugIn" (plain, used for every other
 * name too), "_qvInitPlugIn@16" (underscore with the argument size in bytes
 * appended, as listed below) or "_qvInitPlugIn" (underscore, undecorated).
 * All functions use the C calling convention of the platform.
 *
 * Texts are zero-terminated 8-bit texts in the publication's code page
 * (Windows-1252 unless its fonts say otherwise), allocated with malloc and
 * released with free. Who frees what:
 *   - the three texts qvInitPlugIn returns: the host;
 *   - the parameter texts of qvExecAction: the host, after the call, whatever
 *     the plug-in put into the array meanwhile;
 *   - the value qv_get_var_fn returns, and the result text of
 *     qv_interface_access_fn: the plug-in;
 *   - the input text handed to qv_interface_access_fn: the host.
 *
 * Everything runs on the GUI thread. A plug-in with threads of its own hands
 * work to that thread before it calls back. A callback may run a script
 * (qv_run_script_fn) while qvExecAction is running; it returns when the
 * script has ended.
 */
#ifndef QV_PLUGIN_H
#define QV_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Parameters a command receives; entries past the command's count are NULL. */
#define QV_MAX_PARAMS 10

/* Parameter kinds a command declares. */
enum {
    QV_KIND_TEXT = 1,
    QV_KIND_SHOWN_TEXT = 2,
    QV_KIND_NUMBER = 3, /* variables substituted, expressions evaluated */
    QV_KIND_MIXED = 4,
    QV_KIND_FILENAME = 5, /* an embedded file arrives as the path of a copy on disk */
    QV_KIND_VARIABLE = 6, /* the bare name of a variable to write a result to */
    QV_KIND_DATAFILE = 7,
    QV_KIND_OBJNAME = 8,
    QV_KIND_MENUITEM = 9
};

/* Messages sent to qvMessage. */
enum {
    QV_MSG_STARTED = 1,     /* the main window was first painted */
    QV_MSG_CLOSING = 2,     /* the main window is about to close */
    QV_MSG_DEACTIVATED = 3, /* the application lost the focus */
    QV_MSG_ACTIVATED = 4,   /* the application gained the focus */
    QV_MSG_MOVED = 5,       /* the main window moved or was resized */
    QV_MSG_PAGE_CHANGE = 6, /* a page change begins; value: the new page's index */
    QV_MSG_MINIMIZED = 7,   /* the application was minimized */
    QV_MSG_RESTORED = 8,    /* the application was restored */
    QV_MSG_LOADED = 9       /* the publication is loaded and the window set up */
};

/* Requests of qv_interface_access_fn. */
enum {
    QV_ACCESS_PAGE_TITLES = 3,   /* the titles of all pages, each ending in CR LF */
    QV_ACCESS_SUBROUTINES = 5,   /* the subroutine names, sorted, each ending in CR LF */
    QV_ACCESS_VERSION = 6,       /* the host version text */
    QV_ACCESS_OBJECT_HANDLE = 7, /* input: an object name; its window id, "0" for none */
    QV_ACCESS_ALERT = 9,         /* input: a text shown in the publication's alert box */
    QV_ACCESS_PAGE_PICTURE = 11  /* input: a page name; the handle of its picture */
};

typedef uintptr_t qv_handle;

/* Callbacks the host hands over. */

/* Adds a command: its identifier (0 adds nothing), its name (spaces are
 * dropped), an unused text, the kinds of its parameters (kinds[0] ..
 * kinds[last_kind_index]) and its parameter count. */
typedef void (*qv_register_command_fn)(int32_t id, const char* name, const char* unused,
                                       const uint8_t* kinds, int32_t last_kind_index,
                                       uint8_t count);
/* Does nothing; kept for the order of the registration callbacks. */
typedef void (*qv_register_unused_fn)(int32_t value, uint8_t flag);
/* *value receives a new text (the plug-in frees it). */
typedef void (*qv_get_var_fn)(const char* name, char** value);
typedef void (*qv_set_var_fn)(const char* name, const char* value);
/* Runs action lines (CR LF between them) to their end. */
typedef void (*qv_run_script_fn)(const char* script);
/* *text: the input (the host frees it) on the way in; a new text or NULL on
 * the way out. Returns 1 when there is a non-empty result. */
typedef int32_t (*qv_interface_access_fn)(int32_t code, char** text);

/* A file's bytes in memory. The plug-in calls release when done. */
typedef struct qv_stream qv_stream;
struct qv_stream {
    void* host;
    /* Bytes read, 0 at the end. */
    int64_t (*read)(qv_stream* stream, void* buffer, int64_t count);
    /* origin: 0 start, 1 current position, 2 end; the new position, -1 when refused. */
    int64_t (*seek)(qv_stream* stream, int64_t offset, int32_t origin);
    int64_t (*size)(qv_stream* stream);
    void (*release)(qv_stream* stream);
};
/* *stream receives a stream over the file (an embedded file, or in a preview
 * run the file on disk), positioned at its start; returns 1 when one was made. */
typedef int32_t (*qv_stream_access_fn)(const char* file_name, qv_stream** stream);
/* Adds a transition effect under a name. */
typedef void (*qv_register_effect_fn)(int32_t id, const char* name);

/* Transition effects draw into pixel buffers. */
typedef struct {
    int32_t width;
    int32_t height;
    int32_t stride;   /* bytes per row */
    uint32_t* pixels; /* 0xAARRGGBB, rows from the top */
} qv_image;

typedef struct {
    int32_t left, top, right, bottom;
} qv_rect;

/* Shows the target picture as it is now and lets the window live for
 * pause_ms milliseconds; returns 0 when the effect must stop at once. */
typedef int32_t (*qv_present_fn)(void* context, int32_t pause_ms);

/* Exports, in the plain form. Sizes for the decorated form in brackets. */

/* [16] Required. Returns the plug-in's name and two further texts. */
void qvInitPlugIn(qv_handle host_window, char** name, char** text2, char** text3);
/* [16] Called last; the plug-in registers its commands here. */
void qvRegisterPlugIn(qv_register_command_fn register_command, qv_register_unused_fn unused,
                      qv_get_var_fn get_var, qv_set_var_fn set_var);
void qvRegisterScriptProcessor(qv_run_script_fn run_script);             /* [4] */
void qvRegisterInterfaceAccess(qv_interface_access_fn interface_access); /* [4] */
void qvRegisterStreamAccess(qv_stream_access_fn stream_access);          /* [4] */
void qvRegisterEffect(qv_register_effect_fn register_effect);            /* [4] */
/* [8] Runs a command. The plain form also receives the index of the array's
 * last entry (always QV_MAX_PARAMS - 1); the underscore forms do not. */
void qvExecAction(int32_t id, char** params, int32_t last_index);
void qvMessage(int32_t code, int32_t value); /* [8] */
/* [40] Draws effect `id` from old_picture to new_picture into target (the
 * size of the area), presenting each frame; 0 when it drew nothing.
 * direction: target page index minus current page index. */
int32_t qvRenderEffectEx(int32_t id, const qv_image* old_picture, const qv_image* new_picture,
                         qv_image* target, const qv_rect* area, const char* speed,
                         int32_t direction, qv_present_fn present, void* context);
/* [32] Looked up only when qvRenderEffectEx is missing. */
int32_t qvRenderEffect(int32_t id, const qv_image* old_picture, const qv_image* new_picture,
                       qv_image* target, const qv_rect* area, const char* speed,
                       qv_present_fn present, void* context);
/* Looked up, never called by the runtime: [8], [8], [0]. */
void qvEditAction(int32_t id, char** params);
void qvEditEffect(int32_t id, char** name);
void qvAbout(void);

/* The underscore form of qvExecAction. */
typedef void (*qv_exec_action_underscore_fn)(int32_t id, char** params);

#ifdef __cplusplus
}
#endif

#endif /* QV_PLUGIN_H */
