// The Internet commands run as scripts against a real HTTP server on a free
// port of 127.0.0.1, with a fake window host (progress window, browser,
// network state) and a fake event pump that runs the "timer scripts".
#include "net/NetCommands.h"
#include "net/HttpRequest.h"
#include "script/EvalFixture.h"
#include "script/EventPump.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace qv;
using qvtest::THttpServer;

// Every change of the process umask in this program, counted. The umask is
// shared by all threads, so a download on its worker must never touch it.
std::atomic<int> UmaskChanges{0};

// Takes the place of the C library's umask in this test program. It calls the kernel directly, and
// it counts a call only when the new mask differs from the old one: umask(027) over 022 counts,
// while a second umask(027) does not.
extern "C" mode_t umask(mode_t mask) {
    const auto old = static_cast<mode_t>(::syscall(SYS_umask, mask));
    if (old != mask)
        ++UmaskChanges;
    return old;
}

namespace {

// Records what the download code asks of its progress window: each show and close as a line in
// Events, and each update value in Values.
class TFakeWindow : public IProgressWindow {
public:
    std::vector<std::string> Events;
    std::vector<int64_t> Values;
    bool CancelAfterFirst = false;
    bool Open = false;
    void Show(const std::string& caption, const std::string& message, const std::string& cancel,
              bool showBar, int maximum) override {
        Open = true;
        // The line reads caption|message|cancel|bar or nobar|maximum, the form the download test
        // compares against.
        Events.push_back("show " + caption + "|" + message + "|" + cancel + "|" +
                         (showBar ? "bar" : "nobar") + "|" + std::to_string(maximum));
    }
    bool Update(int64_t value) override {
        Values.push_back(value);
        // With CancelAfterFirst set, every update answers false, the first one included, and the
        // download takes that as a cancel.
        return !CancelAfterFirst;
    }
    void Close() override {
        Open = false;
        Events.push_back("close");
    }
};

// Stands in for the window host. Online and OpenResult choose its answers, while Opened and
// WindowStates keep, in order, what it was asked.
class TFakeNetHost : public INetHost {
public:
    bool Online = true;
    bool OpenResult = true;
    std::vector<std::string> Opened;
    std::vector<std::string> WindowStates;
    TFakeWindow Window;
    std::atomic<int> Wakes{0};

    std::string PublicationTitle() override { return "Net Test"; }
    // Only three codes have texts; any other code gets an empty string. The download test expects
    // the %s in the download text to be filled with the address.
    std::string LanguageText(int code) override {
        switch (code) {
        case kNetTextCancel:
            return "Cancel";
        case kNetTextInternetError:
            return "Unable to open the Internet address.";
        case kNetTextDownloadFile:
            return "Downloading: %s";
        }
        return {};
    }
    bool Connected() override { return Online; }
    bool OpenDocument(const std::string& target) override {
        Opened.push_back(target);
        return OpenResult;
    }
    IProgressWindow* ProgressWindow() override { return &Window; }
    void WakeFromWorker() override { ++Wakes; }
    // A blocking request is expected to leave "disabled" then "enabled" here; an Async one leaves
    // nothing.
    void DisableWindows(bool disable) override {
        WindowStates.push_back(disable ? "disabled" : "enabled");
    }
};

// Waits as the window's pump would, running `OnPass` on each pass.
class TFakePump : public IEventPump {
public:
    std::function<void()> OnPass;
    int Passes = 0;
    bool GiveUpAfterPasses = false;
    int GiveUpAt = 0;
    // Loops until done() holds, running OnPass and sleeping 1 ms on each pass; the second argument
    // is ignored. Passes is never reset, so GiveUpAt counts every pass in the test. With GiveUpAt
    // at 5, the fifth pass returns false, as a window that went away would.
    bool WaitUntil(const std::function<bool()>& done, bool) override {
        while (!done()) {
            ++Passes;
            if (OnPass)
                OnPass();
            if (GiveUpAfterPasses && Passes >= GiveUpAt)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// The port field is zero after value initialisation, so bind lets the system pick an unused
// loopback port. The socket is closed without listening, so a connection to that port is refused.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Computes 64-bit FNV-1a: each byte is xored in, then the hash is multiplied by the FNV prime.
// Passing the last result back as hash continues over the next block, so hashing in blocks gives
// the same value as hashing in one piece.
uint64_t Fnv(const char* data, size_t size, uint64_t hash = 1469598103934665603ull) {
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    return hash;
}

class NetCommands : public ::testing::Test {
protected:
    THttpServer Server;
    qvtest::TScriptRig Rig;
    TFakeNetHost Host;
    TFakePump Pump;
    std::shared_ptr<TNetSession> Session;
    qvtest::TTempDir Dir;
    // The fixture's own pump slot and the slot it replaces; TearDown puts the replaced one back.
    IEventPump** SavedSlot = nullptr;
    IEventPump* PumpSlot = nullptr;

    void SetUp() override {
        // Both spellings are set so the loopback server is reached directly, whichever one the
        // proxy lookup reads.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        Session = RegisterNetCommands(Rig.Engine, Host);
        // The slot is installed before the pump is set, so SetEventPump writes into this fixture's
        // slot.
        SavedSlot = InstallEventPumpSlot(&PumpSlot);
        SetEventPump(&Pump);
        // Files put on the server are served under /file/, as the tests ask for /file/a.txt.
        Server.Put("a.txt", "Hello, world!");
    }
    void TearDown() override {
        SetEventPump(nullptr);
        InstallEventPumpSlot(SavedSlot);
    }
    // A failing command still lets the script finish with 0; its outcome is read from LastError.
    void Run(const std::string& script) { ASSERT_EQ(Rig.Run(script), 0) << script; }
    std::string Url(const std::string& path) { return Server.Url(path); }
    // Lists the names in the target folder, used to check that a failed or cancelled download
    // leaves no file behind.
    std::vector<std::string> DirEntries() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir.Str()))
            names.push_back(e.path().filename().string());
        return names;
    }
};

TEST(NetParsing, SplitAddressFollowsThePart) {
    // The scheme is matched in any case and gives the default port: 80 here, 443 for https.
    THttpTarget t = SplitAddress("HTTP://Example.com/a/b?c=1", -1);
    ASSERT_TRUE(t.Valid);
    EXPECT_FALSE(t.Secure);
    EXPECT_EQ(t.Host, "Example.com");
    EXPECT_EQ(t.Port, 80);
    EXPECT_EQ(t.Path, "/a/b?c=1");
    t = SplitAddress("https://example.com/", -1);
    EXPECT_TRUE(t.Secure);
    EXPECT_EQ(t.Port, 443);
    EXPECT_EQ(t.Path, "/");
    // Without a scheme the address is taken as plain http, and a space in the path is sent as %20.
    t = SplitAddress("example.com:8080/x y", -1);
    ASSERT_TRUE(t.Valid);
    EXPECT_EQ(t.Port, 8080);
    EXPECT_EQ(t.Path, "/x%20y");
    // A given port overrides the address's own, 81 over 8080 here; -1 leaves it alone.
    t = SplitAddress("http://example.com:8080/x", 81);
    EXPECT_EQ(t.Port, 81);
    // An address with no path, an empty host, a space in the host or a port above 65535 is a bad
    // address, and ftp is a bad scheme.
    EXPECT_EQ(SplitAddress("http://example.com", -1).ErrorText, nettext::kBadUrl);
    EXPECT_EQ(SplitAddress("ftp://example.com/x", -1).ErrorText, nettext::kBadScheme);
    EXPECT_EQ(SplitAddress("http:///x", -1).ErrorText, nettext::kBadUrl);
    EXPECT_EQ(SplitAddress("http://exa mple.com/x", -1).ErrorText, nettext::kBadUrl);
    EXPECT_EQ(SplitAddress("http://example.com:99999/x", -1).ErrorText, nettext::kBadUrl);
    // Port text is trimmed, and empty or non-numeric text gives -1. A negative timeout becomes 0.
    EXPECT_EQ(PortFromVariable(""), -1);
    EXPECT_EQ(PortFromVariable("abc"), -1);
    EXPECT_EQ(PortFromVariable(" 8080 "), 8080);
    EXPECT_EQ(TimeoutFromVariable("1500"), 1500);
    EXPECT_EQ(TimeoutFromVariable("-3"), 0);
}

TEST(NetParsing, StatusLineAndLength) {
    int code = 0;
    std::string text;
    ASSERT_TRUE(ParseStatusLine("HTTP/1.1 404 Not Found\r\n", code, text));
    EXPECT_EQ(code, 404);
    EXPECT_EQ(text, "Not Found");
    ASSERT_TRUE(ParseStatusLine("HTTP/1.0 500\r\n", code, text));
    EXPECT_EQ(code, 500);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ParseStatusLine("Content-Length: 5\r\n", code, text));
    // The status code must have three digits, so a two-digit 20 is refused.
    EXPECT_FALSE(ParseStatusLine("HTTP/1.1 20\r\n", code, text));
    int64_t length = 0;
    // The header name matches in any case and spaces around the number are dropped; a sign or
    // trailing junk refuses it.
    ASSERT_TRUE(ParseContentLength("content-LENGTH:  42 \r\n", length));
    EXPECT_EQ(length, 42);
    EXPECT_FALSE(ParseContentLength("Content-Length: -1\r\n", length));
    EXPECT_FALSE(ParseContentLength("Content-Length: 1x\r\n", length));
    // Progress is a percentage rounded to the nearest whole number: 1 of 3 is 33.3, giving 33, and
    // 2 of 3 is 66.7, giving 67. An unknown total, -1 or 0, gives the byte count negated instead.
    EXPECT_EQ(ProgressValue(50, 200), 25);
    EXPECT_EQ(ProgressValue(1, 3), 33);
    EXPECT_EQ(ProgressValue(2, 3), 67);
    EXPECT_EQ(ProgressValue(1234, -1), -1234);
    EXPECT_EQ(ProgressValue(1234, 0), -1234);
}

TEST_F(NetCommands, GetReadsThePageWithThePartsRequest) {
    Run("InternetGet \"" + Url("/file/a.txt") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.Get("Page"), "Hello, world!");
    EXPECT_EQ(Rig.LastError(), "");
    const auto last = Server.Last();
    EXPECT_EQ(last.RequestLine, "GET /file/a.txt HTTP/1.0");
    EXPECT_NE(last.Headers.find("User-Agent: Net Test\n"), std::string::npos) << last.Headers;
    EXPECT_NE(last.Headers.find("Accept: */*\n"), std::string::npos);
    EXPECT_NE(last.Headers.find("Pragma: no-cache\n"), std::string::npos);
    EXPECT_EQ(Host.WindowStates, (std::vector<std::string>{"disabled", "enabled"}));
    EXPECT_EQ(Rig.Get("DownloadProgress"), "100");
}

TEST_F(NetCommands, GetOf404LeavesTheVariableEmptyAndSaysSo) {
    Rig.Vars.SetVariable("Page", "old");
    Run("InternetGet \"" + Url("/file/missing") + "\" \"Page\" \"\"");
    // A failed get empties the variable rather than keeping its old value, and LastError holds the
    // status code and reason.
    EXPECT_EQ(Rig.Get("Page"), "");
    EXPECT_EQ(Rig.LastError(), "404 Not Found");
    Run("InternetGet \"" + Url("/status/500/none") + "\" \"Page\" \"\"");
    // The two 500 answers are expected to read differently: one as "File not found!", the other
    // with the standard reason.
    EXPECT_EQ(Rig.LastError(), "500 File not found!");
    Run("InternetGet \"" + Url("/status/500") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), "500 Internal Server Error");
}

TEST_F(NetCommands, PostSendsTheFormEncodedData) {
    Run("InternetPost \"" + Url("/echo") + "\" \"name=Ann&x=1%202\" \"Answer\"");
    // The form data goes out as given, with %20 untouched. The echo answers with the method,
    // content type and body joined by bars.
    EXPECT_EQ(Rig.Get("Answer"), "POST|application/x-www-form-urlencoded|name=Ann&x=1%202");
    EXPECT_EQ(Rig.LastError(), "");
    EXPECT_EQ(Server.Last().Body, "name=Ann&x=1%202");
    EXPECT_EQ(Server.Last().RequestLine, "POST /echo HTTP/1.0");
}

TEST_F(NetCommands, PostWithAsyncKeepsTheWindowsEnabled) {
    Run("InternetPost \"" + Url("/echo") + "\" \"a=1\" \"Answer\" \"Async\"");
    EXPECT_EQ(Rig.LastError(), "");
    // An Async post never disables the windows.
    EXPECT_TRUE(Host.WindowStates.empty());
}

TEST_F(NetCommands, FileExistsAsksForTheHeadOnly) {
    Run("InternetFileExists \"" + Url("/file/a.txt") + "\" \"Found\"");
    EXPECT_EQ(Rig.Get("Found"), "True");
    EXPECT_EQ(Server.Last().RequestLine, "HEAD /file/a.txt HTTP/1.0");
    Run("InternetFileExists \"" + Url("/file/none") + "\" \"Found\"");
    // A missing file answers False without an error, and so does an empty one.
    EXPECT_EQ(Rig.Get("Found"), "False");
    EXPECT_EQ(Rig.LastError(), ""); // not reported
    Server.Put("empty", "");
    Run("InternetFileExists \"" + Url("/file/empty") + "\" \"Found\"");
    EXPECT_EQ(Rig.Get("Found"), "False");
}

TEST_F(NetCommands, FileSizeGivesTheLength) {
    Run("InternetFileSize \"" + Url("/big/123456") + "\" \"Size\"");
    EXPECT_EQ(Rig.Get("Size"), "123456");
    EXPECT_EQ(Rig.LastError(), "");
    Run("InternetFileSize \"" + Url("/nolength/10") + "\" \"Size\"");
    // No length header gives 0 with kHeaderNotFound; a 404 gives -1 with the status text.
    EXPECT_EQ(Rig.Get("Size"), "0");
    EXPECT_EQ(Rig.LastError(), nettext::kHeaderNotFound);
    Run("InternetFileSize \"" + Url("/file/none") + "\" \"Size\"");
    EXPECT_EQ(Rig.Get("Size"), "-1");
    EXPECT_EQ(Rig.LastError(), "404 Not Found");
}

TEST_F(NetCommands, AServerWithoutHeadIsAskedWithGet) {
    Run("InternetFileSize \"" + Url("/nohead/5000000") + "\" \"Size\"");
    EXPECT_EQ(Rig.Get("Size"), "5000000");
    EXPECT_EQ(Rig.LastError(), "");
    // A server that won't answer HEAD is asked again with GET, and the length comes from that
    // answer's headers.
    EXPECT_EQ(Server.Last().RequestLine, "GET /nohead/5000000 HTTP/1.0");
    Run("InternetFileExists \"" + Url("/nohead/10") + "\" \"Found\"");
    EXPECT_EQ(Rig.Get("Found"), "True");
}

TEST_F(NetCommands, TheProxyComesFromTheEnvironment) {
    setenv("http_proxy", Url("").c_str(), 1);
    Run("InternetGet \"http://proxied.invalid/file/a.txt\" \"Page\" \"\"");
    // Unset straight after the run, so no later test goes through the proxy.
    unsetenv("http_proxy");
    // Through a proxy, the request line carries the whole address.
    EXPECT_EQ(Server.Last().RequestLine, "GET http://proxied.invalid/file/a.txt HTTP/1.0");
    EXPECT_EQ(Rig.LastError(), "404 Not Found"); // the test server is no real proxy
}

TEST_F(NetCommands, RedirectsAreFollowed) {
    Run("InternetGet \"" + Url("/redirect/file/a.txt") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.Get("Page"), "Hello, world!");
    EXPECT_EQ(Rig.LastError(), "");
    Run("InternetFileSize \"" + Url("/redirect/big/77") + "\" \"Size\"");
    EXPECT_EQ(Rig.Get("Size"), "77");
}

TEST_F(NetCommands, BasicAuthenticationFromTheVariables) {
    Run("InternetGet \"" + Url("/auth") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), "401 Unauthorized");
    Run("SetVar \"HTTPUserID\" \"user\"\r\nSetVar \"HTTPUserPassword\" \"secret\"\r\nInternetGet "
        "\"" +
        Url("/auth") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.Get("Page"), "welcome");
    EXPECT_EQ(Rig.LastError(), "");
}

TEST_F(NetCommands, PortVariableReplacesThePort) {
    // HTTPPort supplies the port for an address that has none, which would otherwise use 80.
    Run("SetVar \"HTTPPort\" \"" + std::to_string(Server.Port()) +
        "\"\r\nInternetGet \"http://127.0.0.1/file/a.txt\" \"Page\" \"\"");
    EXPECT_EQ(Rig.Get("Page"), "Hello, world!");
}

TEST_F(NetCommands, DownloadWritesTheFileWithProgress) {
    const std::string target = Dir / "got.bin";
    Run("DownloadFile \"" + Url("/big/300000") + "\" \"" + target + "\" \"\"");
    EXPECT_EQ(Rig.LastError(), "");
    const std::string bytes = Dir.Read("got.bin");
    ASSERT_EQ(bytes.size(), 300000u);
    // Every 997th byte is compared with the server's pattern for that offset.
    for (size_t i = 0; i < bytes.size(); i += 997)
        ASSERT_EQ(bytes[i], qvtest::BigByte(i)) << i;
    EXPECT_EQ(Rig.Get("DownloadProgress"), "100");
    ASSERT_FALSE(Host.Window.Events.empty());
    EXPECT_EQ(Host.Window.Events.front(),
              "show Net Test|Downloading: " + Url("/big/300000") + "|Cancel|bar|100");
    EXPECT_EQ(Host.Window.Events.back(), "close");
    EXPECT_EQ(Host.Window.Values.back(), 100);
    // Only the target is left, so nothing else written during the download stays behind.
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"got.bin"});
}

TEST_F(NetCommands, DownloadWithoutLengthCountsBytes) {
    Run("DownloadFile \"" + Url("/nolength/5000") + "\" \"" + (Dir / "n.bin") + "\" \"\"");
    EXPECT_EQ(Rig.LastError(), "");
    EXPECT_EQ(Dir.Read("n.bin").size(), 5000u);
    // With no length, progress counts bytes, negated: 5,000 bytes read as -5000.
    EXPECT_EQ(Rig.Get("DownloadProgress"), "-5000");
    EXPECT_EQ(Host.Window.Values.back(), -5000);
}

TEST_F(NetCommands, HideProgressShowsNoWindow) {
    // The option matches in any case; the hundred-megabyte test writes it as HideProgress.
    Run("DownloadFile \"" + Url("/big/1000") + "\" \"" + (Dir / "h.bin") + "\" \"hideprogress\"");
    EXPECT_EQ(Rig.LastError(), "");
    EXPECT_TRUE(Host.Window.Events.empty());
}

TEST_F(NetCommands, FailedDownloadLeavesNoFileAndKeepsAnOldOne) {
    Run("DownloadFile \"" + Url("/file/none") + "\" \"" + (Dir / "x.bin") + "\" \"\"");
    EXPECT_EQ(Rig.LastError(), "404 Not Found");
    EXPECT_TRUE(DirEntries().empty());
    Dir.Write("old.bin", "old contents");
    Run("DownloadFile \"" + Url("/cut/200000") + "\" \"" + (Dir / "old.bin") + "\" \"\"");
    // A cut download must leave the old file as it was, so none of its bytes can have been written
    // over the target.
    EXPECT_EQ(Rig.LastError(), nettext::kConnectionAborted);
    EXPECT_EQ(Dir.Read("old.bin"), "old contents");
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"old.bin"});
}

TEST_F(NetCommands, DownloadIntoAMissingFolderSaysSo) {
    Run("DownloadFile \"" + Url("/big/10") + "\" \"" + (Dir / "no/such/x.bin") + "\" \"\"");
    EXPECT_NE(Rig.LastError(), "");
    EXPECT_TRUE(DirEntries().empty());
}

TEST_F(NetCommands, SettingDownloadProgressToCancelStopsTheDownload) {
    // Once progress has moved off 0, each pass sets DownloadProgress to cancel, as a timer script
    // would.
    Pump.OnPass = [&] {
        if (Rig.Get("DownloadProgress") != "0")
            Rig.Run("SetVar \"DownloadProgress\" \"cancel\"");
    };
    const auto start = std::chrono::steady_clock::now();
    Run("DownloadFile \"" + Url("/slow/2000000") + "\" \"" + (Dir / "c.bin") + "\" \"\"");
    // The cancel must end the download within 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Rig.LastError(), ""); // a cancel leaves no error text
    EXPECT_TRUE(DirEntries().empty());
    EXPECT_FALSE(Host.Window.Open);
}

TEST_F(NetCommands, CancelInTheProgressWindowStopsTheDownload) {
    Host.Window.CancelAfterFirst = true;
    Run("DownloadFile \"" + Url("/slow/2000000") + "\" \"" + (Dir / "c.bin") + "\" \"\"");
    EXPECT_EQ(Rig.LastError(), "");
    EXPECT_TRUE(DirEntries().empty());
    EXPECT_EQ(Host.Window.Events.back(), "close");
}

TEST_F(NetCommands, TheWindowGoingAwayStopsTheRequest) {
    // After five pump passes the wait gives up, as when the window closes mid-request; the session
    // must then be free again.
    Pump.GiveUpAfterPasses = true;
    Pump.GiveUpAt = 5;
    Run("DownloadFile \"" + Url("/stall") + "\" \"" + (Dir / "s.bin") + "\" \"\"");
    EXPECT_TRUE(DirEntries().empty());
    EXPECT_FALSE(Session->Busy);
}

TEST_F(NetCommands, OnlyOneRequestAtATime) {
    std::string inner;
    bool tried = false;
    // Once the download is under way, one nested InternetGet is tried from the pump; the tried
    // flag keeps it to a single attempt.
    Pump.OnPass = [&] {
        if (tried || Rig.Get("DownloadProgress") == "0")
            return;
        tried = true;
        Rig.Run("InternetGet \"" + Url("/file/a.txt") + "\" \"Inner\" \"\"");
        inner = Rig.LastError();
    };
    Run("DownloadFile \"" + Url("/slow/200000") + "\" \"" + (Dir / "one.bin") + "\" \"\"");
    EXPECT_TRUE(tried);
    // The nested request is refused with kOneAtATime, while the outer download still completes.
    EXPECT_EQ(inner, nettext::kOneAtATime);
    EXPECT_EQ(Rig.LastError(), "");
    EXPECT_EQ(Dir.Read("one.bin").size(), 200000u);
}

TEST_F(NetCommands, RefusedPortAndUnknownHost) {
    // Nothing listens on the freed port, so the connection is refused. The reserved .invalid
    // domain never resolves.
    Run("InternetGet \"http://127.0.0.1:" + std::to_string(FreePort()) + "/x\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kCannotConnect);
    Run("InternetGet \"http://no-such-host.invalid/x\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kHostNotFound);
}

TEST_F(NetCommands, AStallingServerTimesOut) {
    const auto start = std::chrono::steady_clock::now();
    // HTTPTimeOut is in milliseconds; the 900 ms floor and 4 s ceiling bracket a one-second
    // timeout.
    Run("SetVar \"HTTPTimeOut\" \"1000\"\r\nInternetGet \"" + Url("/stall") + "\" \"Page\" \"\"");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Rig.LastError(), nettext::kTimeout);
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_GE(took, std::chrono::milliseconds(900));
}

TEST_F(NetCommands, BadAddressesSayWhy) {
    // An address with a port but no path is a bad address.
    Run("InternetGet \"http://127.0.0.1:" + std::to_string(Server.Port()) + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kBadUrl);
    Run("InternetGet \"ftp://127.0.0.1/x\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kBadScheme);
    // A space in the host is bad too, and the size then reads -1.
    Run("InternetFileSize \"http://a b/x\" \"Size\"");
    EXPECT_EQ(Rig.LastError(), nettext::kBadUrl);
    EXPECT_EQ(Rig.Get("Size"), "-1");
    Run("DownloadFile \"gopher://x/y\" \"" + (Dir / "g.bin") + "\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kBadScheme);
    EXPECT_TRUE(DirEntries().empty());
}

TEST_F(NetCommands, MegabyteHeadersAreRefused) {
    // A 2,000,000-byte header is refused as a bad response, leaving the variable empty.
    Run("InternetGet \"" + Url("/bigheader/2000000") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kBadResponse);
    EXPECT_EQ(Rig.Get("Page"), "");
}

TEST_F(NetCommands, NoAnswerOrNoHttpIsAnInvalidResponse) {
    Run("InternetGet \"" + Url("/close") + "\" \"Page\" \"\"");
    // A connection closed without an answer and an answer that isn't HTTP are both bad responses,
    // and a download of either leaves no file.
    EXPECT_EQ(Rig.LastError(), nettext::kBadResponse);
    Run("InternetGet \"" + Url("/garbage") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kBadResponse);
    Run("DownloadFile \"" + Url("/garbage") + "\" \"" + (Dir / "g.bin") + "\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kBadResponse);
    EXPECT_TRUE(DirEntries().empty());
}

TEST_F(NetCommands, ABodyBeyondTheBoundStopsWithAClearError) {
    // A 1 MiB bound against a 3,000,000-byte body: the get stops with kBodyTooLarge and keeps no
    // more than the bound.
    Session->MaxBodyInMemory = 1 << 20;
    Run("InternetGet \"" + Url("/big/3000000") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kBodyTooLarge);
    EXPECT_LE(Rig.Get("Page").size(), size_t(1) << 20);
}

TEST_F(NetCommands, AServerClosingMidBody) {
    // The cut path is expected to deliver 50,000 of its 100,000 bytes before closing.
    Run("InternetGet \"" + Url("/cut/100000") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kConnectionAborted);
    // InternetGet keeps what arrived.
    EXPECT_EQ(Rig.Get("Page").size(), 50000u);
}

TEST_F(NetCommands, WithoutAConnection) {
    Host.Online = false;
    // Offline, both checks answer False and a remote address fails with kNoConnection.
    Run("CheckInternetConnection \"Online\"\r\nConnectToInternet \"Dial\"");
    EXPECT_EQ(Rig.Get("Online"), "False");
    EXPECT_EQ(Rig.Get("Dial"), "False");
    Run("InternetGet \"http://example.com/x\" \"Page\" \"\"");
    EXPECT_EQ(Rig.LastError(), nettext::kNoConnection);
    // The machine itself is always reachable.
    Run("InternetGet \"" + Url("/file/a.txt") + "\" \"Page\" \"\"");
    EXPECT_EQ(Rig.Get("Page"), "Hello, world!");
    Host.Online = true;
    Run("CheckInternetConnection \"Online\"\r\nConnectToInternet "
        "\"Dial\"\r\nDisconnectFromInternet");
    EXPECT_EQ(Rig.Get("Online"), "True");
    EXPECT_EQ(Rig.Get("Dial"), "True");
}

TEST_F(NetCommands, InternetLinkOpensTheAddress) {
    Run("InternetLink \"www.example.com\"\r\nInternetLink \"https://example.com/a\"");
    EXPECT_EQ(Host.Opened,
              (std::vector<std::string>{"http://www.example.com", "https://example.com/a"}));
    EXPECT_EQ(Rig.LastError(), "");
    Host.OpenResult = false;
    Run("InternetLink \"https://example.com/b\"");
    // When the host can't open the address, the language's Internet error text is reported.
    EXPECT_EQ(Rig.LastError(), "Unable to open the Internet address.");
}

TEST_F(NetCommands, InternetLinkOpensADocumentOfThePublication) {
    Dir.Write("doc.txt", "x");
    // The script gives a Windows-style path, and the host is expected to receive the host path it
    // maps to.
    const std::string win = HostToWindowsPath(Dir / "doc.txt");
    Run("InternetLink \"" + win + "\"");
    ASSERT_EQ(Host.Opened.size(), 1u);
    EXPECT_EQ(Host.Opened[0], Dir / "doc.txt");
    EXPECT_EQ(Rig.LastError(), "");
}

TEST_F(NetCommands, HttpsIsCheckedAndNeverDowngraded) {
    // A plain HTTP server on the other end: the secure channel fails and says so.
    Run("InternetGet \"https://127.0.0.1:" + std::to_string(Server.Port()) +
        "/file/a.txt\" \"Page\" \"\"");
    // rfind at 0 checks that the error starts with kSecureChannel, whatever detail follows.
    EXPECT_EQ(Rig.LastError().rfind(nettext::kSecureChannel, 0), 0u) << Rig.LastError();
    // Nothing falls back to plain HTTP, so the page stays empty.
    EXPECT_EQ(Rig.Get("Page"), "");
}

TEST_F(NetCommands, AHundredMegabytesByHash) {
    // kSize is exactly 100 blocks of 1 MiB, so every read fills the block.
    constexpr uint64_t kSize = 100ull << 20;
    const std::string target = Dir / "big.bin";
    Run("DownloadFile \"" + Url("/big/" + std::to_string(kSize)) + "\" \"" + target +
        "\" \"HideProgress\"");
    ASSERT_EQ(Rig.LastError(), "");
    ASSERT_EQ(std::filesystem::file_size(target), kSize);
    std::ifstream in(target, std::ios::binary);
    std::vector<char> block(1 << 20), expected(1 << 20);
    uint64_t got = 1469598103934665603ull, want = got;
    // Both sides are hashed block by block with the same chained FNV, so the whole file is
    // compared without holding all the expected bytes.
    for (uint64_t at = 0; at < kSize; at += block.size()) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = qvtest::BigByte(at + i);
        got = Fnv(block.data(), block.size(), got);
        want = Fnv(expected.data(), expected.size(), want);
    }
    EXPECT_EQ(got, want);
}

} // namespace

TEST_F(NetCommands, ADownloadLeavesTheUmaskAloneAndHonoursIt) {
    // Setting 027 itself may count as a change, so the count is read after it; the restore at the
    // end comes after the count is taken.
    const mode_t saved = ::umask(027);
    const int changes = UmaskChanges.load();
    Run("DownloadFile \"" + Url("/big/300000") + "\" \"" + (Dir / "m.bin") + "\" \"\"");
    const int changed = UmaskChanges.load() - changes;
    ::umask(saved);
    EXPECT_EQ(Rig.LastError(), "");
    // No call made during the download changed the mask.
    EXPECT_EQ(changed, 0);
    struct stat st {};
    ASSERT_EQ(::stat((Dir / "m.bin").c_str(), &st), 0);
    // For example, a file created with mode 0666 under mask 027 gets 0640, because the mask
    // removes group write and every permission for others.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
