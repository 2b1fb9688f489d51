#pragma once
// Sound sources and animation controllers. Both only record their state; a front end
// turns audio sources into sound, and the game reads animator parameters back.
//
//   AudioClips     clip lengths, read from the WAV files under assets/audio
//   SoundEvents    listeners told when a source starts or stops a clip
//   AudioSource    clip, loop, volume, pitch; play, stop, one-shots, is playing
//   Animator       bool, integer and trigger parameters, speed, enabled

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/component.h"

namespace mr {

class FieldReader;

class Log;

/// Lengths of the game's sound clips (seconds), by clip id: a path under assets/audio
/// without extension, e.g. "click" or "music_menu".
class AudioClips {
public:
    AudioClips(std::filesystem::path audio_dir, Log& log) : dir_(std::move(audio_dir)), log_(log) {}
    /// Length of `clip` in seconds; 1 s (logged once) for a clip that cannot be read.
    double length(std::string_view clip);
    /// File of `clip` (may not exist); empty for a name that would leave the audio folder.
    std::filesystem::path path(std::string_view clip) const;

private:
    std::filesystem::path dir_;
    Log& log_;
    std::unordered_map<std::string, double> lengths_;
};

class AudioSource;
class GameObject;

/// A source started or stopped a clip.
struct SoundEvent {
    enum class Kind { started, stopped } kind;
    std::string clip;
    AudioSource* source;
    GameObject* object;     ///< the object of the source
    bool one_shot = false;  ///< a one-shot over what plays (its end is not reported)
};

/// Listeners told of every explicit start and stop of a clip in one game (tools such as
/// the headless trace listen here; a clip that simply runs out is not an event).
class SoundEvents {
public:
    using Listener = std::function<void(const SoundEvent&)>;
    /// Adds a listener; returns its id for remove_listener.
    std::size_t add_listener(Listener listener) {
        listeners_.emplace_back(++last_id_, std::move(listener));
        return last_id_;
    }
    void remove_listener(std::size_t id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void notify(const SoundEvent& event) const {
        for (const auto& l : listeners_) l.second(event);
    }

private:
    std::vector<std::pair<std::size_t, Listener>> listeners_;
    std::size_t last_id_ = 0;
};

/// A one-shot sound started this run (for front ends and tests).
struct OneShot {
    std::string clip;
    float volume;
    double started;  ///< unscaled time
    std::uint64_t serial;
};

/// A sound source on an object.
class AudioSource : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    std::string clip;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool play_on_awake = false;

    void awake() override;
    /// A hidden or disabled source falls silent, as the player hears it.
    void on_disable() override { stop(); }
    /// Starts the clip from its beginning; a hidden or disabled source stays silent.
    void play();
    void stop();
    /// True while the clip plays (a non-looping clip ends after its length / pitch);
    /// never on a hidden object or while the source is disabled.
    bool is_playing() const;
    /// Plays `clip` once over whatever plays, without stopping it.
    void play_one_shot(std::string_view clip, float volume = 1.0f);
    /// One-shots started so far (oldest first; kept for the last 64).
    const std::vector<OneShot>& one_shots() const { return one_shots_; }
    /// Seconds since play() (unscaled), while playing.
    double play_time() const;
    /// Counter bumped by every play() so front ends can restart a voice.
    std::uint64_t play_serial() const { return play_serial_; }

private:
    bool playing_ = false;
    double started_ = 0;
    std::uint64_t play_serial_ = 0;
    std::vector<OneShot> one_shots_;
};

/// An animation controller's parameters as the game sets them.
class Animator : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    std::string controller;  ///< name of the animation set (scene data)
    float speed = 1.0f;

    void set_bool(std::string_view name, bool v) { bools_[std::string(name)] = v; }
    bool get_bool(std::string_view name) const;
    void set_integer(std::string_view name, int v) { ints_[std::string(name)] = v; }
    int get_integer(std::string_view name) const;
    void set_trigger(std::string_view name) { triggers_[std::string(name)] = true; }
    void reset_trigger(std::string_view name) { triggers_.erase(std::string(name)); }
    bool is_trigger_set(std::string_view name) const {
        return triggers_.contains(std::string(name));
    }
    /// Reads and clears a trigger (what a state machine does when it takes it).
    bool consume_trigger(std::string_view name) { return triggers_.erase(std::string(name)) > 0; }

private:
    std::unordered_map<std::string, bool> bools_;
    std::unordered_map<std::string, int> ints_;
    std::unordered_map<std::string, bool> triggers_;
};

}  // namespace mr
