#include "platform/InstanceSocket.h"

#include "common/ByteReader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv {

namespace {

// A handed-over command line is short; anything longer is not from us.
constexpr uint32_t kMaxCommandLine = 1 << 20;

// The abstract address of `name`: a leading zero byte, then the name.
socklen_t Address(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool SameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool Await(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::string InstanceSocketName(std::string_view key) {
    std::string name = "quarvel-" + std::to_string(::getuid()) + "-";
    // An abstract name holds 107 bytes; a longer key is cut and told apart
    // from its kin by a hash of the whole key.
    constexpr size_t kRoom = sizeof(sockaddr_un::sun_path) - 1;
    if (name.size() + key.size() <= kRoom)
        return name.append(key);
    uint64_t hash = 14695981039346656037ull; // FNV-1a: the same in every build
    for (unsigned char c : key)
        hash = (hash ^ c) * 1099511628211ull;
    char tail[18];
    std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
    name.append(key.substr(0, kRoom - name.size() - std::strlen(tail)));
    return name.append(tail);
}

int ListenInstance(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    const socklen_t size = Address(name, address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int AcceptInstancePeer(int listenFd) {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return -1;
        }
        if (SameUser(fd))
            return fd;
        ::close(fd);
    }
}

bool SendToInstance(const std::string& name, std::string_view message, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closer{fd};
    sockaddr_un address;
    const socklen_t size = Address(name, address);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        // A full backlog: the running copy is busy, not gone.
        if (errno != EAGAIN && errno != EINPROGRESS)
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        if (!Await(fd, POLLOUT, deadline) ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    // Another user's program under our name gets nothing.
    if (!SameUser(fd))
        return false;
    while (!message.empty()) {
        const ssize_t sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            message.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!Await(fd, POLLOUT, deadline))
            return false;
    }
    // Wait for the hang-up; the message is already out, so the answer is yes.
    char scratch[64];
    while (Await(fd, POLLIN, deadline)) {
        const ssize_t got = ::recv(fd, scratch, sizeof scratch, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            break;
    }
    return true;
}

std::string EncodeHandOver(std::string_view commandLine, uint32_t paramCount) {
    std::string out;
    PutBe32(out, paramCount);
    PutBe32(out, static_cast<uint32_t>(commandLine.size() + 1));
    out.append(commandLine);
    out += '\0';
    return out;
}

THandOverRead DecodeHandOver(std::string_view buffer, std::string& commandLine,
                             uint32_t& paramCount) {
    if (buffer.size() < 8)
        return THandOverRead::Incomplete;
    const uint32_t length = Be32(buffer, 4);
    if (length == 0 || length > kMaxCommandLine)
        return THandOverRead::Bad;
    if (buffer.size() - 8 < length)
        return THandOverRead::Incomplete;
    paramCount = Be32(buffer, 0);
    const std::string_view text = buffer.substr(8, length - 1); // without the terminating zero
    commandLine.assign(text.substr(0, text.find('\0')));
    return THandOverRead::Done;
}

} // namespace qv
