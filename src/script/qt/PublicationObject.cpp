/*
 * Connects QString callers to the engine's 8-bit text: Ansi and Unicode convert through UTF-8 to
 * and from Windows-1252. qvExecAction runs the action line under the owner name, and qvGetVar and
 * qvSetVar read and write the engine's variables.
 */
#include "script/qt/PublicationObject.h"

#include "common/CodePage.h"
#include "script/ActionEval.h"
#include "script/Messages.h"
#include "script/Vars.h"

namespace qv {

namespace {

std::string Ansi(const QString& text) {
    return Utf8ToCp1252(text.toUtf8().toStdString());
}

QString Unicode(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

constexpr int kAutomationSourceType = 26;

} // namespace

TPublicationObject::TPublicationObject(TActionEngine& engine, std::string ownerName,
                                       QObject* parent)
    : QObject(parent), Engine(engine), Owner(std::move(ownerName)) {}

void TPublicationObject::qvExecAction(const QString& action) {
    Engine.RunAction(Ansi(action), 0, kEventFunction, kAutomationSourceType, Owner);
}

QString TPublicationObject::qvGetVar(const QString& varName) {
    TVarStore& vars = Engine.Vars();
    // Resolving first turns "[Score]" or "[Sc[x]]" into the plain name that GetVariable reads.
    return Unicode(vars.GetVariable(vars.ResolveName(Ansi(varName))));
}

void TPublicationObject::qvSetVar(const QString& varName, const QString& value) {
    Engine.Vars().SetVariable(Ansi(varName), Ansi(value));
}

} // namespace qv
