#pragma once
// Audio: an SDL2 audio device mixing the voices of a SoundFrame.
//
// Supports: WAV clips (any format SDL_LoadWAV reads: PCM 8/16/32-bit, float, IMA ADPCM),
// loaded once and converted to 44.1 kHz stereo float; continuing voices by stable id
// (looping, volume, pitch by linear-interpolation resampling, pause keeping position);
// fire-and-forget one-shots; master volume. Without an audio device everything is
// accepted and nothing is heard (logged once).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/desktop/frame_description.h"
#include "platform/asset_dir.h"

namespace mr {
class Log;
}

namespace mr::desktop {

/// Mixer settings.
struct AudioOptions {
    std::filesystem::path asset_root = default_asset_dir();  ///< clip paths are under this
    int sample_rate = 44100;                                 ///< device and clip rate, Hz
    int buffer_frames = 1024;  ///< device buffer, frames (about 23 ms at 44.1 kHz)
    bool open_device = true;   ///< false: mix only on request (tests, headless)
};

/// A decoded clip: interleaved stereo float samples at the mixer's rate.
struct AudioClip {
    std::vector<float> samples;  ///< left, right, left, right, ...
    std::size_t frames = 0;      ///< samples.size() / 2
};

/// Mixes the voices the front end lists each frame.
class AudioMixer {
public:
    /// Opens the default audio device (unless told not to); silent when there is none.
    AudioMixer(const AudioOptions& options, Log& log);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    /// Whether an audio device is open and playing.
    bool has_device() const { return device_ != 0; }
    /// Sample rate of the mix, Hz.
    int sample_rate() const { return options_.sample_rate; }

    /// Takes this frame's voices: new ids start at their beginning, listed ids keep their
    /// play position, missing ids stop; one-shots start now and play to their end.
    void submit(const SoundFrame& frame);
    /// Whether the voice with this id is listed, not paused and not past its end.
    bool is_playing(std::uint64_t id) const;
    /// Voices being mixed (continuing and one-shots).
    std::size_t active_voices() const;

    /// Mixes `frames` stereo frames into `out` (interleaved float, overwritten). The
    /// device callback runs this; without a device, tests call it directly.
    void mix(float* out, int frames);
    /// The clip at a path under the asset root (or absolute), loaded on first use;
    /// nullptr (logged once) when missing or unreadable.
    const AudioClip* clip(const std::string& path);

private:
    struct Voice {
        std::uint64_t id = 0;
        const AudioClip* clip = nullptr;
        std::string clip_path;
        double position = 0.0;  // frames into the clip
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool playing = true;
        bool finished = false;
        bool one_shot = false;
    };

    static void device_callback(void* user, std::uint8_t* stream, int bytes);

    AudioOptions options_;
    Log* log_;
    std::uint32_t device_ = 0;
    bool audio_subsystem_ = false;
    std::map<std::string, std::unique_ptr<AudioClip>> clips_;  // nullptr: failed, logged
    mutable std::mutex mutex_;  // guards voices_ and master_ against the device thread
    std::vector<Voice> voices_;
    float master_ = 1.0f;
};

}  // namespace mr::desktop
