#pragma once
// One kind of ad's request state and its walk over the configured networks (the same
// rules for interstitials and rewarded videos):
//
//   NONE --request--> LOADING --the network fills--> that network (ready)
//                        | the network fails
//                        v
//                    NEWREQUEST --advance--> LOADING (the next network) ...
//
// A walk is bounded: one entry-point call tries each entry of the list at most once; when
// every entry has been tried without a fill (failures inside the request or later), the
// state is NONE and the next entry-point call starts a new round. An entry that names no
// network counts as a failed network. The walk is a loop, never a recursion, however the
// networks answer. Indexes below 0 or past the list are out of range everywhere.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "services/server_data.h"

namespace mr::game {

struct RotationRules {
    ADSHOWINGTYPE mode = ADSHOWINGTYPE::ROTATIONAL;
    std::int32_t backup_count = 0;  // never below 0 (see rules_for)
    std::vector<ADS> list;
};

class AdRotation {
public:
    /// Hands the request to `network`; it may report failed() or filled() before returning.
    using Ask = std::function<void(ADS network)>;

    /// `cursor` is the class-wide rotation cursor (starts at -1).
    explicit AdRotation(std::int32_t& cursor) : cursor_(&cursor) {}
    AdRotation() : cursor_(&own_cursor_) {}
    AdRotation(const AdRotation&) = delete;
    AdRotation& operator=(const AdRotation&) = delete;
    void use_cursor(std::int32_t& cursor) { cursor_ = &cursor; }

    ADS state = ADS::NONE;
    std::int32_t index = 0;           // entry asked last
    std::int32_t backup_in_game = 0;  // attempt counter of the backup rotation

    /// The entry point: NORMAL asks entry 0, the rotations the next entry.
    void request(const RotationRules& rules, const Ask& ask);
    void request_rotation(const RotationRules& rules, const Ask& ask);
    /// Asks entry `at` when nothing is under way or ready.
    void request_at(std::int32_t at, const RotationRules& rules, const Ask& ask);
    /// The advance step: the network asked last failed.
    void failed(const RotationRules& rules, const Ask& ask);
    /// `network` has an ad ready.
    void filled(ADS network);
    /// After a show: NONE unless a new request is already under way.
    void shown();

    std::int32_t cursor() const { return *cursor_; }
    bool ready() const { return requestable(state); }

private:
    static bool requestable(ADS a) { return a >= ADS::VIDEOADS && a <= ADS::APPLOVIN; }
    std::int32_t next_index(const RotationRules& rules);
    void walk(std::int32_t at, const RotationRules& rules, const Ask& ask);

    std::int32_t own_cursor_ = -1;
    std::int32_t* cursor_;
    std::size_t tried_ = 0;             // entries tried in the current walk
    bool asking_ = false;               // inside ask()
    std::optional<std::int32_t> next_;  // a failure reported inside ask()
};

}  // namespace mr::game
