// The walk over the configured networks: which network each request asks, what a failure
// inside the request or later does, and the bounds that keep every walk finite.

#include "services/ads/ad_rotation.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace mr::game {
namespace {

using enum ADS;

// How a scripted network answers a request.
enum class Answer { FillNow, FailNow, Later };

// `at` matters to RequestAt alone. FillLate and FailLate play the answer that a network scripted
// as Later still owes.
struct Step {
    enum Op { Request, RequestAt, Show, FillLate, FailLate } op;
    int at = 0;
};

// The name also becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
struct Case {
    const char* name;
    ADSHOWINGTYPE mode;
    std::int32_t backup_count;
    std::vector<ADS> list;
    std::map<ADS, Answer> answers;  // missing: FillNow
    std::vector<Step> steps;
    std::vector<ADS> asked;  // networks asked, in order
    ADS state;               // at the end
};

constexpr Step kRequest{Step::Request};
constexpr Step kShow{Step::Show};
constexpr Step kFillLate{Step::FillLate};
constexpr Step kFailLate{Step::FailLate};

// The expected walks below depend on this order: VUNGLE is entry 0, VIDEOADS entry 1 and ADMOB
// entry 2.
const std::vector<ADS> kDefault{VUNGLE, VIDEOADS, ADMOB};

class Rotation : public ::testing::TestWithParam<Case> {};

TEST_P(Rotation, AsksTheNetworksInOrderAndEnds) {
    const Case& c = GetParam();
    // -1 stands before the first entry, so the first rotational request moves on to entry 0 and
    // asks VUNGLE.
    std::int32_t cursor = -1;
    AdRotation rot(cursor);
    RotationRules rules{c.mode, c.backup_count, c.list};
    std::vector<ADS> asked;
    ADS pending = NONE;
    // The callback hands itself back to failed(), so a network that fails at once leads to the
    // next one being asked inside the same call. That is why it needs a named type and captures by
    // reference: a lambda declared with auto could not refer to itself here.
    AdRotation::Ask ask = [&](ADS n) {
        asked.push_back(n);
        // This assertion leaves the callback without an answer, which also stops the nested calls,
        // so an endless walk ends as a test failure and not as a stack overflow.
        ASSERT_LE(asked.size(), 64u) << "the walk does not end";
        auto it = c.answers.find(n);
        const Answer a = it == c.answers.end() ? Answer::FillNow : it->second;
        if (a == Answer::FillNow) rot.filled(n);
        if (a == Answer::FailNow) rot.failed(rules, ask);
        // Only the network asked last is remembered; FillLate reports the fill in its name.
        if (a == Answer::Later) pending = n;
    };
    for (const Step& s : c.steps) {
        switch (s.op) {
            case Step::Request:
                rot.request(rules, ask);
                break;
            case Step::RequestAt:
                rot.request_at(s.at, rules, ask);
                break;
            case Step::Show:
                rot.shown();
                break;
            case Step::FillLate:
                rot.filled(pending);
                break;
            case Step::FailLate:
                // A failure names no network. In the case with late failures the first two move
                // the walk on, the third ends it, and the fourth arrives when nothing is loading
                // and must ask nothing.
                rot.failed(rules, ask);
                break;
        }
        EXPECT_GE(rot.cursor(), -1);
        // For an empty list the size is raised to 1, which leaves -1 and 0 as the allowed cursors.
        EXPECT_LT(rot.cursor(), static_cast<std::int32_t>(std::max<std::size_t>(c.list.size(), 1)));
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(rot.state, c.state);
}

// `asked` is the full order of requests, so it shows both where a walk starts and where it goes
// after a failure. In the NORMAL case VUNGLE fails and VIDEOADS fills; after the show the walk
// starts again at entry 0 and gives the same pair. With a backup count of 2 the starts alternate
// between entries 0 and 1 and ADMOB is not asked. With a count of 1 the start stays at entry 0,
// and a failure there falls through to entry 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, Rotation,
    ::testing::Values(
        Case{"RotationalSpreadsRequestsOverTheList",
             ADSHOWINGTYPE::ROTATIONAL,
             0,
             kDefault,
             {},
             {kRequest, kShow, kRequest, kShow, kRequest, kShow, kRequest},
             {VUNGLE, VIDEOADS, ADMOB, VUNGLE},
             VUNGLE},
        Case{"ASecondRequestWhileLoadingChangesNothing",
             ADSHOWINGTYPE::ROTATIONAL,
             0,
             kDefault,
             {{VUNGLE, Answer::Later}},
             {kRequest, kRequest},
             {VUNGLE},
             LOADING},
        Case{"ASecondRequestWhileReadyChangesNothing",
             ADSHOWINGTYPE::ROTATIONAL,
             0,
             kDefault,
             {},
             {kRequest, kRequest},
             {VUNGLE},
             VUNGLE},
        Case{"NormalStartsAtEntryZeroAndAFailureAsksTheNext",
             ADSHOWINGTYPE::NORMAL,
             0,
             kDefault,
             {{VUNGLE, Answer::FailNow}},
             {kRequest, kShow, kRequest},
             {VUNGLE, VIDEOADS, VUNGLE, VIDEOADS},
             VIDEOADS},
        Case{"EveryNetworkFailingInsideTheRequestEndsAfterOnePass",
             ADSHOWINGTYPE::NORMAL,
             0,
             kDefault,
             {{VUNGLE, Answer::FailNow}, {VIDEOADS, Answer::FailNow}, {ADMOB, Answer::FailNow}},
             {kRequest, kRequest},
             {VUNGLE, VIDEOADS, ADMOB, VUNGLE, VIDEOADS, ADMOB},
             NONE},
        Case{"LaterFailuresEndAfterOneRoundAndLateReportsAreIgnored",
             ADSHOWINGTYPE::ROTATIONAL,
             0,
             kDefault,
             {{VUNGLE, Answer::Later}, {VIDEOADS, Answer::Later}, {ADMOB, Answer::Later}},
             {kRequest, kFailLate, kFailLate, kFailLate, kFailLate},
             {VUNGLE, VIDEOADS, ADMOB},
             NONE},
        Case{"ALateFillEndsTheWalk",
             ADSHOWINGTYPE::ROTATIONAL,
             0,
             kDefault,
             {{VUNGLE, Answer::Later}, {VIDEOADS, Answer::Later}},
             {kRequest, kFailLate, kFillLate},
             {VUNGLE, VIDEOADS},
             VIDEOADS},
        Case{"AListStartingWithTheHouseAdSkipsIt",
             ADSHOWINGTYPE::NORMAL,
             0,
             {QUILLON, VUNGLE},
             {},
             {kRequest},
             {VUNGLE},
             VUNGLE},
        Case{"AListOfNoNetworkEndsAtOnce",
             ADSHOWINGTYPE::NORMAL,
             0,
             {QUILLON, NONE, LOADING},
             {},
             {kRequest, kRequest},
             {},
             NONE},
        Case{"AnEmptyListEnds", ADSHOWINGTYPE::ROTATIONAL, 0, {}, {}, {kRequest}, {}, NONE},
        Case{"IndexesOutOfRangeAskNothing",
             ADSHOWINGTYPE::NORMAL,
             0,
             kDefault,
             {},
             {{Step::RequestAt, -1}, {Step::RequestAt, 3}},
             {},
             NONE},
        Case{"BackupCountZeroAlwaysReturnsToEntryZero",
             ADSHOWINGTYPE::BACKUP_ROTATIONAL,
             0,
             kDefault,
             {},
             {kRequest, kShow, kRequest, kShow, kRequest},
             {VUNGLE, VUNGLE, VUNGLE},
             VUNGLE},
        Case{"BackupRotatesOverTheFirstEntriesOnly",
             ADSHOWINGTYPE::BACKUP_ROTATIONAL,
             2,
             kDefault,
             {},
             {kRequest, kShow, kRequest, kShow, kRequest},
             {VUNGLE, VIDEOADS, VUNGLE},
             VUNGLE},
        Case{"BackupFailuresFallToTheBackupEntries",
             ADSHOWINGTYPE::BACKUP_ROTATIONAL,
             1,
             kDefault,
             {{VUNGLE, Answer::FailNow}},
             {kRequest},
             {VUNGLE, VIDEOADS},
             VIDEOADS},
        Case{"ANegativeBackupCountStaysInRange",
             ADSHOWINGTYPE::BACKUP_ROTATIONAL,
             -3,
             kDefault,
             {{VUNGLE, Answer::FailNow}, {VIDEOADS, Answer::FailNow}, {ADMOB, Answer::FailNow}},
             {kRequest},
             {VUNGLE, VIDEOADS, ADMOB},
             NONE}),
    [](const auto& info) { return std::string(info.param.name); });

// Random lists, modes and answers: every call returns, asks each entry at most once per
// walk, and never leaves a cursor or an index out of range.
TEST(RotationProperty, RandomSequencesEndInRange) {
    std::mt19937 rng(20261224);
    // The pool mixes in values that are not networks to ask, such as NONE and LOADING, and entries
    // may repeat. Some lists therefore hold nothing that can be asked, and the walk has to end on
    // those too.
    const std::vector<ADS> pool{QUILLON,  VIDEOADS, ADMOB, VUNGLE,  IRONSOURCE,
                                FACEBOOK, APPLOVIN, NONE,  LOADING, NEWREQUEST};
    for (int seq = 0; seq < 10000; ++seq) {
        std::int32_t cursor = -1;
        AdRotation rot(cursor);
        RotationRules rules;
        rules.mode = static_cast<ADSHOWINGTYPE>(rng() % 3);
        // The count runs from -2 to 5 while lists have 0 to 5 entries, so both negative counts and
        // counts above the list's length occur.
        rules.backup_count = static_cast<std::int32_t>(rng() % 8) - 2;
        const std::size_t n = rng() % 6;
        for (std::size_t i = 0; i < n; ++i) rules.list.push_back(pool[rng() % pool.size()]);
        std::size_t asks_in_call = 0;
        AdRotation::Ask ask = [&](ADS net) {
            ++asks_in_call;
            // The counter is reset before each operation and keeps growing through nested
            // failures, so a walk that visits an entry twice goes over the list's length. With an
            // empty list a single ask already fails.
            ASSERT_LE(asks_in_call, rules.list.size()) << "sequence " << seq;
            switch (rng() % 3) {
                case 0:
                    rot.filled(net);
                    break;
                case 1:
                    rot.failed(rules, ask);
                    break;
                default:
                    // With no answer the rotation stays LOADING, until one of the random failures
                    // or fills below settles it.
                    break;  // answers later
            }
        };
        for (int op = 0; op < 30; ++op) {
            asks_in_call = 0;
            switch (rng() % 5) {
                case 0:
                    rot.request(rules, ask);
                    break;
                case 1:
                    // Indexes run from -2 to 6. The longest list ends at index 4, so both sides of
                    // the range are tried.
                    rot.request_at(static_cast<std::int32_t>(rng() % 9) - 2, rules, ask);
                    break;
                case 2:
                    // This failure may come when nothing is loading, like a late or repeated
                    // report from a network.
                    rot.failed(rules, ask);
                    break;
                case 3:
                    rot.shown();
                    break;
                default:
                    // The reported network need not be the one that was asked. The check for an
                    // empty list is needed because a remainder by zero is undefined.
                    if (!rules.list.empty()) rot.filled(rules.list[rng() % rules.list.size()]);
                    break;
            }
            const auto size = static_cast<std::int32_t>(rules.list.size());
            ASSERT_TRUE(rot.cursor() == -1 ||
                        (rot.cursor() >= 0 && rot.cursor() < std::max(size, 1)))
                << "sequence " << seq << " cursor " << rot.cursor();
            // The index has to name a real entry while a request is open; in other states it is
            // not checked. An empty list can never pass as LOADING, since no index is both at
            // least 0 and below 0.
            if (rot.state == LOADING) {
                ASSERT_GE(rot.index, 0);
                ASSERT_LT(rot.index, size);
            }
        }
    }
}

}  // namespace
}  // namespace mr::game
