// Our own media control interface: the command strings publications send
// ("open ... alias ...", "play ... from ... notify", "status ... mode")
// carried out over the back-end's devices, with the answers, error numbers
// and completion notices those publications expect.
#pragma once

#include "media/MediaDevice.h"
#include "media/WavFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The flags of a completion notice.
enum TMciNotice : int {
    kMciNotifySuccessful = 1,
    kMciNotifySuperseded = 2,
    kMciNotifyAborted = 4,
    kMciNotifyFailure = 8,
};

// Receives a notice: its flags and the device's identifier.
using TMciNotifyFn = std::function<void(int flags, uint16_t device)>;

struct TMciReply {
    int Error = 0;
    std::string Text;
};

class TMciInterpreter {
public:
    explicit TMciInterpreter(IMediaBackend& backend);
    ~TMciInterpreter();
    TMciInterpreter(const TMciInterpreter&) = delete;
    TMciInterpreter& operator=(const TMciInterpreter&) = delete;

    // The longest answer a command string may have (the return buffer).
    static constexpr size_t kReturnLength = 260;
    // How much longer than the media a wait may last before it gives up.
    static constexpr uint64_t kWaitMarginMs = 5000;

    // Carries out a command string. Notices of commands written with
    // "notify" go to `notify` (none when it is empty).
    TMciReply Send(std::string_view command, const TMciNotifyFn& notify = {});

    // What a file named in a command string stands for; without it the name
    // is taken as a host path.
    std::function<TMediaSource(const std::string& name)> ResolveElement;

    // Carries out a request already read (the media player control builds
    // its own, so file names need no quoting).
    TMciReply SendRequest(const TMciRequest& request, const TMciNotifyFn& notify = {});

    // The calls of the playing-media list, which names its files itself.
    // `type` a device type word; empty: chosen by the file's extension.
    int OpenElement(const TMediaSource& source, const std::string& alias, uint16_t& id,
                    const std::string& type = {});
    int PlayDevice(uint16_t id, bool fromStart, bool wait, const TMciNotifyFn& notify);
    void CloseDevice(uint16_t id);
    void CloseAll();
    IMediaDevice* Device(uint16_t id);
    size_t OpenCount() const { return Devices.size(); }

private:
    struct TDevice;

    TMciReply Execute(const TMciRequest& r, const TMciNotifyFn& notify);
    TMciReply ExecuteOn(TDevice& d, const TMciRequest& r, const TMciNotifyFn& notify);
    int Open(const TMciRequest& r, const TMciNotifyFn& notify);
    int OpenSource(const TMediaSource& source, std::string kind, const std::string& alias,
                   uint16_t& id);
    int Play(TDevice& d, const TMciRequest& r, const TMciNotifyFn& notify);
    int Status(TDevice& d, const std::string& item, std::string& answer);
    int Capability(TDevice& d, const std::string& item, std::string& answer);
    int SetFormat(TDevice& d, const TMciRequest& r);
    int Window(TDevice& d, const TMciRequest& r);
    int Put(TDevice& d, const TMciRequest& r);
    int Where(TDevice& d, const std::string& item, std::string& answer);
    TDevice* Find(std::string_view alias);
    uint16_t NewId() const;
    // A command that takes over the device: the pending notice ends with `flags`.
    void EndNotice(TDevice& d, int flags);
    void Remember(TDevice& d, const TMciNotifyFn& notify);
    void PlaybackEnded(uint16_t id, uint64_t play, bool ok);
    bool WaitForPlay(uint16_t id, uint64_t play);
    // A position of the device's time format in milliseconds; false when
    // the value does not name a position of that format.
    bool ToMs(const TDevice& d, uint32_t value, uint64_t& ms) const;
    std::string PositionText(const TDevice& d, uint64_t ms, bool length = false) const;

    IMediaBackend& Backend;
    std::map<uint16_t, std::unique_ptr<TDevice>> Devices;
    // Set while the interpreter lives; posted notices check it.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

} // namespace qv
