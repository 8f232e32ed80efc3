/*
 * A sample plug-in: a few commands that use every callback the runtime
 * offers, and a transition effect. Build it with the project; copy
 * QVSample.so into a publication as a plug-in library (kind 10).
 *
 * Commands:
 *   SampleAdd "a" "b" "Result"        Result = a + b (the name is registered as "Sample Add")
 *   SampleUpper "text" "Result"       Result = the text in capitals
 *   SampleRun "action lines"          runs the lines as a script
 *   SampleQuery "code" "input" "Result"  Result = what interface access answers ("(none)")
 *   SampleFileSize "file" "Result"    Result = the size of the file on disk (-1 when missing)
 *   SampleStreamSize "file" "Result"  Result = the size of the stream the runtime opens
 *   SampleGetVar "name" "Result"      Result = the variable's value, read back
 *   SampleMessages "Result"           Result = the messages received so far, "code:value,"...
 * Effect: "Sample Wipe", the new picture wiped in from the left in 4 steps.
 */
#include "qv_plugin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

enum {
    CMD_ADD = 1,
    CMD_UPPER,
    CMD_RUN,
    CMD_QUERY,
    CMD_FILESIZE,
    CMD_STREAMSIZE,
    CMD_GETVAR,
    CMD_MESSAGES
};

static qv_get_var_fn get_var;
static qv_set_var_fn set_var;
static qv_run_script_fn run_script;
static qv_interface_access_fn interface_access;
static qv_stream_access_fn stream_access;
static char messages[4096];

static char* copy_text(const char* text) {
    size_t n = strlen(text) + 1;
    char* out = malloc(n);
    if (out)
        memcpy(out, text, n);
    return out;
}

static void set_number(const char* name, long long value) {
    char text[32];
    snprintf(text, sizeof text, "%lld", value);
    set_var(name, text);
}

EXPORT void qvInitPlugIn(qv_handle host_window, char** name, char** text2, char** text3) {
    (void)host_window;
    *name = copy_text("QVSample");
    *text2 = copy_text("Sample plug-in");
    *text3 = copy_text("1.0");
}

EXPORT void qvRegisterScriptProcessor(qv_run_script_fn fn) {
    run_script = fn;
}

EXPORT void qvRegisterInterfaceAccess(qv_interface_access_fn fn) {
    interface_access = fn;
}

EXPORT void qvRegisterStreamAccess(qv_stream_access_fn fn) {
    stream_access = fn;
}

EXPORT void qvRegisterEffect(qv_register_effect_fn register_effect) {
    register_effect(1, "Sample Wipe");
}

EXPORT void qvRegisterPlugIn(qv_register_command_fn register_command, qv_register_unused_fn unused,
                             qv_get_var_fn get, qv_set_var_fn set) {
    static const uint8_t add[] = {QV_KIND_NUMBER, QV_KIND_NUMBER, QV_KIND_VARIABLE};
    static const uint8_t text_to_var[] = {QV_KIND_TEXT, QV_KIND_VARIABLE};
    static const uint8_t text[] = {QV_KIND_TEXT};
    static const uint8_t query[] = {QV_KIND_NUMBER, QV_KIND_TEXT, QV_KIND_VARIABLE};
    static const uint8_t file[] = {QV_KIND_FILENAME, QV_KIND_VARIABLE};
    static const uint8_t var[] = {QV_KIND_VARIABLE};
    (void)unused;
    get_var = get;
    set_var = set;
    register_command(CMD_ADD, "Sample Add", "", add, 2, 3);
    register_command(CMD_UPPER, "SampleUpper", "", text_to_var, 1, 2);
    register_command(CMD_RUN, "SampleRun", "", text, 0, 1);
    register_command(CMD_QUERY, "SampleQuery", "", query, 2, 3);
    register_command(CMD_FILESIZE, "SampleFileSize", "", file, 1, 2);
    register_command(CMD_STREAMSIZE, "SampleStreamSize", "", text_to_var, 1, 2);
    register_command(CMD_GETVAR, "SampleGetVar", "", text_to_var, 1, 2);
    register_command(CMD_MESSAGES, "SampleMessages", "", var, 0, 1);
    register_command(0, "SampleNothing", "", text, 0, 1); /* identifier 0: not added */
}

EXPORT void qvExecAction(int32_t id, char** params, int32_t last_index) {
    (void)last_index;
    switch (id) {
    case CMD_ADD:
        set_number(params[2], atoll(params[0]) + atoll(params[1]));
        break;
    case CMD_UPPER: {
        /* Short texts need no allocation. */
        char buffer[256];
        const size_t n = strlen(params[0]);
        char* upper = n < sizeof buffer ? buffer : malloc(n + 1);
        if (!upper)
            break;
        for (size_t i = 0; i <= n; ++i) {
            const char c = params[0][i];
            upper[i] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
        }
        set_var(params[1], upper);
        if (upper != buffer)
            free(upper);
        break;
    }
    case CMD_RUN:
        run_script(params[0]);
        break;
    case CMD_QUERY: {
        char* inout = copy_text(params[1]);
        if (interface_access(atoi(params[0]), &inout) && inout)
            set_var(params[2], inout);
        else
            set_var(params[2], inout ? "(not null)" : "(none)");
        free(inout);
        break;
    }
    case CMD_FILESIZE: {
        FILE* f = fopen(params[0], "rb");
        long size = -1;
        if (f && fseek(f, 0, SEEK_END) == 0)
            size = ftell(f);
        if (f)
            fclose(f);
        set_number(params[1], size);
        break;
    }
    case CMD_STREAMSIZE: {
        qv_stream* stream = NULL;
        if (!stream_access(params[0], &stream) || !stream) {
            set_number(params[1], -1);
            break;
        }
        char buffer[256];
        long long total = 0, n;
        while ((n = stream->read(stream, buffer, sizeof buffer)) > 0)
            total += n;
        set_number(params[1], total == stream->size(stream) ? total : -2);
        stream->release(stream);
        break;
    }
    case CMD_GETVAR: {
        char* value = NULL;
        get_var(params[0], &value);
        set_var(params[1], value ? value : "(null)");
        free(value);
        break;
    }
    case CMD_MESSAGES:
        set_var(params[0], messages);
        break;
    default:
        break;
    }
}

EXPORT void qvMessage(int32_t code, int32_t value) {
    size_t used = strlen(messages);
    if (used + 24 < sizeof messages)
        snprintf(messages + used, sizeof messages - used, "%d:%d,", (int)code, (int)value);
}

EXPORT int32_t qvRenderEffectEx(int32_t id, const qv_image* old_picture,
                                const qv_image* new_picture, qv_image* target, const qv_rect* area,
                                const char* speed, int32_t direction, qv_present_fn present,
                                void* context) {
    (void)area;
    (void)speed;
    (void)direction;
    if (id != 1 || !new_picture->pixels || !target->pixels)
        return 0;
    for (int step = 1; step <= 4; ++step) {
        const int edge = target->width * step / 4;
        for (int y = 0; y < target->height; ++y) {
            uint32_t* row = (uint32_t*)((char*)target->pixels + (size_t)y * target->stride);
            const uint32_t* fresh = (const uint32_t*)((const char*)new_picture->pixels +
                                                      (size_t)y * new_picture->stride);
            const uint32_t* stale = old_picture->pixels
                                        ? (const uint32_t*)((const char*)old_picture->pixels +
                                                            (size_t)y * old_picture->stride)
                                        : fresh;
            for (int x = 0; x < target->width; ++x)
                row[x] = x < edge ? fresh[x] : stale[x];
        }
        if (!present(context, 10))
            return 0;
    }
    return 1;
}
