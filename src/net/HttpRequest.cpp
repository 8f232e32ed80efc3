/*
 * Runs one HTTP request with libcurl, which is loaded at run time, and blocks until it ends; the
 * results go into the THttpRequest. RunHttpRequest checks the address, sets up one easy handle and
 * lets three callbacks share a TTransfer. OnHeader follows the status and Content-Length of each
 * answer, OnBody stores the body in memory or a temporary file, and OnProgress lets a cancel stop
 * a stalled transfer. A status request refused as HEAD is retried as a GET that stops at the body.
 * Afterwards the outcome becomes one error text, a file body is renamed into place or deleted, and
 * Finish sets Done and calls Notify.
 */
#include "net/HttpRequest.h"

#include "common/ErrorText.h"
#include "common/TextUtils.h"
#include "system/IOErrors.h"
#include "system/SharedLibrary.h"

#include <curl/curl.h>

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// The end also loses CR and LF, since header lines reach the callbacks with their line breaks.
std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// from_chars rejects a leading '+', so it is skipped here. The whole trimmed text must be the
// number: " 42\r\n" gives 42, and "42x" fails.
bool ParseWholeInt(std::string_view text, long long& value) {
    text = TrimSpaces(text);
    if (text.empty())
        return false;
    const char* first = text.data();
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Characters a URL path may not carry as they are: escaped as WinInet does.
std::string EscapePath(std::string_view path) {
    // Each byte up to the space, from DEL upward, or in the list becomes %XX in upper-case hex: a
    // space becomes %20, and each byte of a UTF-8 letter is escaped. '%' passes through, so
    // escapes already present stay as they are.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Brackets and colons are allowed so that IPv6 literals such as "[::1]" pass. 253 is the longest
// host name allowed.
bool ValidHost(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    for (const char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '[' ||
                        c == ']' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

// These are the libcurl functions this file calls through TCurlFunctions, one X entry each.
#define QV_CURL_FUNCTIONS(X)                                                                       \
    X(curl_global_init)                                                                            \
    X(curl_easy_init)                                                                              \
    X(curl_easy_setopt)                                                                            \
    X(curl_easy_perform)                                                                           \
    X(curl_easy_getinfo)                                                                           \
    X(curl_easy_strerror)                                                                          \
    X(curl_easy_cleanup)                                                                           \
    X(curl_slist_append)                                                                           \
    X(curl_slist_free_all)

QV_LIBRARY_TABLE(TCurlFunctions, "libcurl.so.4", QV_CURL_FUNCTIONS)

// libcurl, opened and set up by the first request; null when it is missing.
const TCurlFunctions* Libcurl(std::string& error) {
    const TLibraryFunctions<TCurlFunctions>& functions = LibraryFunctions<TCurlFunctions>();
    static std::once_flag once;
    const TCurlFunctions* lib = functions.Get();
    if (!lib) {
        error = functions.Error();
        return nullptr;
    }
    // call_once runs curl_global_init once per process, and only after the library has loaded.
    std::call_once(once, [lib] { lib->curl_global_init(CURL_GLOBAL_DEFAULT); });
    return lib;
}

// What the callbacks share during one transfer.
struct TTransfer {
    THttpRequest& Request;
    CURL* Curl = nullptr;
    // The file descriptor stays -1 until OpenTemp opens the temporary file.
    int Fd = -1;
    std::string TempPath;
    // This holds the errno of the first file failure. It outranks a libcurl error when the outcome
    // is chosen.
    int FileErrno = 0;
    bool TooLarge = false;
    bool StatusRefused = false; // the final status is a failure: the body is not read
    bool HeadersOnly = false;   // a GET standing in for HEAD: stop where the body starts
    int Status = 0;
    std::string StatusText;
};

// libcurl calls this once per header line. Returning the full byte count lets the transfer go on.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    int code = 0;
    std::string text;
    if (ParseStatusLine(line, code, text)) {
        // Each answer of a redirect chain starts again.
        t.Status = code;
        t.StatusText = std::move(text);
        t.Request.LengthSent = false;
        t.Request.ContentLength = -1;
        // KnownLength is atomic, so other threads can read the announced length during the
        // transfer.
        t.Request.KnownLength.store(-1, std::memory_order_relaxed);
    } else {
        int64_t length = 0;
        if (ParseContentLength(line, length)) {
            t.Request.LengthSent = true;
            t.Request.ContentLength = length;
            t.Request.KnownLength.store(length, std::memory_order_relaxed);
        }
    }
    return bytes;
}

// The body goes to a new file beside the target, renamed over it when
// complete. The file is created with mode 0666 so that the kernel applies
// the umask itself: reading the umask means setting it, and that would
// change it for every thread of the process for a moment.
bool OpenTemp(TTransfer& t) {
    // For "a/b/file.dat" the name is "a/b/.file.dat.qvpart-" followed by six random letters.
    // Without a slash, the file goes in "." beside a relative target.
    const std::string& target = t.Request.TargetFile;
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // O_EXCL makes a name already taken fail with EEXIST, which leads to a new try, up to 100
    // times. Any other error stops at once. O_NOFOLLOW refuses a symbolic link at the path.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + "/." + name + ".qvpart-";
        for (int i = 0; i < 6; ++i)
            path += kLetters[random() % kLetters.size()];
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            t.Fd = fd;
            t.TempPath = std::move(path);
            return true;
        }
        if (errno != EEXIST) {
            t.FileErrno = errno;
            return false;
        }
    }
    t.FileErrno = EEXIST;
    return false;
}

// Returning CURL_WRITEFUNC_ERROR makes curl_easy_perform fail with CURLE_WRITE_ERROR.
// RunHttpRequest then tells the cases apart by which flag was set here.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<TTransfer*>(user);
    THttpRequest& r = t.Request;
    const size_t bytes = size * count;
    if (r.Cancel.load(std::memory_order_relaxed)) {
        r.Cancelled = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // A GET standing in for HEAD has all it needs once the body begins.
    if (t.HeadersOnly)
        return CURL_WRITEFUNC_ERROR;
    if (t.Status < 100 || t.Status >= 300) {
        // A failed status: the body is not read.
        t.StatusRefused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (r.ToFile) {
        // The file is made only when body bytes arrive with a good status, so a refused answer
        // never creates one.
        if (t.Fd < 0 && !OpenTemp(t))
            return CURL_WRITEFUNC_ERROR;
        size_t done = 0;
        // write may take fewer bytes than asked, so it loops, and it retries after a signal
        // interrupts it (EINTR).
        while (done < bytes) {
            const ssize_t n = write(t.Fd, data + done, bytes - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                t.FileErrno = errno;
                return CURL_WRITEFUNC_ERROR;
            }
            done += static_cast<size_t>(n);
        }
    } else {
        // With a limit of 1000 and 900 bytes held, 200 more make 1100, which sets TooLarge.
        if (static_cast<int64_t>(r.Response.size() + bytes) > r.MaxBodyInMemory) {
            t.TooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        r.Response.append(data, bytes);
    }
    r.Received.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed);
    if (r.Notify)
        r.Notify();
    return bytes;
}

// libcurl calls this even while no data moves, so a cancel also ends a stalled transfer. A
// non-zero return aborts the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<TTransfer*>(user);
    if (t.Request.Cancel.load(std::memory_order_relaxed)) {
        t.Request.Cancelled = true;
        return 1;
    }
    return 0;
}

// Certificate and secure-channel failures append libcurl's detail text. Codes not listed use the
// detail buffer, or curl_easy_strerror when that buffer is empty.
std::string CurlErrorText(const TCurlFunctions& lib, CURLcode code, const char* detail) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return nettext::kHostNotFound;
    case CURLE_COULDNT_CONNECT:
        return nettext::kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return nettext::kTimeout;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return nettext::kBadScheme;
    case CURLE_URL_MALFORMAT:
        return nettext::kBadUrl;
    case CURLE_PEER_FAILED_VERIFICATION:
        return std::string(nettext::kCertificate) + " (" + detail + ")";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
        return std::string(nettext::kSecureChannel) + " (" + detail + ")";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return nettext::kConnectionReset;
    case CURLE_PARTIAL_FILE:
        return nettext::kConnectionAborted;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_OUT_OF_MEMORY: // also libcurl's answer to headers beyond its bound
        return nettext::kBadResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return nettext::kTooManyRedirects;
    default:
        break;
    }
    return *detail ? std::string(detail) : std::string(lib.curl_easy_strerror(code));
}

void Finish(THttpRequest& request) {
    // The release store makes every result field written before it visible to a thread that reads
    // Done with acquire ordering.
    request.Done.store(true, std::memory_order_release);
    if (request.Notify)
        request.Notify();
}

} // namespace

// -1 means no usable port. 0 passes here, but SplitAddress then rejects it with kCannotConnect.
int PortFromVariable(std::string_view text) {
    long long value = 0;
    if (!ParseWholeInt(text, value) || value > 65535)
        return -1;
    return value < 0 ? -1 : static_cast<int>(value);
}

// Invalid or non-positive text gives 0, and large values are capped: "99999999999" gives
// 2147483647.
int TimeoutFromVariable(std::string_view text) {
    long long value = 0;
    if (!ParseWholeInt(text, value) || value <= 0)
        return 0;
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
}

THttpTarget SplitAddress(std::string_view address, int portOverride) {
    THttpTarget target;
    std::string_view rest = address;
    if (StartsWithTextAscii(rest, "http://")) {
        rest.remove_prefix(7);
        target.Port = 80;
    } else if (StartsWithTextAscii(rest, "https://")) {
        rest.remove_prefix(8);
        target.Port = 443;
        target.Secure = true;
    } else if (rest.find("://") != std::string_view::npos) {
        target.ErrorText = nettext::kBadScheme;
        return target;
    }
    const size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (slash == std::string_view::npos) {
        // No path: WinInet cannot open a request for it.
        target.ErrorText = nettext::kBadUrl;
        return target;
    }
    target.Path = EscapePath(rest.substr(slash));
    // A port written in the address ("host:8080") stands unless HTTPPort gives one.
    const size_t colon = host.rfind(':');
    // Only a colon with no ']' after it starts a port. "[::1]:81" gives port 81, while "[::1]"
    // keeps its colons as host.
    if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
        long long port = 0;
        if (!ParseWholeInt(host.substr(colon + 1), port) || port < 1 || port > 65535) {
            target.ErrorText = nettext::kBadUrl;
            return target;
        }
        target.Port = static_cast<int>(port);
        host = host.substr(0, colon);
    }
    if (!ValidHost(host)) {
        target.ErrorText = nettext::kBadUrl;
        return target;
    }
    target.Host.assign(host);
    if (portOverride >= 0)
        target.Port = portOverride;
    if (target.Port == 0) {
        target.ErrorText = nettext::kCannotConnect;
        return target;
    }
    target.Valid = true;
    return target;
}

// "HTTP/1.1 404 Not Found\r\n" gives 404 and "Not Found". The code must be exactly three digits
// followed by a space, CR, LF or the end, so "HTTP/1.1 2000" fails.
bool ParseStatusLine(std::string_view line, int& code, std::string& text) {
    if (!StartsWithTextAscii(line, "http/"))
        return false;
    const size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(space + 1);
    size_t digits = 0;
    while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (digits != 3 || (rest.size() > 3 && rest[3] != ' ' && rest[3] != '\r' && rest[3] != '\n'))
        return false;
    code = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    text.assign(TrimSpaces(rest.substr(3)));
    return true;
}

// A negative or malformed value leaves length unchanged and returns false.
bool ParseContentLength(std::string_view line, int64_t& length) {
    constexpr std::string_view kName = "content-length:";
    if (!StartsWithTextAscii(line, kName))
        return false;
    long long value = 0;
    if (!ParseWholeInt(line.substr(kName.size()), value) || value < 0)
        return false;
    length = value;
    return true;
}

// With a known length, the result is a percentage rounded half up: 1 of 3 gives 33, and 2 of 3
// gives 67. An unknown length gives the negated byte count, so 5000 bytes give -5000 and the sign
// tells the two apart.
int64_t ProgressValue(int64_t total, int64_t length) {
    if (length > 0) {
        // A server that sends more than it announced stops at 100.
        if (total >= length)
            return 100;
        const long double percent = static_cast<long double>(total) * 100 / length;
        return static_cast<int64_t>(percent + 0.5L);
    }
    return -total;
}

std::string FileErrorText(int err) {
    return ErrorText(IOCodeFromErrno(err));
}

// Each early return still calls Finish, so the waiting side always sees Done.
void RunHttpRequest(THttpRequest& request) {
    const TCurlFunctions* found = Libcurl(request.ErrorText);
    if (!found) {
        Finish(request);
        return;
    }
    const TCurlFunctions& lib = *found;
    const THttpTarget target = SplitAddress(request.Address, request.Port);
    if (!target.Valid) {
        request.ErrorText = target.ErrorText;
        Finish(request);
        return;
    }
    CURL* curl = lib.curl_easy_init();
    if (!curl) {
        request.ErrorText = ErrorText(8);
        Finish(request);
        return;
    }
    TTransfer t{request};
    t.Curl = curl;
    char detail[CURL_ERROR_SIZE] = {};
    // The port is not written into the URL; CURLOPT_PORT sets it.
    std::string url = (target.Secure ? "https://" : "http://") + target.Host + target.Path;
    lib.curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib.curl_easy_setopt(curl, CURLOPT_PORT, static_cast<long>(target.Port));
    lib.curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // The handle makes libcurl's timeouts work without signals, which a thread other than the main
    // one needs.
    lib.curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    lib.curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    lib.curl_easy_setopt(curl, CURLOPT_USERAGENT, request.Agent.c_str());
    lib.curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    // Certificates are checked (libcurl's default, kept explicit).
    lib.curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.User.empty()) {
        lib.curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        lib.curl_easy_setopt(curl, CURLOPT_USERNAME, request.User.c_str());
        lib.curl_easy_setopt(curl, CURLOPT_PASSWORD, request.Password.c_str());
    }
    // A positive TimeoutMs sets both the connect and the receive bound; otherwise each uses its
    // own default.
    const int connectMs =
        request.TimeoutMs > 0 ? request.TimeoutMs : request.DefaultConnectTimeoutMs;
    const int receiveMs =
        request.TimeoutMs > 0 ? request.TimeoutMs : request.DefaultReceiveTimeoutMs;
    lib.curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
    // Send and receive: a transfer that moves nothing for that long stops.
    lib.curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The time is rounded up to whole seconds: 1500 ms gives 2 s at under 1 byte a second.
    lib.curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((receiveMs + 999) / 1000));

    // "Always reload": nothing on the way may answer from a cache.
    curl_slist* headers = lib.curl_slist_append(nullptr, "Accept: */*");
    headers = lib.curl_slist_append(headers, "Pragma: no-cache");
    headers = lib.curl_slist_append(headers, "Cache-Control: no-cache");
    if (request.Post) {
        headers = lib.curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        lib.curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl sends from this pointer without a copy of its own, so PostData must stay
        // unchanged until the transfer ends.
        lib.curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.PostData.data());
        lib.curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.PostData.size()));
    } else if (request.Mode == THttpMode::StatusOnly) {
        lib.curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    lib.curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    lib.curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    lib.curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    lib.curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    lib.curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    lib.curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Setting 0 turns progress calls on, which OnProgress needs in order to see a cancel.
    lib.curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = lib.curl_easy_perform(curl);
    long status = 0;
    lib.curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The last status line OnHeader saw comes first; libcurl's response code fills in when no line
    // was parsed.
    if (t.Status == 0)
        t.Status = static_cast<int>(status);
    if (request.Mode == THttpMode::StatusOnly && !request.Post && code == CURLE_OK &&
        (t.Status == 405 || t.Status == 501) && !request.Cancelled) {
        // A server that does not answer HEAD: a GET read up to its body, as
        // WinInet's own status request does.
        t.Status = 0;
        t.StatusText.clear();
        t.HeadersOnly = true;
        lib.curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        lib.curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        code = lib.curl_easy_perform(curl);
        // A write error is how HeadersOnly stops the GET, so unless the request was cancelled it
        // counts as success.
        if (code == CURLE_WRITE_ERROR && !request.Cancelled)
            code = CURLE_OK;
        lib.curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (t.Status == 0)
            t.Status = static_cast<int>(status);
    }
    request.Status = t.Status;
    request.StatusText = t.StatusText;

    const bool statusFailed = t.Status < 100 || t.Status >= 300;
    // One error text is chosen, in this order: cancel, transport error, file error, size limit,
    // failed status, and missing length.
    if (request.Cancelled) {
        // A cancel leaves no error text.
    } else if (code != CURLE_OK && !t.StatusRefused && !t.TooLarge && t.FileErrno == 0) {
        // The scheme was checked before: libcurl's "unsupported protocol"
        // is then an answer that is no HTTP (HTTP/0.9), unless a redirect
        // pointed somewhere other than http or https.
        request.ErrorText = code == CURLE_UNSUPPORTED_PROTOCOL && t.Status == 0
                                ? std::string(nettext::kBadResponse)
                                : CurlErrorText(lib, code, detail);
        request.ContentLength = -1;
    } else if (t.FileErrno != 0) {
        request.ErrorText = FileErrorText(t.FileErrno);
    } else if (t.TooLarge) {
        request.ErrorText = nettext::kBodyTooLarge;
    } else if (statusFailed) {
        // When no status arrived (below 100), 404 is shown, and kNotFound stands in when there is
        // no reason text.
        const int shown = t.Status < 100 ? 404 : t.Status;
        request.Status = shown;
        request.ContentLength = -1;
        request.ErrorText = std::to_string(shown) + " " +
                            (t.StatusText.empty() ? std::string(nettext::kNotFound) : t.StatusText);
        request.Response.clear();
    } else if (request.Mode == THttpMode::StatusOnly && !request.LengthSent) {
        request.ErrorText = nettext::kHeaderNotFound;
        request.ContentLength = 0;
    }

    if (request.ToFile) {
        const bool complete = request.ErrorText.empty() && !request.Cancelled;
        // An empty body never opened a temporary file, so one is made here to leave an empty
        // target.
        if (complete && t.Fd < 0 && !OpenTemp(t))
            request.ErrorText = FileErrorText(t.FileErrno);
        if (t.Fd >= 0) {
            bool written = complete && request.ErrorText.empty();
            // A close error counts only while the result still stands as written. A failed close
            // still frees the descriptor.
            if (close(t.Fd) != 0 && written) {
                request.ErrorText = FileErrorText(errno);
                written = false;
            }
            // The temporary file sits in the target's folder, so rename replaces the target in one
            // step.
            if (written && rename(t.TempPath.c_str(), request.TargetFile.c_str()) != 0) {
                request.ErrorText = FileErrorText(errno);
                written = false;
            }
            // On any failure or cancel, the partial file is deleted and the target is not touched.
            if (!written)
                unlink(t.TempPath.c_str());
            request.TargetWritten = written;
        }
    }
    lib.curl_slist_free_all(headers);
    lib.curl_easy_cleanup(curl);
    // Finish comes after cleanup, so every result is final before Done is set.
    Finish(request);
}

} // namespace qv
