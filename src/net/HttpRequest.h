// One HTTP request of the Internet commands (`TOrvHTTP`), run by
// libcurl on the worker thread: the address split into host, port and path, the
// request line, headers and body sent, the status, length and body read.
//
// The request is plain data while it runs: the worker writes the fields of
// the answer, the GUI thread reads only the atomics (progress, cancel, done)
// until Done is set.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

enum class THttpMode : uint8_t {
    StatusOnly = 1, // status and content length (HEAD)
    Body = 2,       // status and body
};

// The WinInet texts the runtime's scripts have always seen in LastError for
// the failures a request meets; the rest keep libcurl's own text.
namespace nettext {
inline constexpr const char* kOneAtATime = "Only one Internet action is allowed at a time.";
inline constexpr const char* kNoConnection = "Internet connection error.";
inline constexpr const char* kNotFound = "File not found!";
inline constexpr const char* kTimeout = "The operation timed out";
inline constexpr const char* kHostNotFound = "The server name or address could not be resolved";
inline constexpr const char* kCannotConnect =
    "A connection with the server could not be established";
inline constexpr const char* kConnectionReset = "The connection with the server was reset";
inline constexpr const char* kConnectionAborted =
    "The connection with the server was terminated abnormally";
inline constexpr const char* kBadScheme = "The URL does not use a recognized protocol";
inline constexpr const char* kBadUrl = "The URL is invalid";
inline constexpr const char* kHeaderNotFound = "The requested header could not be located";
inline constexpr const char* kBadResponse =
    "The server returned an invalid or unrecognized response";
inline constexpr const char* kTooManyRedirects = "The request has exceeded the redirect limit";
inline constexpr const char* kCertificate = "The certificate authority is invalid or incorrect";
inline constexpr const char* kSecureChannel = "An error occurred in the secure channel support";
inline constexpr const char* kBodyTooLarge = "Not enough memory!";
} // namespace nettext

// Where the request goes, from the address and HTTPPort.
struct THttpTarget {
    bool Valid = false; // false: ErrorText says why
    bool Secure = false;
    std::string Host;
    int Port = 80;
    std::string Path;
    std::string ErrorText;
};

// "http://" or "https://" (any case) removed from the front with its port
// chosen; `portOverride` >= 0 replaces the port; the host is the text up to
// the first "/", the path the rest from that "/". An address with no "/"
// after the host has no path and cannot be reached (kBadUrl); any other
// "scheme://" is not one the runtime speaks (kBadScheme).
THttpTarget SplitAddress(std::string_view address, int portOverride);

// HTTPPort's value: an integer, or -1 when empty or not a number.
int PortFromVariable(std::string_view text);
// HTTPTimeOut's value in milliseconds: 0 (system defaults) when empty, not a
// number or negative.
int TimeoutFromVariable(std::string_view text);

// The status line of an answer ("HTTP/1.1 404 Not Found"): its code and
// text. False when the line is not a status line.
bool ParseStatusLine(std::string_view line, int& code, std::string& text);
// A "Content-Length:" header line (any case, spaces around the value): its
// value; false for any other line or a value that is not a decimal number.
bool ParseContentLength(std::string_view line, int64_t& length);

// The progress value: total / length × 100 rounded when the length is
// above 0, otherwise minus the total.
int64_t ProgressValue(int64_t total, int64_t length);

struct THttpRequest {
    // What the command gives.
    THttpMode Mode = THttpMode::Body;
    std::string Address;
    std::string Agent;
    std::string TargetFile; // host path; used when ToFile
    bool ToFile = false;
    std::string User, Password;
    std::string PostData;
    bool Post = false;
    int Port = -1;     // HTTPPort: -1 takes it from the address
    int TimeoutMs = 0; // HTTPTimeOut: 0 system defaults
    // A body kept in memory stops with kBodyTooLarge beyond this many bytes.
    int64_t MaxBodyInMemory = int64_t(256) << 20;
    // The default timeouts when TimeoutMs is 0 (WinInet's system defaults).
    int DefaultConnectTimeoutMs = 60000;
    int DefaultReceiveTimeoutMs = 60000;

    // The answer, written by the worker.
    int Status = 0;
    std::string StatusText;
    int64_t ContentLength = -1; // -1 until known
    bool LengthSent = false;
    std::string Response;  // the body when kept in memory
    std::string ErrorText; // empty on success
    bool TargetWritten = false;

    // Called on the worker thread after every block and when the request ends.
    std::function<void()> Notify;

    // Shared with the GUI thread while the request runs.
    std::atomic<int64_t> Received{0};
    std::atomic<int64_t> KnownLength{-1};
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Cancelled{false}; // the transfer stopped because of Cancel
    std::atomic<bool> Done{false};

    int64_t Progress() const {
        return ProgressValue(Received.load(std::memory_order_relaxed),
                             KnownLength.load(std::memory_order_relaxed));
    }
};

// Runs the request to its end on the calling thread; sets Done last. A body
// for a file goes to a temporary file beside the target that is renamed to
// the target when complete and removed otherwise, so the target never holds
// a partial body.
void RunHttpRequest(THttpRequest& request);

// The message of an errno value from creating or writing the target.
std::string FileErrorText(int err);

} // namespace qv
