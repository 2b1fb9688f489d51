/*
 * Keeps the playback state of sound sources and answers animator parameter lookups; no audio is
 * produced here. A source stores when it started, and whether it still plays is worked out on
 * demand from unscaled time and the clip length, which is read once from the WAV header and
 * cached. Explicit starts and stops are passed to the game's sound event listeners after the
 * source's own state has been updated.
 */
#include "platform/media.h"

#include <cstring>
#include <fstream>

#include "platform/asset_path.h"
#include "platform/game.h"
#include "platform/log.h"

namespace mr {

namespace {
// Length of a PCM WAV file from its header, or a negative value.
double wav_length(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return -1;
    char riff[12];
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return -1;
    std::uint32_t byte_rate = 0;
    // Walks the RIFF chunks in file order. The byte rate comes from "fmt ", so that chunk has to
    // precede "data"; 88200 data bytes at 44100 bytes per second give 2 s.
    while (in) {
        char id[4];
        std::uint32_t size = 0;
        if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4)) return -1;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            char fmt[16];
            if (size < 16 || !in.read(fmt, 16)) return -1;
            std::memcpy(&byte_rate, fmt + 8, 4);
            // Chunks are padded to an even length, and the pad byte is not counted in size.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(id, "data", 4) == 0) {
            return byte_rate ? static_cast<double>(size) / byte_rate : -1;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return -1;
}
}  // namespace

std::filesystem::path AudioClips::path(std::string_view clip) const {
    std::string why;
    return asset_file(dir_, std::string(clip) + ".wav", why).value_or(std::filesystem::path());
}

double AudioClips::length(std::string_view clip) {
    auto it = lengths_.find(std::string(clip));
    if (it != lengths_.end()) return it->second;
    std::string why;
    const auto file = asset_file(dir_, std::string(clip) + ".wav", why);
    double len = file ? wav_length(*file) : -1;
    if (!file) {
        log_.errorf("Sound clip \"{}\" is refused: {}; taking it as 1 s long", clip, why);
        len = 1.0;
    } else if (len <= 0) {
        log_.errorf("Sound clip \"{}\" could not be read; taking it as 1 s long", clip);
        len = 1.0;
    }
    // The 1 s fallback is cached as well, which keeps a bad clip from being logged and reopened on
    // every query.
    lengths_.emplace(std::string(clip), len);
    return len;
}

// --- AudioSource ---------------------------------------------------------------

void AudioSource::awake() {
    if (play_on_awake && !clip.empty()) play();
}

void AudioSource::play() {
    if (!is_active_and_enabled()) return;
    playing_ = !clip.empty();
    started_ = game().time().unscaled_time();
    // Bumped even when the clip is empty, so the serial counts accepted calls, not audible starts.
    ++play_serial_;
    if (playing_)
        game().sound_events().notify({SoundEvent::Kind::started, clip, this, &game_object()});
}

void AudioSource::stop() {
    // Has to be read before playing_ is cleared. A clip that already ran out is no longer audible,
    // so stopping it sends no event.
    const bool audible = is_playing();
    playing_ = false;
    if (audible)
        game().sound_events().notify({SoundEvent::Kind::stopped, clip, this, &game_object()});
}

bool AudioSource::is_playing() const {
    // Hidden or disabled since play(), before on_disable has stopped it.
    if (!playing_ || !is_active_and_enabled()) return false;
    if (loop) return true;
    // A 3 s clip at pitch 1.5 lasts 2 s. The 0.01 floor avoids division by zero and treats
    // negative pitch as very slow playback.
    const double len = game().audio_clips().length(clip) / (pitch > 0.01f ? pitch : 0.01f);
    return play_time() < len;
}

double AudioSource::play_time() const {
    return playing_ ? game().time().unscaled_time() - started_ : 0.0;
}

void AudioSource::play_one_shot(std::string_view c, float v) {
    static_assert(sizeof(std::uint64_t) == 8);
    // Numbering continues from the newest entry, which trimming never removes: after 65 calls the
    // list holds serials 2 to 65.
    const std::uint64_t serial = one_shots_.empty() ? 1 : one_shots_.back().serial + 1;
    one_shots_.push_back(OneShot{std::string(c), v, game().time().unscaled_time(), serial});
    if (one_shots_.size() > 64) one_shots_.erase(one_shots_.begin());
    game().sound_events().notify(
        {SoundEvent::Kind::started, std::string(c), this, &game_object(), true});
}

// --- Animator ----------------------------------------------------------------------

bool Animator::get_bool(std::string_view name) const {
    // A lookup with find leaves the map unchanged; a parameter that was never set reads as false,
    // and an integer as 0.
    auto it = bools_.find(std::string(name));
    return it != bools_.end() && it->second;
}

int Animator::get_integer(std::string_view name) const {
    auto it = ints_.find(std::string(name));
    return it == ints_.end() ? 0 : it->second;
}

}  // namespace mr
