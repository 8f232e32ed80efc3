// One running copy per user and publication: the first start holds a local
// socket named after the publication file; a later start hands its
// command-line text and parameter count to it and ends.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;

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

    QString ServerName() const;

signals:
    // A later start handed over its command line (8-bit text).
    void commandLineReceived(const QByteArray& commandLine, quint32 paramCount);

private:
    struct TPeer;
    void OnNewConnection();
    void OnPeerReadable(int fd);
    void DropPeer(int fd);

    std::string Name;
    int ListenFd = -1;
    std::unique_ptr<QSocketNotifier> Listening;
    std::map<int, std::unique_ptr<TPeer>> Peers;
};

} // namespace qv
