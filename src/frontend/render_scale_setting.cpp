#include "frontend/render_scale_setting.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "frontend/screen_language.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/text_table.h"
#include "state/keys.h"

namespace mr::game {

RenderScaleSetting::RenderScaleSetting() {
    bind("Next", [this] { Next(); });
}

void RenderScaleSetting::load(FieldReader& r) {
    r.ref("value", value);
    r.ref("caption", caption);
    r.ref("click_source", click_source);
    r.read("click_clip", click_clip);
    r.read("automatic_key", automatic_key);
}

void RenderScaleSetting::start() {
    // The caption names its key and is written with the rest of the panel; the word for
    // the automatic choice is looked up here, since the button's label shows either it or
    // a percentage.
    automatic_text_ = value ? value->text : "Auto";
    if (const std::optional<int> n = screen_language(game())) {
        const std::string* text =
            text_table(game()).find(automatic_key, static_cast<std::size_t>(*n - 1));
        if (text) automatic_text_ = *text;
    }
    show_choice();
}

void RenderScaleSetting::Next() {
    if (click_source && !flag_says_silent(prefs(), keys::kSoundOn, log()))
        click_source->play_one_shot(click_clip);
    const int now = stored_render_scale(prefs(), log());
    const auto* const begin = std::begin(render_scale::kChoices);
    const auto* const end = std::end(render_scale::kChoices);
    const auto* at = std::find(begin, end, now);
    const int next =
        (at == end || std::next(at) == end) ? render_scale::kAutomatic : *std::next(at);
    prefs().set_int(keys::kRenderScale, next);
    show_choice();
}

void RenderScaleSetting::show_choice() {
    if (!value) return;
    const int now = stored_render_scale(prefs(), log());
    value->text = now == render_scale::kAutomatic ? automatic_text_ : std::to_string(now) + "%";
}

}  // namespace mr::game
