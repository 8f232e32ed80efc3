// One running copy per publication: the first start holds a lock named after
// the publication file and listens on a local socket; a later start hands its
// command-line text and parameter count to it and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace qv {

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // `key` is the publication file's name without folder and extension.
    explicit TSingleInstance(const QString& key, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this is the first copy; it then serves later starts.
    bool Acquire();
    // Sends the command-line text to the running copy; false when none answered.
    bool HandOver(const QByteArray& commandLine, quint32 paramCount, int timeoutMs = 3000);

    QString LockPath() const;
    QString ServerName() const;

signals:
    // A later start handed over its command line (8-bit text).
    void commandLineReceived(const QByteArray& commandLine, quint32 paramCount);

private:
    void OnNewConnection();

    QString Key;
    std::unique_ptr<QLockFile> Lock;
    QLocalServer Server;
};

} // namespace qv
