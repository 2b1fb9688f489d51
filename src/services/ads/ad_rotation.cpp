/*
 * Walks a list of ad networks until one fills or a full round fails, remembering in a shared
 * cursor where the next round starts. An entry point picks the first entry and walk() asks it
 * through the caller's callback; the caller then reports back with failed() or filled(). A failure
 * moves to the next entry, while a fill parks the state on that network until shown() releases it.
 */
#include "services/ads/ad_rotation.h"

namespace mr::game {

namespace {
bool in_range(std::int32_t i, const std::vector<ADS>& list) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size();
}
}  // namespace

void AdRotation::request(const RotationRules& rules, const Ask& ask) {
    // A new request gets a full round even from NEWREQUEST, which request_at() alone would treat
    // as the same round continuing.
    if (state == ADS::NONE || state == ADS::NEWREQUEST) tried_ = 0;
    if (rules.mode == ADSHOWINGTYPE::NORMAL) {
        request_at(0, rules, ask);
    } else {
        request_rotation(rules, ask);
    }
}

void AdRotation::request_rotation(const RotationRules& rules, const Ask& ask) {
    std::int32_t c = *cursor_ < 0 ? 0 : *cursor_ + 1;
    if (rules.mode == ADSHOWINGTYPE::BACKUP_ROTATIONAL) {
        backup_in_game = 1;
        if (c >= rules.backup_count) c = 0;
    }
    // Wraps past the end. With an empty list 0 is out of range too, so walk() ends in NONE without
    // asking.
    if (!in_range(c, rules.list)) c = 0;
    *cursor_ = c;
    request_at(c, rules, ask);
}

void AdRotation::request_at(std::int32_t at, const RotationRules& rules, const Ask& ask) {
    if (state != ADS::NONE && state != ADS::NEWREQUEST) return;  // under way, or ready
    if (state == ADS::NONE) tried_ = 0;
    walk(at, rules, ask);
}

void AdRotation::walk(std::int32_t at, const RotationRules& rules, const Ask& ask) {
    for (;;) {
        state = ADS::LOADING;
        if (!in_range(at, rules.list)) {
            state = ADS::NONE;
            return;
        }
        index = at;
        ++tried_;
        const ADS network = rules.list[static_cast<std::size_t>(at)];
        if (!requestable(network)) {
            // Names no network: a failed network, the walk goes on.
            state = ADS::NEWREQUEST;
            at = next_index(rules);
            if (tried_ >= rules.list.size()) {
                state = ADS::NONE;
                return;
            }
            continue;
        }
        // While this is set, a failure reported from inside ask() is only stored in next_, so the
        // stack doesn't grow with the list.
        asking_ = true;
        ask(network);
        asking_ = false;
        if (!next_) return;  // filled, or the answer comes later
        at = *next_;
        next_.reset();
    }
}

std::int32_t AdRotation::next_index(const RotationRules& rules) {
    std::int32_t i = index + 1;
    if (rules.mode == ADSHOWINGTYPE::BACKUP_ROTATIONAL) {
        const std::int32_t bc = rules.backup_count;
        // With backup_count 2 and four entries, a round starting at entry 1 goes 1, 0, 2, 3: the
        // first two are rotated, then the rest follow in order.
        if (i == bc && backup_in_game < bc) {
            i = 0;
        } else if (backup_in_game == bc) {
            i = bc;
        }
        if (static_cast<std::size_t>(backup_in_game) == rules.list.size()) {
            backup_in_game = 1;
        } else {
            ++backup_in_game;
        }
    }
    if (!in_range(i, rules.list)) i = 0;
    *cursor_ = i;
    return i;
}

void AdRotation::failed(const RotationRules& rules, const Ask& ask) {
    if (state != ADS::LOADING) return;  // a late answer to a walk that has ended
    state = ADS::NEWREQUEST;
    const std::int32_t at = next_index(rules);
    // Checked after next_index(), so the cursor has moved even when the round ends.
    if (tried_ >= rules.list.size()) {
        state = ADS::NONE;  // one full round without a fill
        return;
    }
    if (asking_) {
        next_ = at;  // the loop in walk() asks it
        return;
    }
    walk(at, rules, ask);
}

void AdRotation::filled(ADS network) {
    if (!requestable(network)) return;
    // The first fill wins; a later one from another network must not replace the ad waiting to be
    // shown.
    if (requestable(state) && state != network) return;  // another network's ad is ready
    state = network;
    next_.reset();
}

void AdRotation::shown() {
    if (state != ADS::LOADING) state = ADS::NONE;
}

}  // namespace mr::game
