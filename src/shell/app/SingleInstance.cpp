#include "shell/app/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace qv {

namespace {
// A handed-over command line is short; anything longer is not from us.
constexpr quint32 kMaxCommandLine = 1 << 20;
} // namespace

TSingleInstance::TSingleInstance(const QString& key, QObject* parent) : QObject(parent), Key(key) {
    // Only the same user may hand over a command line.
    Server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&Server, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::LockPath() const {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + "/quarvel-" + QString::number(::getuid()) + "-" + Key + ".lock";
}

QString TSingleInstance::ServerName() const {
    return "quarvel-" + QString::number(::getuid()) + "-" + Key;
}

bool TSingleInstance::Acquire() {
    Lock = std::make_unique<QLockFile>(LockPath());
    Lock->setStaleLockTime(0);
    if (!Lock->tryLock(0)) {
        Lock.reset();
        return false;
    }
    QLocalServer::removeServer(ServerName()); // a socket left by a crashed copy
    Server.listen(ServerName());
    return true;
}

bool TSingleInstance::HandOver(const QByteArray& commandLine, quint32 paramCount, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << paramCount << quint32(commandLine.size() + 1);
    out.writeRawData(commandLine.constData(), static_cast<int>(commandLine.size()));
    out.writeRawData("", 1); // the terminating zero byte
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Wait until the running copy has read it, so the message is never cut off.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

void TSingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = Server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < 8)
                return;
            QDataStream in(socket->peek(8));
            quint32 count = 0, length = 0;
            in >> count >> length;
            if (length == 0 || length > kMaxCommandLine) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 8 + qint64(length))
                return;
            socket->read(8);
            QByteArray text = socket->read(length);
            text.chop(1); // the terminating zero byte
            if (int zero = text.indexOf('\0'); zero >= 0)
                text.truncate(zero);
            socket->disconnectFromServer();
            emit commandLineReceived(text, count);
        });
    }
}

} // namespace qv
