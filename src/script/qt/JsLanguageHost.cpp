/*
 * Runs JScript or JavaScript statements in a fresh QJSEngine for each call. A TPublicationObject
 * over the caller's engine is made the global Publication, and its three invokable members become
 * global functions. Statements go in converted from Windows-1252 to UTF-8, and error texts come
 * back converted the other way. A TWatchdog exists only around evaluate and interrupts it once
 * timeoutMs has passed. An error result becomes a ScriptError outcome with the message and the
 * line number.
 */
#include "script/qt/JsLanguageHost.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "script/ActionEval.h"
#include "script/qt/PublicationObject.h"

#include <QJSEngine>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv {

namespace {

// Interrupts the engine when the run takes longer than its timeout. The
// engine allows this one call from another thread.
class TWatchdog {
public:
    // A timeout of zero or less starts no thread, so the destructor has nothing to stop.
    TWatchdog(QJSEngine& engine, int timeoutMs) {
        if (timeoutMs <= 0)
            return;
        Thread = std::thread([this, &engine, timeoutMs] {
            std::unique_lock lock(Mutex);
            // The predicate guards against spurious wakeups: only a timeout while Over is still
            // false interrupts the engine.
            if (!Done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return Over; }))
                engine.setInterrupted(true);
        });
    }
    // Joining here keeps the thread from touching the engine after the run's scope has ended.
    ~TWatchdog() {
        if (!Thread.joinable())
            return;
        {
            std::lock_guard lock(Mutex);
            Over = true;
        }
        Done.notify_one();
        Thread.join();
    }

private:
    std::mutex Mutex;
    std::condition_variable Done;
    bool Over = false;
    std::thread Thread;
};

} // namespace

bool IsJavaScriptLanguage(std::string_view language) {
    return SameTextLocale(language, "JScript") || SameTextLocale(language, "JavaScript");
}

TScriptOutcome TJsLanguageHost::RunStatements(TActionEval& caller, std::string_view language,
                                              std::string_view statements, int timeoutMs) {
    TScriptOutcome out;
    if (!IsJavaScriptLanguage(language)) {
        out.Kind = TScriptOutcome::Failure;
        out.Message = UnsupportedLanguageText(language);
        return out;
    }
    // Declared first, so the engine goes before the object it reaches.
    TPublicationObject publication(caller.Engine(), std::string(language));
    QJSEngine engine;
    // Without a parent the engine would take the object over and collect it.
    QJSEngine::setObjectOwnership(&publication, QJSEngine::CppOwnership);
    QJSValue object = engine.newQObject(&publication);
    QJSValue global = engine.globalObject();
    global.setProperty("Publication", object);
    // Copying the members onto the global object lets scripts call qvGetVar and the others without
    // the Publication prefix.
    for (const char* member : {"qvExecAction", "qvGetVar", "qvSetVar"})
        global.setProperty(member, object.property(member));

    QJSValue result;
    {
        TWatchdog watchdog(engine, timeoutMs);
        result = engine.evaluate(QString::fromStdString(Cp1252ToUtf8(statements)));
    }
    if (!result.isError())
        return out;
    out.Kind = TScriptOutcome::ScriptError;
    out.Message = Utf8ToCp1252(result.toString().toUtf8().toStdString());
    out.Line = result.property("lineNumber").toInt();
    return out;
}

} // namespace qv
