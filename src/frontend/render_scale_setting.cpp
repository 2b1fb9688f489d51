#include "frontend/render_scale_setting.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/log.h"
#include "platform/store.h"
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
    r.read("captions", captions);
    r.read("automatic_texts", automatic_texts);
    for (const auto* texts : {&captions, &automatic_texts}) {
        if (!texts->empty() && texts->size() != static_cast<std::size_t>(language::kCount))
            r.error(texts == &captions ? "captions" : "automatic_texts",
                    "expected one text per language");
    }
}

void RenderScaleSetting::start() {
    automatic_text_ = value ? value->text : "Auto";
    if (const std::optional<int> n = selected_language(prefs(), log())) {
        const auto i = static_cast<std::size_t>(*n - 1);
        if (caption && i < captions.size()) caption->text = captions[i];
        if (i < automatic_texts.size()) automatic_text_ = automatic_texts[i];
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
