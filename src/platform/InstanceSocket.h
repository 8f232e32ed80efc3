// One running copy per user and publication, through a Unix-domain socket in
// the abstract namespace. Binding its name is the lock: the kernel frees the
// name when the process ends, however it ends, so no stale lock or socket
// file is ever left behind. Both ends check that the other runs as the same
// user, as the abstract namespace itself is shared by all users.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The socket name of `key` (the publication file's name) for this user.
std::string InstanceSocketName(std::string_view key);

// Binds `name` and listens on it, non-blocking; -1 when another copy holds it
// (or the socket cannot be made).
int ListenInstance(const std::string& name);
// Accepts one waiting peer as a non-blocking descriptor, closing those of
// other users; -1 when none is waiting.
int AcceptInstancePeer(int listenFd);
// Connects to the copy that holds `name` and sends `message`; then waits, up
// to `timeoutMs` in all, until that copy has read it and hung up, so the
// message is never cut off. False when no copy of this user answered or the
// message could not be written.
bool SendToInstance(const std::string& name, std::string_view message, int timeoutMs);

// The hand-over message: the parameter count and the length of the command
// line with its terminating zero byte, each 32 bits big-endian, then the
// 8-bit command line and that zero byte.
std::string EncodeHandOver(std::string_view commandLine, uint32_t paramCount);
enum class THandOverRead { Incomplete, Done, Bad };
// Reads a message from the start of `buffer`; `commandLine` ends at its first zero byte.
THandOverRead DecodeHandOver(std::string_view buffer, std::string& commandLine,
                             uint32_t& paramCount);

} // namespace qv
