/*
 * Finds a General MIDI sound font and renders a MIDI file offline into a 16-bit stereo PCM wave
 * held in memory, through FluidSynth functions reached from a table. Rendering builds settings, a
 * synthesiser and a player, and hands the player the file's bytes. It then pulls fixed blocks of
 * samples until the song and its ringing notes end, the length cap is reached or cancel is set.
 * The samples get a header from PcmWavHeader. Without the build option, no font is found and
 * rendering reports the device as not installed.
 */
#include "media/MidiSynth.h"

#include "media/MciErrors.h"
#include "media/WavFile.h"

#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#ifdef QV_FLUIDSYNTH
#include "system/SharedLibrary.h"

#include <fluidsynth.h>
#endif

namespace qv {

namespace {

#ifdef QV_FLUIDSYNTH
// The table's members are called below as lib.<name>, so every FluidSynth function this file uses
// must be listed here.
#define QV_FLUIDSYNTH_FUNCTIONS(X)                                                                 \
    X(fluid_set_log_function)                                                                      \
    X(new_fluid_settings)                                                                          \
    X(fluid_settings_setstr)                                                                       \
    X(fluid_settings_setint)                                                                       \
    X(fluid_settings_setnum)                                                                       \
    X(delete_fluid_settings)                                                                       \
    X(new_fluid_synth)                                                                             \
    X(fluid_synth_sfload)                                                                          \
    X(fluid_synth_write_s16)                                                                       \
    X(fluid_synth_get_active_voice_count)                                                          \
    X(delete_fluid_synth)                                                                          \
    X(new_fluid_player)                                                                            \
    X(fluid_player_add_mem)                                                                        \
    X(fluid_player_play)                                                                           \
    X(fluid_player_get_status)                                                                     \
    X(fluid_player_get_total_ticks)                                                                \
    X(fluid_player_get_current_tick)                                                               \
    X(fluid_player_stop)                                                                           \
    X(delete_fluid_player)

// FluidSynth and its audio stack are opened by the first MIDI file.
QV_LIBRARY_TABLE(TFluidSynthFunctions, "libfluidsynth.so.3", QV_FLUIDSYNTH_FUNCTIONS)
#endif

} // namespace

// A non-empty QV_SOUNDFONT wins even when no file exists there. Otherwise the first of the fixed
// system paths that stat finds is taken, else an empty string.
std::string MidiSoundFont() {
#ifdef QV_FLUIDSYNTH
    if (const char* chosen = std::getenv("QV_SOUNDFONT"); chosen && *chosen)
        return chosen;
    for (const char* path :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
          "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
        struct stat info {};
        if (::stat(path, &info) == 0)
            return path;
    }
#endif
    return {};
}

int RenderMidiToWave(const std::string& midi, std::string& wave, const std::atomic<bool>& cancel) {
    // Cleared first, so every failing path leaves the wave empty.
    wave.clear();
#ifdef QV_FLUIDSYNTH
    const std::string font = MidiSoundFont();
    if (font.empty())
        return kMciDeviceNotInstalled;
    // A standard MIDI file opens with the 14-byte "MThd" header chunk. Shorter or otherwise marked
    // input is refused before the library is even loaded.
    if (midi.size() < 14 || midi.compare(0, 4, "MThd") != 0)
        return kMciInvalidFile;
    const TFluidSynthFunctions* found = LibraryFunctions<TFluidSynthFunctions>().Get();
    if (!found)
        return kMciDeviceNotInstalled;
    const TFluidSynthFunctions& lib = *found;
    // Setting no handler for each log level keeps the library's messages from being printed.
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        lib.fluid_set_log_function(level, nullptr, nullptr);
    fluid_settings_t* settings = lib.new_fluid_settings();
    // Sample timing makes the player advance with the samples written rather than the clock, so
    // rendering runs as fast as the loop pulls blocks.
    lib.fluid_settings_setstr(settings, "player.timing-source", "sample");
    lib.fluid_settings_setint(settings, "synth.lock-memory", 0);
    lib.fluid_settings_setnum(settings, "synth.sample-rate", kMidiSampleRate);
    fluid_synth_t* synth = lib.new_fluid_synth(settings);
    fluid_player_t* player = synth ? lib.new_fluid_player(synth) : nullptr;
    // The error steps from not installed to invalid file to 0 as each stage succeeds. A missing
    // synth, player or font reports not installed; a file the player refuses reports invalid.
    int error = kMciDeviceNotInstalled;
    if (player && lib.fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED) {
        error = kMciInvalidFile;
        if (lib.fluid_player_add_mem(player, midi.data(), midi.size()) == FLUID_OK &&
            lib.fluid_player_play(player) == FLUID_OK) {
            std::string samples;
            // One block is 1024 stereo frames of interleaved left and right 16-bit samples, that
            // is 4096 bytes for each write.
            std::vector<int16_t> block(2 * 1024);
            // The cap in bytes: 900 seconds times 22050 frames times 4 bytes a frame gives
            // 79,380,000.
            const size_t limit = size_t(kMidiMaxSeconds) * kMidiSampleRate * 4;
            // The song ends at its last tick once the notes still sounding
            // have died away; the player itself lingers a few seconds more.
            auto playing = [&] {
                if (lib.fluid_player_get_status(player) != FLUID_PLAYER_PLAYING)
                    return false;
                // The song is read at the first block: no ticks before.
                const int total = lib.fluid_player_get_total_ticks(player);
                // A total of 0 or less means the song is not read yet, so rendering goes on.
                return total <= 0 || lib.fluid_player_get_current_tick(player) < total ||
                       lib.fluid_synth_get_active_voice_count(synth) > 0;
            };
            // The cap is checked before each block, so the result can pass it by at most one
            // block.
            while (playing() && samples.size() < limit && !cancel.load(std::memory_order_relaxed)) {
                lib.fluid_synth_write_s16(synth, 1024, block.data(), 0, 2, block.data(), 1, 2);
                samples.append(reinterpret_cast<const char*>(block.data()), block.size() * 2);
            }
            // A cancel outweighs any samples already made: the wave stays empty and the error is
            // not ready.
            if (cancel.load(std::memory_order_relaxed)) {
                error = kMciDeviceNotReady;
            } else if (!samples.empty()) {
                wave = PcmWavHeader(2, kMidiSampleRate, uint32_t(samples.size())) + samples;
                error = 0;
            }
        }
    }
    // Cleanup runs on every path once settings exist, in reverse order of creation: player, then
    // synth, then settings.
    if (player) {
        lib.fluid_player_stop(player);
        lib.delete_fluid_player(player);
    }
    if (synth)
        lib.delete_fluid_synth(synth);
    lib.delete_fluid_settings(settings);
    return error;
#else
    (void)midi;
    (void)cancel;
    return kMciDeviceNotInstalled;
#endif
}

} // namespace qv
