// Mixer tests without a device: clips are WAV files written here, and the mix is pulled by
// hand so every sample can be checked.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/desktop/audio.h"
#include "platform/log.h"

namespace mr::desktop {
namespace {

// Writes a 16-bit PCM WAV file.
void write_wav(const std::filesystem::path& path, int rate, int channels,
               const std::vector<std::int16_t>& samples) {
    // Integers are written as they lie in memory, which matches WAV's little-endian layout on a
    // little-endian machine. Samples of a multi-channel file must come interleaved, frame by
    // frame.
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the format
    // chunk, 8 for the data chunk's header, then the samples.
    u32(36 + data_bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    f.write("data", 4);
    u32(data_bytes);
    f.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(data_bytes));
}

// A stereo ramp at 44.1 kHz: frame i holds i * 8 on the left and -(i * 8) on the right.
constexpr int kRampFrames = 1000;
// Expected left-channel value at a source position, scaled from 16 bits to -1..1. The position may
// be fractional: as the ramp is a straight line, a value interpolated between frames 25 and 26 is
// ramp(25.5). Neighbouring frames differ by 8 / 32768, about 0.00024, so the tolerances of 1e-5
// and 2e-5 used below still catch a mix that is one frame off.
float ramp(double frame) {
    return static_cast<float>(frame * 8.0 / 32768.0);
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: CTest runs tests in parallel processes.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have slashes in their names, which would otherwise become nested
        // folders.
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = std::filesystem::path(::testing::TempDir()) / "mr_audio" / name;
        std::filesystem::create_directories(dir_);
        std::vector<std::int16_t> samples;
        for (int i = 0; i < kRampFrames; ++i) {
            // The largest value is 999 * 8 = 7992, well inside 16 bits, and even two ramps added
            // together stay far below full scale.
            samples.push_back(static_cast<std::int16_t>(i * 8));
            samples.push_back(static_cast<std::int16_t>(-i * 8));
        }
        write_wav(dir_ / "ramp.wav", 44100, 2, samples);
        // One second of a constant level, so that resampling should change the frame count but not
        // the value in the middle.
        std::vector<std::int16_t> mono(22050, 10000);
        write_wav(dir_ / "mono22k.wav", 22050, 1, mono);
        AudioOptions options;
        options.asset_root = dir_;
        // With no device open, pull() is the one that advances the mix, and positions depend only
        // on the frames each test asks for.
        options.open_device = false;
        mixer_ = std::make_unique<AudioMixer>(options, log_);
    }

    std::vector<float> pull(int frames) {
        // The buffer starts at 99, far outside the sample range, so a sample that mix() left
        // unwritten cannot pass for silence. Output is interleaved stereo: frame n has its left
        // sample at 2n and its right at 2n + 1.
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, 99.0f);
        mixer_->mix(out.data(), frames);
        return out;
    }

    // A whole frame description holding a single voice. Submitting it also tells the mixer that
    // voices with other ids are no longer wanted.
    static SoundFrame voice(std::uint64_t id, float pitch = 1.0f, bool loop = false,
                            bool playing = true) {
        SoundFrame f;
        SoundVoice v;
        v.id = id;
        v.clip = "ramp.wav";
        v.pitch = pitch;
        v.loop = loop;
        v.playing = playing;
        f.voices.push_back(v);
        return f;
    }

    // Declared before the mixer, which logs to it after construction, so that it is destroyed
    // after the mixer.
    Log log_{false};
    std::filesystem::path dir_;
    std::unique_ptr<AudioMixer> mixer_;
};

// Clip names come from scene data: one that leaves the asset folder is refused and logged,
// never loaded, even when a readable sound file is there.
TEST_F(MixerTest, ClipsOutsideTheAssetFolderAreRefused) {
    // The file sits beside the test's own folder and carries its name, so it really exists and
    // tests running in parallel do not share it.
    const std::filesystem::path outside = dir_.parent_path() / (dir_.filename().string() + ".wav");
    write_wav(outside, 44100, 1, std::vector<std::int16_t>(100, 1000));
    for (const std::string& name : {"../" + outside.filename().string(), outside.string()}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so the single line expected below belongs to this attempt.
        log_.clear();
        EXPECT_EQ(mixer_->clip(name), nullptr);
        ASSERT_EQ(log_.lines().size(), 1u);
        EXPECT_NE(log_.lines()[0].text.find("is refused"), std::string::npos)
            << log_.lines()[0].text;
    }
    std::filesystem::remove(outside);
}

TEST_F(MixerTest, ClipsAreConvertedToStereoAtTheMixRate) {
    const AudioClip* ramp_clip = mixer_->clip("ramp.wav");
    ASSERT_NE(ramp_clip, nullptr);
    EXPECT_EQ(ramp_clip->frames, static_cast<std::size_t>(kRampFrames));
    const AudioClip* mono = mixer_->clip("mono22k.wav");
    ASSERT_NE(mono, nullptr);
    EXPECT_NEAR(static_cast<double>(mono->frames), 44100.0, 441.0);  // one second either way
    // Checked in the middle, away from the clip's ends, where a resampler may blend in silence.
    // Both channels must hold the one mono level, 10000 / 32768 or about 0.305.
    const std::size_t mid = mono->frames / 2;
    EXPECT_FLOAT_EQ(mono->samples[mid * 2], mono->samples[mid * 2 + 1]);
    EXPECT_NEAR(mono->samples[mid * 2], 10000.0f / 32768.0f, 0.01f);
}

TEST_F(MixerTest, ContinuingVoiceKeepsItsPositionAndNewIdStartsOver) {
    mixer_->submit(voice(1));
    pull(100);
    // The same id submitted again must not restart the clip: 100 frames are already played, so the
    // next left sample is 800 / 32768.
    mixer_->submit(voice(1));
    std::vector<float> out = pull(10);
    EXPECT_NEAR(out[0], ramp(100), 1e-5f) << "continues where it was";
    EXPECT_NEAR(out[1], -ramp(100), 1e-5f) << "right channel kept apart";

    mixer_->submit(voice(2));  // id 1 gone, id 2 new
    out = pull(10);
    EXPECT_NEAR(out[0], ramp(0), 1e-5f);
    EXPECT_NEAR(out[2 * 5], ramp(5), 1e-5f);
    EXPECT_FALSE(mixer_->is_playing(1));
}

// After `frame` output frames a voice has moved pitch * frame source frames: 2.0 * 50 = 100, and
// 0.5 * 51 = 25.5, which falls between two source frames and so checks interpolation.
struct PitchCase {
    float pitch;
    int frame;
    double expected_position;
};
// Test output names the case.
void PrintTo(const PitchCase& c, std::ostream* os) {
    *os << "pitch " << c.pitch;
}

class PitchTest : public MixerTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchTest, PitchScalesTheReadRate) {
    const PitchCase& c = GetParam();
    mixer_->submit(voice(7, c.pitch));
    // One frame more than the index, so that frame c.frame itself is in the buffer.
    const std::vector<float> out = pull(c.frame + 1);
    EXPECT_NEAR(out[static_cast<std::size_t>(c.frame) * 2], ramp(c.expected_position), 2e-5f);
}

// Cases are named by index because gtest allows only letters, digits and underscores in these
// names, which rules out "1.25".
INSTANTIATE_TEST_SUITE_P(Rates, PitchTest,
                         ::testing::Values(PitchCase{1.0f, 50, 50.0}, PitchCase{2.0f, 50, 100.0},
                                           PitchCase{0.5f, 51, 25.5}, PitchCase{1.25f, 40, 50.0}),
                         [](const auto& info) { return "pitch_" + std::to_string(info.index); });

TEST_F(MixerTest, NonLoopingVoiceEndsLoopingVoiceWraps) {
    mixer_->submit(voice(1, 1.0f, false));
    std::vector<float> out = pull(kRampFrames + 10);
    // Output frame 1005 lies past the 1000-frame clip: silence here, while the looping voice below
    // has wrapped to source frame 1005 - 1000 = 5.
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(kRampFrames + 5) * 2], 0.0f);
    EXPECT_FALSE(mixer_->is_playing(1));

    mixer_->submit(voice(2, 1.0f, true));
    out = pull(kRampFrames + 10);
    EXPECT_NEAR(out[static_cast<std::size_t>(kRampFrames + 5) * 2], ramp(5), 1e-5f);
    EXPECT_TRUE(mixer_->is_playing(2));
}

TEST_F(MixerTest, PausedVoiceIsSilentAndResumesInPlace) {
    mixer_->submit(voice(3));
    pull(200);
    // Still listed but not playing, which differs from leaving the voice out: the mixer keeps its
    // position. The 50 paused frames do not count, so it resumes at 200 rather than 250.
    mixer_->submit(voice(3, 1.0f, false, false));
    std::vector<float> out = pull(50);
    EXPECT_FLOAT_EQ(out[20], 0.0f);
    EXPECT_FALSE(mixer_->is_playing(3));
    mixer_->submit(voice(3));
    out = pull(1);
    EXPECT_NEAR(out[0], ramp(200), 1e-5f);
}

TEST_F(MixerTest, OneShotsPlayFromTheStartToTheEndAndOverlap) {
    SoundFrame f;
    f.one_shots.push_back({"ramp.wav", 1.0f, 1.0f});
    mixer_->submit(f);
    pull(300);
    // Each submission that lists a one-shot starts another copy, unlike a voice, which is matched
    // by id.
    mixer_->submit(f);             // a second shot while the first still plays
    mixer_->submit(SoundFrame{});  // not listed again: both keep playing
    const std::vector<float> out = pull(1);
    EXPECT_NEAR(out[0], ramp(300) + ramp(0), 1e-5f);
    // The later shot has played one frame and the earlier 301, so 1000 more take both past their
    // end.
    pull(kRampFrames);
    EXPECT_EQ(mixer_->active_voices(), 0u) << "finished one-shots are dropped";
}

TEST_F(MixerTest, VolumeAndMasterVolumeScale) {
    SoundFrame f = voice(4);
    f.voices[0].volume = 0.5f;
    f.master_volume = 0.5f;
    mixer_->submit(f);
    const std::vector<float> out = pull(101);
    // Index 200 is the left sample of frame 100, and the two volumes multiply: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(out[200], ramp(100) * 0.25f, 1e-5f);
}

TEST_F(MixerTest, MissingClipIsSilentAndLoggedOnce) {
    SoundFrame f;
    SoundVoice v;
    v.id = 9;
    v.clip = "audio/none.wav";
    f.voices.push_back(v);
    f.one_shots.push_back({"audio/none.wav", 1, 1});
    // The clip is asked for as a voice and as a one-shot in three frames running, yet the log may
    // name it only once.
    for (int i = 0; i < 3; ++i) {
        mixer_->submit(f);
        const std::vector<float> out = pull(16);
        EXPECT_FLOAT_EQ(out[0], 0.0f);
    }
    int lines = 0;
    for (const LogLine& line : log_.lines())
        lines += line.text.find("none.wav") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST(AudioDevice, UnusableDriverLeavesASilentMixer) {
    // A driver name SDL does not have: opening fails and the mixer still takes frames.
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // Copied before the variable is changed, since setenv may invalidate the pointer getenv
    // returned.
    const std::string saved = previous ? previous : "";
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    Log log(false);
    {
        AudioOptions options;
        AudioMixer mixer(options, log);
        EXPECT_FALSE(mixer.has_device());
        SoundFrame f;
        f.one_shots.push_back({"audio/none.wav", 1, 1});
        // Submitting without a device must be harmless, as the game goes on sending frames when
        // sound is missing.
        mixer.submit(f);
    }
    if (previous) {
        ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
    int audio_errors = 0;
    for (const LogLine& line : log.lines()) {
        // Only error lines that begin with this text count, so a message about the missing clip
        // does not disturb the total.
        audio_errors +=
            (line.level == LogLevel::error && line.text.find("audio: no audio") == 0) ? 1 : 0;
    }
    EXPECT_EQ(audio_errors, 1);
}

TEST(AudioDevice, DummyDriverOpensAndCloses) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = previous ? previous : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log log(false);
    {
        // The inner block destroys the mixer, and so closes the device, before the driver variable
        // is put back.
        AudioMixer mixer(AudioOptions{}, log);
        EXPECT_TRUE(mixer.has_device()) << "SDL's dummy driver always opens";
        SoundFrame f;
        SoundVoice v;
        v.id = 1;
        v.clip = "audio/none.wav";
        // A looping voice does not end by itself, so the mixer is closed with it still submitted.
        v.loop = true;
        f.voices.push_back(v);
        mixer.submit(f);
    }
    if (previous) {
        ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
}

}  // namespace
}  // namespace mr::desktop
