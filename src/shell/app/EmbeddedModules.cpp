// The modules the runtime opens at first use (host/Modules.cpp), carried in
// its own file so that a compiled publication stays one file. Their paths
// come from the build.
#ifndef QV_MEDIA_MODULE_FILE
#error "QV_MEDIA_MODULE_FILE names the media module to carry"
#endif
#ifndef QV_SCRIPT_MODULE_FILE
#error "QV_SCRIPT_MODULE_FILE names the script module to carry"
#endif

asm(".section .rodata.qvmodules,\"a\"\n"
    ".balign 4096\n"
    ".global QvMediaModuleBegin\n"
    "QvMediaModuleBegin:\n"
    ".incbin \"" QV_MEDIA_MODULE_FILE "\"\n"
    ".global QvMediaModuleEnd\n"
    "QvMediaModuleEnd:\n"
    ".balign 4096\n"
    ".global QvScriptModuleBegin\n"
    "QvScriptModuleBegin:\n"
    ".incbin \"" QV_SCRIPT_MODULE_FILE "\"\n"
    ".global QvScriptModuleEnd\n"
    "QvScriptModuleEnd:\n"
    ".previous\n");
