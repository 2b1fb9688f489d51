// InstBus and activatebus: the chosen bus, and only it, is switched on at level start.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "level/activatebus.h"
#include "level/inst_bus.h"
#include "level_components_fixture.h"

namespace mr::game {
namespace {

using testing::LevelTest;

// Eight inactive buses, "Bus1" ... "Bus8"; the test parameter is the stored "SelectedBusNo".
class BusSpawnTest : public LevelTest, public ::testing::WithParamInterface<int> {
protected:
    BusSpawnTest() {
        game.prefs().set_int("SelectedBusNo", GetParam());
        for (int i = 0; i < 8; ++i) {
            buses[static_cast<std::size_t>(i)] = &object("Bus" + std::to_string(i + 1));
            buses[static_cast<std::size_t>(i)]->set_active(false);
        }
    }
    // Active flags of buses 1..8 after the level's first frames.
    std::string active_buses() {
        frames(2);
        std::string out;
        for (GameObject* b : buses) out += b->active_self() ? '1' : '0';
        return out;
    }
    // A stored number that is no bus is logged, and bus 1 drives.
    static std::string expected(int n) {
        std::string out(8, '0');
        out[static_cast<std::size_t>(n >= 1 && n <= 8 ? n - 1 : 0)] = '1';
        return out;
    }
    void expect_fault_logged() {
        const bool fault = GetParam() < 1 || GetParam() > 8;
        EXPECT_EQ(game.log().contains("which is no bus number (1 to 8); driving bus 1"), fault);
    }
    std::array<GameObject*, 8> buses{};
};

TEST_P(BusSpawnTest, InstBusSwitchesOnTheChosenBusOnly) {
    auto& spawn = object("Spawner").add_component<InstBus>();
    for (GameObject* b : buses) spawn.Buses.emplace_back(b);
    EXPECT_EQ(active_buses(), expected(GetParam()));
    expect_fault_logged();
}

TEST_P(BusSpawnTest, ActivatebusSwitchesOnTheChosenBusOnly) {
    auto& spawn = object("Spawner").add_component<activatebus>();
    Ref<GameObject>* fields[] = {&spawn.Bus1Obj, &spawn.Bus2Obj, &spawn.Bus3Obj, &spawn.Bus4Obj,
                                 &spawn.Bus5Obj, &spawn.Bus6Obj, &spawn.Bus7Obj, &spawn.Bus8Obj};
    for (std::size_t i = 0; i < 8; ++i) *fields[i] = buses[i];
    EXPECT_EQ(active_buses(), expected(GetParam()));
    expect_fault_logged();
}

TEST_P(BusSpawnTest, InstBusWithAShortListIgnoresBusesBeyondIt) {
    auto& spawn = object("Spawner").add_component<InstBus>();
    for (std::size_t i = 0; i < 3; ++i) spawn.Buses.emplace_back(buses[i]);
    const int n = GetParam();
    const bool listed = n < 1 || n > 8 || n <= 3;  // no bus number at all means bus 1
    EXPECT_EQ(active_buses(), listed ? expected(n) : std::string(8, '0'));
    EXPECT_EQ(game.log().contains("InstBus has 3 buses"), !listed);
}

INSTANTIATE_TEST_SUITE_P(SelectedBusNo, BusSpawnTest, ::testing::Range(0, 10),
                         [](const auto& info) { return "Bus" + std::to_string(info.param); });

}  // namespace
}  // namespace mr::game
