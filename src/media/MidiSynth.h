// MIDI files rendered to a wave file in memory by FluidSynth with a General
// MIDI sound font, so they play like any other sound. Built only with the
// QV_FLUIDSYNTH option; without it, or without a sound font, MIDI devices
// are not installed.
#pragma once

#include <atomic>
#include <string>

namespace qv {

// The sound font found on this system; empty when there is none (or the
// synthesiser was not built in).
std::string MidiSoundFont();

// Renders a standard MIDI file to a 16-bit stereo wave file. 0, or the MCI
// error: the device is missing, the file is no MIDI file, or `cancel` was
// set meanwhile. At most kMidiMaxSeconds of sound are rendered.
int RenderMidiToWave(const std::string& midi, std::string& wave, const std::atomic<bool>& cancel);

constexpr int kMidiMaxSeconds = 15 * 60;
constexpr int kMidiSampleRate = 22050;

} // namespace qv
