// The publication's automation object: what scripts of other languages (and
// other programs) may do with a running publication: run action lines, read
// and write variables.
#pragma once

#include <QObject>
#include <QString>
#include <string>

namespace qv {

class TActionEngine;

class TPublicationObject : public QObject {
    Q_OBJECT

public:
    // `ownerName` names the runs the object starts.
    TPublicationObject(TActionEngine& engine, std::string ownerName, QObject* parent = nullptr);

    // Runs the action at once (event kind 60) and returns when it has ended.
    Q_INVOKABLE void qvExecAction(const QString& action);
    // The value of a variable reference ("Score" or "[Score]").
    Q_INVOKABLE QString qvGetVar(const QString& varName);
    Q_INVOKABLE void qvSetVar(const QString& varName, const QString& value);

private:
    TActionEngine& Engine;
    std::string Owner;
};

} // namespace qv
