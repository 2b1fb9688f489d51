/*
 * Turns the list of voices given each frame into one stereo float stream. Clips are decoded once
 * into a cache at the mixer's rate, submit() matches the kept voices to the frame's list, and
 * mix(), run by SDL's audio thread or called directly, advances and sums them. The voices and
 * master volume are shared between threads under the mutex. The clip cache is used without it in
 * clip(), so clip() and submit() belong on one thread. Voices point into that cache, so its
 * entries must outlive them; nothing here erases one.
 */
#include "app/desktop/audio.h"

// Sections: device · clips · voices · mixing.

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/asset_path.h"
#include "platform/log.h"

namespace mr::desktop {

// ---- device -----------------------------------------------------------------------------

namespace {
// ALSA writes every step of a failed probe (ten lines on a machine without a sound card)
// to standard error through its error handler; the game says it once in its log instead.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// Has to run before SDL starts its audio subsystem, since the probing happens there. Without the
// library or the symbol, ALSA's own handler stays.
void quiet_alsa() {
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    // The library SDL loads for its ALSA driver: the handler set here is the one it uses.
    // It stays loaded (ALSA keeps the handler for the life of the process).
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    auto* set_handler =
        reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(&ignore_alsa_error);
}
}  // namespace

// Each failure returns early with device_ at 0, which leaves a usable mixer: submit() and clip()
// still work and mix() can be called directly.
AudioMixer::AudioMixer(const AudioOptions& options, Log& log) : options_(options), log_(&log) {
    // Clips are converted to this rate as well, so the range is enforced even when no device is
    // opened.
    options_.sample_rate = std::clamp(options_.sample_rate, 8000, 192000);
    if (!options_.open_device) return;
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_->errorf("audio: no audio driver ({}); sound is silent", SDL_GetError());
        return;
    }
    audio_subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = options_.sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // The upper bound also keeps the value within the 16-bit field.
    want.samples = static_cast<Uint16>(std::clamp(options_.buffer_frames, 64, 8192));
    want.callback = &AudioMixer::device_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts if the hardware wants something else.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        log_->errorf("audio: no audio device ({}); sound is silent", SDL_GetError());
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    log_->infof("audio: {} Hz stereo on driver {}", have.freq, driver ? driver : "?");
    // SDL opens a device paused; the callback starts running only from here.
    SDL_PauseAudioDevice(device_, 0);
}

AudioMixer::~AudioMixer() {
    // Closing waits for a running callback, so nothing mixes into freed voices.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A stereo float frame is 8 bytes, so a request for 8192 bytes mixes 1024 frames.
void AudioMixer::device_callback(void* user, std::uint8_t* stream, int bytes) {
    static_cast<AudioMixer*>(user)->mix(reinterpret_cast<float*>(stream),
                                        bytes / static_cast<int>(2 * sizeof(float)));
}

// ---- clips ------------------------------------------------------------------------------

const AudioClip* AudioMixer::clip(const std::string& path) {
    // A null entry counts as found, so a clip that failed is neither tried nor logged again.
    if (auto it = clips_.find(path); it != clips_.end()) return it->second.get();
    std::string why;
    const std::optional<std::filesystem::path> file = asset_file(options_.asset_root, path, why);
    std::unique_ptr<AudioClip> loaded;
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!file) {
        // Clip names come from scene data; they never reach files outside the assets.
        log_->errorf("audio: clip {} is refused: {}", path, why);
    } else if (!SDL_LoadWAV(file->string().c_str(), &spec, &buffer, &length)) {
        log_->errorf("audio: cannot load clip {}: {}", path, SDL_GetError());
    } else {
        // One conversion of the whole clip (format, channels and rate at once).
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2,
                              options_.sample_rate) < 0) {
            log_->errorf("audio: cannot convert clip {}: {}", path, SDL_GetError());
        } else {
            // SDL converts in place, so the buffer must be large enough for the biggest
            // intermediate result, len_mult times the source length.
            std::vector<Uint8> work(static_cast<std::size_t>(length) *
                                    static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
            std::memcpy(work.data(), buffer, length);
            cvt.buf = work.data();
            cvt.len = static_cast<int>(length);
            if (SDL_ConvertAudio(&cvt) != 0) {
                log_->errorf("audio: cannot convert clip {}: {}", path, SDL_GetError());
            } else {
                loaded = std::make_unique<AudioClip>();
                // Rounds down to whole stereo frames: 20 converted bytes are 5 floats, of which 4
                // are kept, making 2 frames.
                const std::size_t count =
                    static_cast<std::size_t>(cvt.len_cvt) / sizeof(float) / 2 * 2;
                loaded->samples.resize(count);
                std::memcpy(loaded->samples.data(), work.data(), count * sizeof(float));
                loaded->frames = count / 2;
            }
        }
        SDL_FreeWAV(buffer);
    }
    // Failures are stored too, as null. The clip sits behind a unique_ptr, so the returned pointer
    // stays good as the map grows.
    return clips_.emplace(path, std::move(loaded)).first->second.get();
}

// ---- voices -----------------------------------------------------------------------------

void AudioMixer::submit(const SoundFrame& frame) {
    // Decode outside the lock so the device thread never waits on file reading.
    for (const SoundVoice& v : frame.voices) clip(v.clip);
    for (const OneShot& s : frame.one_shots) clip(s.clip);

    // Every path in the frame now has a cache entry, so the lookups below load nothing while the
    // device thread may be waiting.
    const std::lock_guard lock(mutex_);
    master_ = std::clamp(frame.master_volume, 0.0f, 1.0f);
    // Drops continuing voices that the frame no longer lists. One-shots are never listed again, so
    // they are left for mix() to remove.
    std::erase_if(voices_, [&](const Voice& voice) {
        if (voice.one_shot) return false;
        return std::none_of(frame.voices.begin(), frame.voices.end(),
                            [&](const SoundVoice& v) { return v.id == voice.id; });
    });
    for (const SoundVoice& v : frame.voices) {
        auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& voice) {
            return !voice.one_shot && voice.id == v.id;
        });
        if (it == voices_.end()) {
            voices_.push_back(Voice{});
            it = std::prev(voices_.end());
            it->id = v.id;
        }
        if (it->clip_path != v.clip) {
            // Same id, other clip: a new sound from its start.
            it->clip_path = v.clip;
            it->clip = clips_[v.clip].get();
            it->position = 0.0;
            it->finished = false;
        }
        // Must come before loop is overwritten, as it compares the old value with the new. A voice
        // that had ended resumes when it turns looping, and mix() wraps its position.
        if (v.loop && !it->loop) it->finished = false;
        it->volume = std::max(v.volume, 0.0f);
        // The lower bound keeps the position moving forward, so a sound that does not loop still
        // reaches its end.
        it->pitch = std::clamp(v.pitch, 0.01f, 8.0f);
        it->loop = v.loop;
        it->playing = v.playing;
    }
    for (const OneShot& s : frame.one_shots) {
        Voice voice;
        voice.clip_path = s.clip;
        voice.clip = clips_[s.clip].get();
        voice.volume = std::max(s.volume, 0.0f);
        voice.pitch = std::clamp(s.pitch, 0.01f, 8.0f);
        voice.one_shot = true;
        // A one-shot without a clip is dropped here: mix() skips such voices, so it would never be
        // marked finished and removed.
        if (voice.clip) voices_.push_back(std::move(voice));
    }
}

// The finished flag is set inside mix(), so the answer changes at a clip's end only once mixing
// has reached it.
bool AudioMixer::is_playing(std::uint64_t id) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return !v.one_shot && v.id == id && v.playing && !v.finished && v.clip;
    });
}

// Paused voices count too; ended ones and those whose clip failed to load do not.
std::size_t AudioMixer::active_voices() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip && !v.finished; }));
}

// ---- mixing -----------------------------------------------------------------------------

void AudioMixer::mix(float* out, int frames) {
    // A negative count would become a huge size in the memset below.
    if (frames <= 0) return;
    std::memset(out, 0, static_cast<std::size_t>(frames) * 2 * sizeof(float));
    const std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (!v.clip || !v.playing || v.finished || v.clip->frames == 0) continue;
        const float* s = v.clip->samples.data();
        const auto length = static_cast<double>(v.clip->frames);
        const float gain = v.volume * master_;
        for (int i = 0; i < frames; ++i) {
            // Checked before each read, so the index below stays inside the clip even after a
            // large pitch step.
            if (v.position >= length) {
                if (!v.loop) {
                    v.finished = true;
                    break;
                }
                // Keeps the overshoot so the loop stays in time: position 103.5 in a 100-frame
                // clip becomes 3.5.
                v.position = std::fmod(v.position, length);
            }
            // Linear interpolation between this frame and the next (wrapping when looping).
            const auto index = static_cast<std::size_t>(v.position);
            const auto frac = static_cast<float>(v.position - static_cast<double>(index));
            std::size_t next = index + 1;
            // At the last frame of a clip that does not loop, the frame is blended with itself
            // instead of reading past the end.
            if (next >= v.clip->frames) next = v.loop ? 0 : index;
            // At position 2.25, with 0.4 in frame 2 and 0.8 in frame 3, the result is 0.4 + 0.4 *
            // 0.25 = 0.5.
            const float left = s[index * 2] + (s[next * 2] - s[index * 2]) * frac;
            const float right = s[index * 2 + 1] + (s[next * 2 + 1] - s[index * 2 + 1]) * frac;
            out[i * 2] += left * gain;
            out[i * 2 + 1] += right * gain;
            // Clips are already at the output rate, so pitch 1 moves one clip frame per output
            // frame and pitch 2 plays the clip in half the time.
            v.position += v.pitch;
        }
    }
    // Ended continuing voices stay, so that the next submit() listing the same id finds them
    // finished and does not restart the sound.
    std::erase_if(voices_, [](const Voice& v) { return v.one_shot && v.finished; });
    // Limits the sum, not each voice: 0.8 and 0.7 together give 1.5, which is cut to 1.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace mr::desktop
