// VehicleController and the camera rigs as engine components: the vehicle's life with its
// object, its chassis as a collider, the computer driver, and the camera followers.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/camera_rig.h"
#include "platform/game.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"
#include "platform/ui.h"
#include "platform/vehicle_controller.h"

namespace mr {
namespace {

// Runs vehicles and cameras inside a Game with physics, one frame at a time, and judges them by
// where their objects end up. The fixture lays flat ground and puts a car with an extra front
// collider above it; the tests let the car settle, then steer it by keys, on-screen controls or
// the computer driver. Game time is moved on by run_for() or by single frames where a test must
// watch each step. Forwards is towards +z from the starting place and right is towards +x, so most
// checks compare positions with generous limits instead of exact values.
constexpr double kFrame = 1.0 / 60.0;

class VehicleWorld : public ::testing::Test {
protected:
    // The car's object and its controller come from the initialiser list because they are held as
    // references. The ground box is 1 high and centred at -0.5, which puts its surface at y = 0.
    // The front box is a child with its own collider, so triggers see the car as two colliders,
    // "Car" and "Front".
    VehicleWorld()
        : game(config()), root(start(game)), car(root.add_component<VehicleController>()) {
        GameObject& ground = game.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<BoxCollider>().size = {400, 1, 400};
        root.transform().set_position({0, 2.2f, 0});
        GameObject& front = game.create_object("Front", &root);
        front.transform().set_local_position({0, 0, 5});
        front.add_component<BoxCollider>().size = {2, 1, 0.5f};
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    // Boots an empty scene and makes the car's object in it (objects made before the
    // first scene would go with it).
    static GameObject& start(Game& g) {
        g.scenes().registry().add("World", [](Game&) {});
        g.boot("World");
        return g.create_object("Car");
    }
    // The tiny amount taken off the end keeps rounding in the summed frame times from adding an
    // extra frame. The loop waits for game time to arrive, so the clock must be running or it
    // never ends.
    void run_for(double s) {
        game.flush();
        const double end = game.time().time() + s - 1e-9;
        while (game.time().time() < end) game.frame(kFrame);
    }

    // The order of these members matters: they are initialised as declared, and the object needs
    // the game while the controller needs the object.
    Game game;
    GameObject& root;
    VehicleController& car;
};

// Counts one enter for each collider, not for each object, and keeps the names to show which ones
// came. Names are read inside the callback, so the other object must still be there when an exit
// is told.
struct Counter : Component {
    int enters = 0;
    std::vector<std::string> names;
    std::vector<std::string> exits;
    void on_trigger_exit(Collider& other) override { exits.push_back(other.game_object().name()); }
    void on_trigger_enter(Collider& other) override {
        ++enters;
        names.push_back(other.game_object().name());
    }
};

TEST_F(VehicleWorld, TheVehicleLivesWhileItsObjectIsActive) {
    run_for(0.5);
    ASSERT_NE(car.vehicle(), nullptr);
    // The body's id is kept now because the vehicle is gone once its object is hidden; with it the
    // test can ask the physics world whether the body went too.
    const physics::BodyId first = car.vehicle()->body();
    auto& world = PhysicsSystem::of(game).world();
    root.set_active(false);
    run_for(0.1);
    EXPECT_EQ(car.vehicle(), nullptr);
    EXPECT_FALSE(world.has_body(first));

    root.set_active(true);
    run_for(0.5);
    ASSERT_NE(car.vehicle(), nullptr);
    // It drives again, and both its chassis and its child collider meet a trigger once each.
    GameObject& gate = game.create_object("Gate");
    gate.transform().set_position({0, 1, 20});
    auto& box = gate.add_component<BoxCollider>();
    box.size = {10, 3, 2};
    box.is_trigger = true;
    Counter& counter = gate.add_component<Counter>();
    game.input().feed_key_down("up");
    run_for(6.0);
    EXPECT_GT(root.transform().position().z, 25.0f);
    EXPECT_EQ(counter.enters, 2);
    EXPECT_NE(std::find(counter.names.begin(), counter.names.end(), "Car"), counter.names.end());
    EXPECT_NE(std::find(counter.names.begin(), counter.names.end(), "Front"), counter.names.end());
}

TEST_F(VehicleWorld, AZoneHearsTheBusLeaveWhenTheBusIsDestroyedInIt) {
    GameObject& zone = game.create_object("Zone");
    auto& box = zone.add_component<BoxCollider>();
    // Reaches 8 units each way along z, so it holds both the chassis at 0 and the front box at 5
    // from the start.
    box.size = {12, 6, 16};
    box.is_trigger = true;
    Counter& counter = zone.add_component<Counter>();
    run_for(0.5);
    ASSERT_EQ(counter.enters, 2);  // the chassis and the front collider
    game.destroy(root);
    run_for(0.2);
    // The order in which the two colliders leave is not part of the promise, so the names are
    // sorted before they are compared.
    std::sort(counter.exits.begin(), counter.exits.end());
    EXPECT_EQ(counter.exits, (std::vector<std::string>{"Car", "Front"}));
}

// Checks the heading as well as the position, since a car that slid sideways could also gain x.
TEST_F(VehicleWorld, RightSteeringTurnsTowardsPlusX) {
    game.input().feed_key_down("up");
    game.input().feed_key_down("right");
    run_for(4.0);
    EXPECT_GT(root.transform().position().x, 1.0f);
    EXPECT_GT(root.transform().forward().x, 0.2f);
}

TEST_F(VehicleWorld, OneFingerOnThePedalAnotherOnTheArrowDrivesAndTurns) {
    GameObject& canvas = game.create_object("Canvas");
    canvas.add_component<Canvas>();
    // The controls are plain images without a button; the controller finds them by the names set
    // below.
    auto control = [&](const char* name, Vec2 at) {
        GameObject& o = game.create_object(name, &canvas);
        o.transform().set_local_position({at.x, at.y, 0});
        o.add_component<Image>().size = {120, 120};
    };
    control("Accel", {500, -300});   // reference (1140, 700)
    control("Right", {-400, -300});  // reference (240, 700)
    car.on_screen().enabled = true;
    car.player_input().steering = SteeringInput::buttons;
    car.on_screen().names.accelerator = "Accel";
    car.on_screen().names.right = "Right";
    // Gives the controller some frames with the controls in place before any finger goes down.
    run_for(0.2);
    game.input().feed_pointer_down({1140, 700});
    // The pointer is one finger and touch 7 a second one, and both stay down for the whole drive.
    // Going far enough needs the pedal and turning needs the arrow, so losing either finger fails
    // a check.
    game.input().feed_touch(7, {240, 700});
    run_for(4.0);
    EXPECT_GT(root.transform().position().z, 5.0f);
    EXPECT_GT(root.transform().forward().x, 0.2f);
    game.input().feed_touch_up(7);
    game.input().feed_pointer_up();
    run_for(0.1);
    // A lifted finger must leave the list of extra touches, or its control would stay held.
    EXPECT_TRUE(game.input().extra_touches().empty());
}

TEST_F(VehicleWorld, APedalRebuiltUnderItsNameKeepsDriving) {
    GameObject& canvas = game.create_object("Canvas");
    canvas.add_component<Canvas>();
    auto pedal = [&] {
        GameObject& o = game.create_object("Accel", &canvas);
        o.transform().set_local_position({500, -300, 0});  // reference (1140, 700)
        o.add_component<Image>().size = {120, 120};
        // Returned as a Ref because the object is destroyed later in the test while the variable
        // lives on.
        return Ref<GameObject>(o);
    };
    Ref<GameObject> first = pedal();
    car.on_screen().enabled = true;
    car.on_screen().names.accelerator = "Accel";
    run_for(0.2);
    // The interface is rebuilt: the pedal the bus found is gone, a new one takes its place.
    game.destroy(*first);
    // Leaves a gap in which no pedal exists, so the controller has to cope with a missing control
    // and look the name up again afterwards. Holding on to the first object would leave the car
    // standing.
    run_for(0.1);
    pedal();
    run_for(1.0);
    game.input().feed_pointer_down({1140, 700});
    run_for(3.0);
    EXPECT_GT(root.transform().position().z, 3.0f);
}

TEST_F(VehicleWorld, TheComputerDriverStopsAtItsStopPoint) {
    run_for(0.5);
    // The route goes straight for 40, slants across to x = 30 and runs straight again to its last
    // point, which is also the stop point.
    car.drive_by_computer({{0, 0, 0}, {0, 0, 40}, {30, 0, 70}, {30, 0, 100}}, 8.0f,
                          Vec3(30, 0, 100));
    // Gives up after 40 seconds of game time, so a driver that never arrives fails the assertion
    // instead of hanging the test.
    for (int i = 0; i < 60 * 40 && !car.computer_arrived(); ++i) game.frame(kFrame);
    ASSERT_TRUE(car.computer_arrived());
    const Vec3 p = root.transform().position();
    // The bus centre (the object) is what stops on the point.
    EXPECT_LT(std::hypot(p.x - 30.0f, p.z - 100.0f), 1.0f) << p.x << " " << p.z;
    EXPECT_EQ(car.computer_recoveries(), 0);
    car.stop_computer_driver();
    EXPECT_FALSE(car.computer_driving());
}

TEST_F(VehicleWorld, TheComputerDriverBacksOffAWallAndTriesAgain) {
    GameObject& wall = game.create_object("Wall");
    // The route runs through the wall, whose near face is at z = 13.5. The front box reaches 5.25
    // ahead of the car's centre, so the centre gets to about 8.25 at most.
    wall.transform().set_position({0, 1.5f, 14});
    wall.add_component<BoxCollider>().size = {30, 3, 1};
    run_for(0.5);
    car.drive_by_computer({{0, 0, 0}, {0, 0, 60}}, 6.0f, Vec3(0, 0, 60));
    // Splits the drive at the first recovery: the furthest z before it and the smallest z after
    // it. The second starts huge, so without any recovery the last check fails too.
    float nearest = 0, after = 1e9f;
    for (int i = 0; i < 60 * 12; ++i) {
        game.frame(kFrame);
        const float z = root.transform().position().z;
        if (car.computer_recoveries() == 0)
            nearest = std::max(nearest, z);
        else
            after = std::min(after, z);
    }
    EXPECT_GE(car.computer_recoveries(), 1);
    EXPECT_LT(after, nearest - 1.0f);  // it backed away from the wall
}

TEST_F(VehicleWorld, StoppingTheComputerWhileItBacksOffHandsBackReleasedForwardControls) {
    GameObject& wall = game.create_object("Wall");
    wall.transform().set_position({0, 1.5f, 14});
    wall.add_component<BoxCollider>().size = {30, 3, 1};
    run_for(0.5);
    car.drive_by_computer({{0, 0, 0}, {0, 0, 60}}, 6.0f, Vec3(0, 0, 60));
    // Stops at the very first recovery, so the half second that follows falls within the backing
    // off.
    for (int i = 0; i < 60 * 12 && car.computer_recoveries() == 0; ++i) game.frame(kFrame);
    ASSERT_EQ(car.computer_recoveries(), 1);
    run_for(0.5);
    ASSERT_TRUE(car.controls().reverse);  // backing off
    car.stop_computer_driver();
    // Checked with no frame in between, so the controls must be released by the call itself. Had
    // reverse stayed set, the player's accelerator would drive the car backwards.
    EXPECT_FALSE(car.controls().reverse);
    EXPECT_EQ(car.controls().accelerator.input, 0.0f);
    run_for(1.0);
    // Measured after a second of rest, so leftover backward motion does not count against the
    // forward drive.
    const float z = root.transform().position().z;
    game.destroy(wall);  // the way ahead is clear now
    game.input().feed_key_down("up");
    run_for(2.0);
    EXPECT_FALSE(car.controls().reverse);
    EXPECT_GT(root.transform().position().z, z + 0.5f);  // the accelerator drives forwards
}

TEST_F(VehicleWorld, CamerasFollowAndOnlyOneIsShown) {
    GameObject& chase_obj = game.create_object("Chase");
    chase_obj.add_component<Camera>();
    ChaseCamera& chase = chase_obj.add_component<ChaseCamera>();
    chase.target = &root;
    GameObject& orbit_obj = game.create_object("Orbit");
    orbit_obj.add_component<Camera>();
    OrbitCamera& orbit = orbit_obj.add_component<OrbitCamera>();
    orbit.target = &root;
    GameObject& rig_obj = game.create_object("Rig");
    CameraRig& rig = rig_obj.add_component<CameraRig>();
    rig.views = {&chase_obj, &orbit_obj};
    run_for(0.1);
    ASSERT_TRUE(rig.show(1));
    EXPECT_FALSE(chase_obj.get_component<Camera>()->enabled());
    EXPECT_TRUE(orbit_obj.get_component<Camera>()->enabled());
    // An index beyond the two views is refused and leaves the shown view as it was.
    EXPECT_FALSE(rig.show(5));
    EXPECT_EQ(rig.shown(), 1);

    // The chase view's camera is switched off by now, yet its object must go on following the car;
    // the position checks below rely on that.
    game.input().feed_key_down("up");
    run_for(5.0);
    // The chase camera trails the car along its heading, above it.
    const Vec3 car_at = root.transform().position(), cam = chase_obj.transform().position();
    EXPECT_LT(cam.z, car_at.z - 5.0f);
    EXPECT_GT(cam.y, car_at.y + 2.0f);
    // The orbit is centred on a point look_height above the car, not on the car's own position, so
    // that offset is added before measuring.
    EXPECT_NEAR(
        glm::distance(orbit_obj.transform().position(), car_at + Vec3(0, orbit.look_height, 0)),
        orbit.distance, 0.01f);

    GameObject& marker = game.create_object("Marker", &root);
    marker.transform().set_local_position({1, 2, 3});
    // The camera takes the marker's place at once; no frame runs before the check. Detaching then
    // has to leave it without a parent.
    CameraRig::attach(chase_obj, marker);
    EXPECT_LT(glm::distance(chase_obj.transform().position(), marker.transform().position()),
              1e-4f);
    CameraRig::detach(chase_obj);
    EXPECT_EQ(chase_obj.parent(), nullptr);
}

}  // namespace
}  // namespace mr
