#pragma once
// The game's random numbers: one seeded generator per game, so headless runs repeat.

#include <cstdint>
#include <random>

namespace mr {

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    /// Integer in [min, max).
    int range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(engine_);
    }
    /// Float in [min, max].
    float range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(engine_);
    }
    /// Float in [0, 1].
    float value() { return range(0.0f, 1.0f); }
    void reseed(std::uint64_t seed) { engine_.seed(seed); }

private:
    std::mt19937_64 engine_;
};

}  // namespace mr
