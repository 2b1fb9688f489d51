#include "level/level_builder.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "level/bus_controller.h"
#include "level/camera_manager.h"
#include "level/driving_camera.h"
#include "level/level_names.h"
#include "level/road_network.h"
#include "platform/camera_rig.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/vehicle_controller.h"
#include "state/keys.h"

// Sections: vehicles · small JSON makers · the buses · cameras · the rest of the level ·
// building and registration

namespace mr::game {

using nlohmann::json;
namespace names = level_names;

// ---------------------------------------------------------------------------
// vehicles
// ---------------------------------------------------------------------------

namespace {

// One bus of the garage: its tuning and how it is drawn.
struct BusKind {
    physics::VehicleDef def;
    std::string model;
    Vec3 model_size{2.5f, 3.0f, 10.0f};  // width, height, length of the drawn model
};

// Bus N (1..8) from assets/vehicles: buses.json names the tuning in bus_types.json.
std::vector<BusKind> load_buses(Game& game) {
    VehicleCatalog tunings;
    const auto dir = game.asset_dir() / "vehicles";
    tunings.load_file(dir / "bus_types.json", "bus_types", game.log());
    std::vector<BusKind> buses(kBusCount);
    for (int n = 1; n <= kBusCount; ++n)
        buses[static_cast<std::size_t>(n - 1)].model = "school_bus_" + std::to_string(n);

    std::ifstream in(dir / "buses.json");
    const json doc = in ? json::parse(in, nullptr, false, true) : json();
    if (!doc.is_object() || !doc.contains("buses") || !doc["buses"].is_array()) {
        game.log().error(
            "Vehicle file vehicles/buses.json is missing or malformed; every bus gets the default "
            "tuning");
        return buses;
    }
    std::size_t index = 0;
    for (const auto& b : doc["buses"]) {
        // A bad entry is reported and skipped: that bus keeps the default tuning and model.
        const std::size_t entry = index++;
        auto bad = [&](const std::string& what) {
            game.log().errorf("vehicles/buses.json: entry {} is skipped: {}", entry, what);
        };
        const auto number = b.is_object() ? b.find("number") : b.end();
        if (!b.is_object() || number == b.end() || !number->is_number_integer()) {
            bad("it needs a whole \"number\" from 1 to " + std::to_string(kBusCount));
            continue;
        }
        const auto n = number->get<std::int64_t>();
        if (n < 1 || n > kBusCount) {
            bad("bus number " + std::to_string(n) + " is not 1 to " + std::to_string(kBusCount));
            continue;
        }
        BusKind k = buses[static_cast<std::size_t>(n - 1)];
        if (const auto m = b.find("model"); m != b.end()) {
            if (!m->is_string()) {
                bad("\"model\" is not a text");
                continue;
            }
            k.model = m->get<std::string>();
        }
        if (const auto s = b.find("model_size"); s != b.end()) {
            Vec3 size;
            if (!detail::read_vec(*s, &size[0], 3) || s->size() != 3 || size.x <= 0 ||
                size.y <= 0 || size.z <= 0) {
                bad("\"model_size\" must be three positive numbers");
                continue;
            }
            k.model_size = size;
        }
        const auto t = b.find("type");
        const std::string type = t != b.end() && t->is_string() ? t->get<std::string>() : "";
        if (const auto* e = tunings.find(type))
            k.def = e->def;
        else
            game.log().errorf("vehicles/buses.json: bus {} names the unknown tuning \"{}\"", n,
                              type);
        buses[static_cast<std::size_t>(n - 1)] = std::move(k);
    }
    return buses;
}

// Height of the chassis centre above the ground with the bus standing on its springs.
float ride_height(const physics::VehicleDef& def) {
    const auto wheels = physics::effective_wheels(def);
    if (wheels.empty()) return def.chassis_half_extents.y;
    const float load = def.mass * 9.81f / static_cast<float>(wheels.size());
    const float sag = def.suspension_stiffness > 0
                          ? std::min(load / def.suspension_stiffness, def.suspension_travel)
                          : 0;
    float h = 0;
    for (const auto& w : wheels)
        h = std::max(h, -w.position.y + def.suspension_rest_length - sag + w.radius);
    return h;
}

// ---------------------------------------------------------------------------
// small JSON makers
// ---------------------------------------------------------------------------

json vec(const Vec3& v) {
    return json::array({v.x, v.y, v.z});
}
json col(const Color& c) {
    return json::array({c.r, c.g, c.b, c.a});
}

json object(std::string name, const Vec3& position, float yaw = 0.0f) {
    json o = {
        {"name", std::move(name)}, {"position", vec(position)}, {"components", json::array()}};
    if (yaw != 0.0f) o["rotation"] = json::array({0.0f, yaw, 0.0f});
    return o;
}

json mesh(const char* kind, const Color& c) {
    return {{"type", "MeshRenderer"}, {"mesh", kind}, {"color", col(c)}};
}
json model(const std::string& name) {
    return {{"type", "MeshRenderer"}, {"mesh", "model"}, {"model", name}};
}

json box_collider(const Vec3& size, bool trigger = false, const Vec3& center = {0, 0, 0}) {
    json c = {{"type", "BoxCollider"}, {"size", vec(size)}};
    if (trigger) c["is_trigger"] = true;
    if (center != Vec3(0)) c["center"] = vec(center);
    return c;
}

void add_children(json& parent, json child) {
    if (!parent.contains("children")) parent["children"] = json::array();
    parent["children"].push_back(std::move(child));
}

// Scene-file components named in a level file, skipping (with a note) types that this
// build does not have yet, so a level names its later components already.
void add_components(Game& game, json& o, const json& components) {
    for (const auto& c : components) {
        const std::string type = c.is_object() ? c.value("type", std::string()) : std::string();
        if (game.component_types().contains(type))
            o["components"].push_back(c);
        else
            game.log().errorf(
                "Level: object \"{}\" names the component type \"{}\", which this build does not "
                "have",
                o.value("name", std::string()), type);
    }
}

// ---------------------------------------------------------------------------
// the buses
// ---------------------------------------------------------------------------

json bus_object(Game& game, int n, const BusKind& kind, const LevelData& level, bool active) {
    const physics::VehicleDef& def = kind.def;
    const Vec3 h = def.chassis_half_extents;
    const float ride = ride_height(def);
    const std::string root = names::bus(n);
    json bus =
        object(root, level.bus_start.position + Vec3(0, ride + 0.05f, 0), level.bus_start.yaw);
    bus["tag"] = names::kPlayerTag;
    bus["active"] = active;
    json controller = {{"type", "BusController"},
                       {"def", def},
                       {"busmove", true},
                       {"engine_sound", root + "/EngineSound"},
                       {"wind_sound", root + "/WindSound"},
                       {"skid_sound", root + "/SkidSound"},
                       {"effects_sound", root + "/EffectsSound"}};
    if (!level.steering.empty()) controller["steering"] = level.steering;
    bus["components"].push_back(controller);
    if (game.component_types().contains("HealthForBus"))
        bus["components"].push_back({{"type", "HealthForBus"}});

    // The drawn body stands on the ground, stretched to the chassis it drives on.
    json body = object("Body" + std::to_string(n), {0, -ride, 0});
    body["scale"] = vec({2 * h.x / kind.model_size.x, (ride + h.y) / kind.model_size.y,
                         2 * h.z / kind.model_size.z});
    body["components"].push_back(model(kind.model));
    add_children(bus, body);

    json front = object(std::string(names::kFrontCheck), {0, 0, h.z - 0.35f});
    front["tag"] = names::kFrontCheckTag;
    front["components"].push_back(box_collider({2 * h.x * 0.8f, h.y, 0.6f}));
    add_children(bus, front);

    // Camera markers. +X is the right-hand side of the bus as seen from behind; the
    // door is on the right, the driver sits on the left.
    add_children(
        bus, object(std::string(names::kCockpitCamPos), {-h.x * 0.45f, h.y * 0.45f, h.z - 1.3f}));
    const auto wheels = physics::effective_wheels(def);
    float front_z = h.z * 0.6f, wheel_y = -h.y + 0.4f;
    for (const auto& w : wheels) {
        if (w.steered) {
            front_z = w.position.z;
            wheel_y = w.position.y - def.suspension_rest_length;
        }
    }
    add_children(bus, object(std::string(names::kWheelCamPos),
                             {h.x + 0.35f, wheel_y + 0.2f, front_z + 0.9f}));
    add_children(bus,
                 object(std::string(names::kPickUpCamPos), {h.x + 6.5f, 1.2f, h.z - 4.0f}, -70.0f));
    add_children(bus,
                 object(std::string(names::kDropCamPos), {h.x + 5.0f, 2.5f, h.z + 8.0f}, -150.0f));

    auto sound = [&](const char* name, const char* clip, bool loop) {
        json s = object(name, {0, 0, 0});
        s["components"].push_back({{"type", "AudioSource"}, {"clip", clip}, {"loop", loop}});
        add_children(bus, s);
    };
    sound("EngineSound", "engine_loop", true);
    sound("WindSound", "wind_loop", true);
    sound("SkidSound", "skid", false);
    sound("EffectsSound", "", false);

    // Parts the HUD and the stops find by name: indicators, headlight projector, doors.
    const Color amber{1.0f, 0.6f, 0.1f, 1};
    for (const char* side : {"Left", "Right"}) {
        const float x = std::string_view(side) == "Left" ? -h.x : h.x;
        json ind = object(std::string("Indicator") + side + "Bus" + std::to_string(n),
                          {x, h.y * 0.2f, h.z});
        ind["components"].push_back(
            {{"type", "Light"}, {"color", col(amber)}, {"intensity", 0.0f}});
        add_children(bus, ind);
    }
    json lamp = object("BlobLightProjectorBus" + std::to_string(n), {0, -h.y * 0.3f, h.z + 0.2f});
    lamp["components"].push_back({{"type", "Light"}, {"intensity", 1.0f}});
    add_children(bus, lamp);
    std::vector<std::string> doors;
    if (n == 1)
        doors = {"BusDoor1"};
    else if (n == 2)
        doors = {"BusM5Door", "Bus2Door2"};
    else if (n == 6)
        doors = {"Bus6Door1"};
    else
        doors = {"Bus" + std::to_string(n) + "Door1", "Bus" + std::to_string(n) + "Door2"};
    for (std::size_t i = 0; i < doors.size(); ++i) {
        json door =
            object(doors[i], {h.x + 0.02f, -h.y * 0.2f, h.z - 1.2f - 5.0f * static_cast<float>(i)});
        door["components"].push_back({{"type", "Animator"}, {"controller", "bus_door"}});
        door["components"].back()["enabled"] = false;
        add_children(bus, door);
    }
    return bus;
}

// ---------------------------------------------------------------------------
// cameras
// ---------------------------------------------------------------------------

void add_cameras(json& objects) {
    json cam = object(std::string(names::kDrivingCamera), {0, 6, -14});
    cam["components"] = json::array({
        {{"type", "Camera"}, {"field_of_view", 60}},
        {{"type", "AudioSource"}, {"clip", "music_level"}, {"loop", true}},
        {{"type", "DrivingCamera"},
         {"ButtonActionSound", "click"},
         {"ButtonActionSound1", "coin"},
         {"HornSound", "horn"},
         {"BgAudio", "music_level"}},
        {{"type", "ChaseCamera"}},
    });
    objects.push_back(cam);
    json orbit = object(std::string(names::kOrbitCamera), {0, 10, -16});
    orbit["components"] =
        json::array({{{"type", "Camera"}, {"enabled", false}}, {{"type", "OrbitCamera"}}});
    objects.push_back(orbit);
    json cockpit = object(std::string(names::kCockpitCamera), {0, 2, 0});
    cockpit["components"] = json::array(
        {{{"type", "Camera"}, {"field_of_view", 70}, {"near_clip", 0.1}, {"enabled", false}}});
    objects.push_back(cockpit);
    json manager = object(std::string(names::kCameraManager), {0, 0, 0});
    manager["components"] = json::array({{{"type", "CameraRig"}},
                                         {{"type", "CameraManager"},
                                          {"DrivingCamera", names::kDrivingCamera},
                                          {"OrbitCamera", names::kOrbitCamera},
                                          {"CockpitCamera", names::kCockpitCamera}}});
    objects.push_back(manager);
}

// ---------------------------------------------------------------------------
// the rest of the level
// ---------------------------------------------------------------------------

void add_ground(json& objects, const LevelData& level) {
    objects.push_back({{"name", "Sun"},
                       {"rotation", json::array({50, 30, 0})},
                       {"components", json::array({{{"type", "Light"}}})}});
    json ground = object("Ground", {0, level.ground_height, 0});
    ground["components"].push_back(
        box_collider({level.ground_size.x, 1, level.ground_size.y}, false, {0, -0.5f, 0}));
    json surface = object("GroundSurface", {0, 0, 0});
    surface["scale"] = vec({level.ground_size.x, 1, level.ground_size.y});
    surface["components"].push_back(mesh("plane", level.ground_color));
    add_children(ground, surface);
    objects.push_back(ground);
}

void add_roads(json& objects, const LevelData& level) {
    json roads = object("Roads", {0, 0, 0});
    json network = {{"type", "RoadNetwork"}, {"roads", json::array()}};
    int k = 0;
    for (const RoadData& r : level.roads) {
        json pts = json::array();
        for (const Vec3& p : r.points) pts.push_back(vec(p));
        network["roads"].push_back({{"points", pts}, {"width", r.width}, {"loop", r.loop}});
        // A flat box per segment, and a disc at each bend so the corners have no gaps.
        const std::size_t n = r.points.size();
        const std::size_t count = r.loop && n > 2 ? n : n - 1;
        const std::string base = r.name.empty() ? "Road" + std::to_string(k) : r.name;
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3 a = r.points[i], b = r.points[(i + 1) % n];
            const Vec3 d = b - a;
            const float len = std::sqrt(d.x * d.x + d.z * d.z);
            if (len < 1e-3f) continue;
            json seg =
                object(base + "Segment" + std::to_string(i), (a + b) * 0.5f + Vec3(0, 0.01f, 0),
                       glm::degrees(std::atan2(d.x, d.z)));
            seg["scale"] = vec({r.width, 0.02f, len});
            seg["components"].push_back(mesh("box", r.color));
            add_children(roads, seg);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!r.loop && (i == 0 || i + 1 == n)) continue;
            json disc = object(base + "Bend" + std::to_string(i), r.points[i] + Vec3(0, 0.01f, 0));
            disc["scale"] = vec({r.width, 0.02f, r.width});
            disc["components"].push_back(mesh("cylinder", r.color));
            add_children(roads, disc);
        }
        ++k;
    }
    roads["components"].push_back(network);
    objects.push_back(roads);
}

void add_things(Game& game, json& objects, const LevelData& level) {
    for (const ObstacleData& o : level.obstacles) {
        json ob = object(o.place.name, o.place.position + Vec3(0, o.size.y * 0.5f, 0), o.place.yaw);
        if (o.enemy) ob["tag"] = names::kEnemyTag;
        ob["components"].push_back(box_collider(o.size));
        json look = object(o.place.name + "Look", {0, -o.size.y * 0.5f, 0});
        if (o.model.empty()) {
            look["position"] = vec({0, 0, 0});
            look["scale"] = vec(o.size);
            look["components"].push_back(mesh("box", o.color));
        } else {
            look["components"].push_back(model(o.model));
        }
        add_children(ob, look);
        add_components(game, ob, o.components);
        objects.push_back(ob);
    }
    for (const ZoneData& z : level.zones) {
        json zone =
            object(z.place.name, z.place.position + Vec3(0, z.size.y * 0.5f, 0), z.place.yaw);
        zone["components"].push_back(box_collider(z.size, true));
        add_components(game, zone, z.components);
        // A flat translucent mark on the road shows where the zone is.
        const Color c = z.role == "pickup" ? Color{0.2f, 0.6f, 1.0f, 0.35f}
                        : z.role == "dropoff" || z.role == "dropoff_extra"
                            ? Color{0.2f, 1.0f, 0.3f, 0.35f}
                            : Color{1.0f, 1.0f, 0.2f, 0.25f};
        json mark = object(z.place.name + "Mark", {0, -z.size.y * 0.5f + 0.03f, 0});
        mark["scale"] = vec({z.size.x, 1, z.size.z});
        mark["components"].push_back(mesh("plane", c));
        add_children(zone, mark);
        objects.push_back(zone);
    }
    json points = object("Points", {0, 0, 0});
    for (const PlaceData& p : level.points) add_children(points, object(p.name, p.position, p.yaw));
    objects.push_back(points);

    json buses = json::array();
    for (int n = 1; n <= kBusCount; ++n) buses.push_back(names::bus(n));
    const bool birds_known = game.component_types().contains("BirdAiContriller");
    for (const BirdData& b : level.birds) {
        json chain = object(b.place.name + "Waypoints", {0, 0, 0});
        for (std::size_t i = 0; i < b.waypoints.size(); ++i)
            add_children(chain, object(b.place.name + "Point" + std::to_string(i), b.waypoints[i]));
        objects.push_back(chain);
        json bird = object(b.place.name, b.place.position, b.place.yaw);
        bird["components"].push_back(model("bird"));
        if (birds_known)
            bird["components"].push_back({{"type", "BirdAiContriller"},
                                          {"WayPointsParent", b.place.name + "Waypoints"},
                                          {"nextWaypointPassRadius", b.pass_radius},
                                          {"Buses", buses},
                                          {"SpeedForTheBird", b.speed_factor}});
        objects.push_back(bird);
    }
    const bool walkers_known = game.component_types().contains("MoveChar");
    for (const WalkerData& w : level.walkers) {
        objects.push_back(object(w.place.name + "Front", w.front));
        objects.push_back(object(w.place.name + "Back", w.back));
        json walker = object(w.place.name, w.place.position, w.place.yaw);
        walker["components"].push_back(model(w.model));
        if (walkers_known)
            walker["components"].push_back({{"type", "MoveChar"},
                                            {"MoveToPos", w.place.name + "Front"},
                                            {"MoveToBackPos", w.place.name + "Back"},
                                            {"SpeedToMove", w.speed}});
        objects.push_back(walker);
    }
    if (!birds_known && !level.birds.empty())
        game.log().info("Level: birds are drawn but do not fly in this build");
    if (!walkers_known && !level.walkers.empty())
        game.log().info("Level: walkers are drawn but do not walk in this build");

    int k = 0;
    for (const DecorationData& d : level.decorations) {
        const std::string name = d.place.name.empty() ? d.kind + std::to_string(k++) : d.place.name;
        json o = object(name, d.place.position, d.place.yaw);
        if (d.scale != 1.0f) o["scale"] = d.scale;
        o["components"].push_back(model(d.kind));
        if (d.solid) {
            // Rough solid shapes of the built-in scenery models (metres, before scale).
            const Vec3 size = d.kind == "tree"    ? Vec3(0.6f, 4, 0.6f)
                              : d.kind == "house" ? Vec3(8, 5, 7)
                                                  : Vec3(2.5f, 2.6f, 1.2f);
            o["components"].push_back(box_collider(size, false, {0, size.y * 0.5f, 0}));
        }
        objects.push_back(o);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// building and registration
// ---------------------------------------------------------------------------

json level_scene_document(Game& game, const LevelData& level) {
    json objects = json::array();
    add_ground(objects, level);
    add_roads(objects, level);

    // All eight buses; the one of "SelectedBusNo" is switched on by the level's spawn
    // component when this build has one, else here.
    const auto kinds = load_buses(game);
    const bool spawner = game.component_types().contains("InstBus");
    const int chosen = spawner ? 0 : selected_bus(game.prefs(), game.log());
    json manager = object(std::string(names::kGameManager), {0, 0, 0});
    if (spawner) {
        json list = json::array();
        for (int n = 1; n <= kBusCount; ++n) list.push_back(names::bus(n));
        manager["components"].push_back({{"type", "InstBus"}, {"Buses", list}});
    }
    objects.push_back(manager);
    for (int n = 1; n <= kBusCount; ++n)
        objects.push_back(bus_object(game, n, kinds[static_cast<std::size_t>(n - 1)], level,
                                     !spawner && n == chosen));

    add_cameras(objects);
    add_things(game, objects, level);
    for (const auto& o : level.hud) objects.push_back(o);
    for (const auto& o : level.objects) objects.push_back(o);
    return json{{"objects", objects}};
}

namespace {
void build_empty(Game& game) {
    LevelData empty;
    json objects = json::array();
    add_ground(objects, empty);
    objects.push_back({{"name", std::string(names::kDrivingCamera)},
                       {"position", json::array({0, 20, -30})},
                       {"rotation", json::array({30, 0, 0})},
                       {"components", json::array({{{"type", "Camera"}}})}});
    SceneFileLoader(game).load(json{{"objects", objects}}, "empty level");
}
}  // namespace

void write_level_start_keys(Game& game) {
    // Every level starts in the forward gear with the steering controls allowed. The
    // in-level HUD and the pop-up manager take these over once a level has them; until
    // then a level must still drive forwards when the accelerator is pressed.
    game.prefs().set_int(keys::kDriveMode, keys::kDriveMode.first_run);
    game.prefs().set_int(keys::kCanShowSteeringWheel, keys::kCanShowSteeringWheel.first_run);
}

void build_level_file(Game& game, const std::filesystem::path& file) {
    write_level_start_keys(game);
    const std::filesystem::path path = file.is_relative() ? game.asset_dir() / file : file;
    const auto level = load_level_file(path, game.log());
    if (!level) {
        game.log().errorf("Level {} could not be read; an empty scene was built instead",
                          file.string());
        build_empty(game);
        return;
    }
    SceneFileLoader(game).load(level_scene_document(game, *level), file.string());
}

void add_level_scene(Game& game, const std::string& name, const std::filesystem::path& file) {
    game.scenes().registry().add(name, [file](Game& g) { build_level_file(g, file); });
}

void register_level(Game& game) {
    ComponentTypes& types = game.component_types();
    types.add<BusController>("BusController");
    types.add<CameraManager>("CameraManager");
    types.add<DrivingCamera>("DrivingCamera");
    types.add("RoadNetwork", [](GameObject& o, FieldReader& r) -> Component& {
        auto& net = o.add_component<RoadNetwork>();
        if (!r.has("roads") || !r.raw()["roads"].is_array()) return net;
        for (const auto& j : r.raw()["roads"]) {
            RoadNetwork::Road road;
            road.width = j.value("width", road.width);
            road.loop = j.value("loop", road.loop);
            for (const auto& p : j.value("points", json::array()))
                road.points.emplace_back(p.at(0).get<float>(), p.at(1).get<float>(),
                                         p.at(2).get<float>());
            net.roads.push_back(std::move(road));
        }
        return net;
    });
    types.add("ChaseCamera", [](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<ChaseCamera>();
        r.ref("target", c.target);
        r.read("distance", c.distance);
        r.read("height", c.height);
        r.read("look_height", c.look_height);
        r.read("position_damping", c.position_damping);
        r.read("heading_damping", c.heading_damping);
        return c;
    });
    types.add("OrbitCamera", [](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<OrbitCamera>();
        r.ref("target", c.target);
        r.read("distance", c.distance);
        r.read("yaw", c.yaw);
        r.read("pitch", c.pitch);
        return c;
    });
    types.add("CameraRig", [](GameObject& o, FieldReader& r) -> Component& {
        auto& c = o.add_component<CameraRig>();
        r.refs("views", c.views);
        return c;
    });
    add_level_scene(game, kTestGroundScene, "levels/test_ground.json");
}

}  // namespace mr::game
