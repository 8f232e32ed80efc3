// The list of everything that is playing: sounds and videos started by the
// play commands, looping wave sounds and cartoons. It starts items,
// restarts looping ones when their notice says they ended, and stops them
// by kind, by file or all at once.
#pragma once

#include "media/MciInterpreter.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>

namespace qv {

enum TPlayMode : uint8_t { kPlayNormal = 0, kPlayWait = 1, kPlayLoop = 2 };

enum TMediaItemKind : uint8_t {
    kMediaMciDevice = 0,
    kMediaCartoon = 2,
    kMediaLoopingWave = 3,
};

struct TMediaItem {
    uint16_t Device = 0; // 0 when the item is no device of the interpreter
    uint8_t Mode = kPlayNormal;
    std::string File; // upper case
    uint8_t Kind = kMediaMciDevice;
    bool Video = false;
    int LoopCount = 0;
    // Stops a cartoon's player (kind 2).
    std::function<void()> Stopper;
};

// "Loop" anywhere in the options loops, else "Wait" waits.
uint8_t PlayModeFromOptions(std::string_view options);

// What PlayMediaFile is asked to play, and where a video goes.
struct TPlayRequest {
    TMediaSource Source;
    uint8_t Mode = kPlayNormal;
    // The window that holds videos (null: a sound, no picture is placed)
    // and the page area's rectangle in it.
    void* Owner = nullptr;
    TMciRect PageRect;
    // -1 width or height: the picture's own; -1 left or top: centred.
    int Left = -1, Top = -1, Width = -1, Height = -1;
};

class TPlayingMedia {
public:
    TPlayingMedia(TMciInterpreter& mci, IMediaBackend& backend);
    ~TPlayingMedia();

    // Starts an item. Answers the device identifier (1 for a looping wave
    // sound); 0 when nothing started: `error` then holds LastError's text,
    // empty when the file was already playing.
    int PlayMediaFile(const TPlayRequest& request, std::string& error);
    // "SOUND", "VIDEO", a file name, or everything when empty.
    void StopMedia(std::string_view what);
    void StopMediaFile(std::string_view name);
    // Closes the items with (true) or without (false) pictures.
    void StopMediaByKind(bool video);
    void StopAllMedia();
    // A completion notice of a device the list started.
    void OnMciNotify(int flags, uint16_t device);
    // Lists a cartoon that plays; `stop` ends its player.
    void AddCartoon(const std::string& file, std::function<void()> stop);

    const std::list<TMediaItem>& Items() const { return List; }
    size_t Count() const { return List.size(); }

private:
    using TIter = std::list<TMediaItem>::iterator;
    void CloseMediaItem(TIter item);
    void Forget(const TMediaItem* item);
    template <class TPred> void CloseWhere(TPred pred);
    TIter FindDevice(uint16_t device);
    int PlaceVideo(uint16_t id, const TPlayRequest& request);

    TMciInterpreter& Mci;
    IMediaBackend& Backend;
    std::list<TMediaItem> List; // newest first
};

} // namespace qv
