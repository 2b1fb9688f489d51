#include "level/boost.h"

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/render_components.h"

namespace mr::game {

namespace {
constexpr float kPhaseRate = 10.0f;  // phase units per second
constexpr float kPhaseLow = 1.0f;
constexpr float kPhaseHigh = 4.9f;
}  // namespace

void _boost::start() {
    FadeMax = FadeTime;
    fadein = true;
}

void _boost::update() {
    fadeIn();
}

void _boost::fadeIn() {
    // A marker authored with FadeTime 0 has no phase to compare against; its alpha is
    // left alone rather than turned into NaN.
    if (FadeMax != 0.0f) {
        if (auto* renderer = game_object().get_component<MeshRenderer>()) {
            renderer->color.a = inverse_lerp(0.0f, Timerepeat, FadeTime / FadeMax);
        }
    }
    const float s = game().time().delta_time() * kPhaseRate;
    if (fadein) {
        FadeTime -= s;
        if (FadeTime <= kPhaseLow) fadein = false;
    } else {
        FadeTime += s;
        if (FadeTime >= kPhaseHigh) fadein = true;
    }
}

void _boost::load(FieldReader& r) {
    r.read("FadeTime", FadeTime);
    r.read("Timerepeat", Timerepeat);
}

}  // namespace mr::game
