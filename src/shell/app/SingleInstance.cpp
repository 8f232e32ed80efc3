/*
 * Lets the first copy listen on a named local socket and receive the command lines of later
 * starts. Acquire opens the listener and a notifier whose activation accepts each waiting peer.
 * Each peer's notifier drains its socket into a buffer and decodes it, and commandLineReceived is
 * emitted once a message is complete. HandOver is the sending side and needs no listener.
 */
#include "shell/app/SingleInstance.h"

#include "platform/InstanceSocket.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

// A later start that connected: what it sent so far.
struct TSingleInstance::TPeer {
    std::unique_ptr<QSocketNotifier> Readable;
    // Bytes collected over several reads, since a message may arrive in pieces.
    std::string Received;
};

TSingleInstance::TSingleInstance(const QString& key, QObject* parent)
    : QObject(parent), Name(InstanceSocketName(key.toStdString())) {}

// Notifiers go before their descriptors are closed, so none of them watches a closed descriptor.
TSingleInstance::~TSingleInstance() {
    for (auto& [fd, peer] : Peers) {
        peer->Readable.reset();
        ::close(fd);
    }
    Listening.reset();
    if (ListenFd >= 0)
        ::close(ListenFd);
}

QString TSingleInstance::ServerName() const {
    return QString::fromStdString(Name);
}

bool TSingleInstance::Acquire() {
    if (ListenFd >= 0)
        return true;
    ListenFd = ListenInstance(Name);
    if (ListenFd < 0)
        return false;
    Listening = std::make_unique<QSocketNotifier>(ListenFd, QSocketNotifier::Read);
    connect(Listening.get(), &QSocketNotifier::activated, this, &TSingleInstance::OnNewConnection);
    return true;
}

bool TSingleInstance::HandOver(const QByteArray& commandLine, quint32 paramCount, int timeoutMs) {
    return SendToInstance(Name, EncodeHandOver(commandLine.toStdString(), paramCount), timeoutMs);
}

void TSingleInstance::OnNewConnection() {
    // Accepts until none is left, so connections that arrive together each get a peer.
    for (int fd; (fd = AcceptInstancePeer(ListenFd)) >= 0;) {
        auto peer = std::make_unique<TPeer>();
        peer->Readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(peer->Readable.get(), &QSocketNotifier::activated, this,
                [this, fd] { OnPeerReadable(fd); });
        Peers[fd] = std::move(peer);
    }
}

void TSingleInstance::OnPeerReadable(int fd) {
    TPeer& peer = *Peers.at(fd);
    char block[4096];
    bool ended = false;
    for (;;) {
        const ssize_t got = ::recv(fd, block, sizeof block, 0);
        if (got > 0) {
            peer.Received.append(block, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // ended is true when the peer hung up, or when a read failed with anything other than
        // EAGAIN.
        ended = got == 0 || errno != EAGAIN;
        break;
    }
    std::string text;
    uint32_t count = 0;
    const THandOverRead read = DecodeHandOver(peer.Received, text, count);
    // An incomplete message waits for more data unless the peer has already ended; in every other
    // case the peer is dropped.
    if (read == THandOverRead::Incomplete && !ended)
        return;
    // Hanging up tells the sender the message was read.
    DropPeer(fd);
    // Only a complete message is emitted; anything else is dropped silently.
    if (read == THandOverRead::Done)
        emit commandLineReceived(QByteArray::fromStdString(text), count);
}

void TSingleInstance::DropPeer(int fd) {
    auto it = Peers.find(fd);
    if (it == Peers.end())
        return;
    // This may run inside the notifier's own signal: it is switched off
    // now and deleted later, and its descriptor closed after it is off.
    it->second->Readable->setEnabled(false);
    it->second->Readable.release()->deleteLater();
    ::close(fd);
    Peers.erase(it);
}

} // namespace qv
