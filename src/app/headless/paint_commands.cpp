/*
 * Checks what a mesh shows against either a colour or a picture name. The form of the wanted text
 * decides which: six hexadecimal digits mean a colour, anything else a picture.
 */
#include "app/headless/paint_commands.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "platform/render_components.h"

namespace mr::headless {

namespace {

// "RRGGBB" of a colour, each channel rounded to 8 bits.
std::string hex(const Color& c) {
    // Clamped first, so each channel fits two digits: 0.5 gives 127.5, rounded to 128 and printed
    // as 80.
    const auto byte = [](float v) {
        return static_cast<int>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f));
    };
    // Six digits and the terminator need 7 bytes.
    char out[8];
    std::snprintf(out, sizeof out, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return out;
}

Outcome expect_paint(Runner& r, const Command& c) {
    GameObject* o = r.game().find(c.args[0]);
    if (!o) {
        return Outcome::fail(r.game().find_any(c.args[0])
                                 ? "\"" + c.args[0] + "\" exists but is inactive"
                                 : "no object \"" + c.args[0] + "\"");
    }
    MeshRenderer* mesh = o->get_component<MeshRenderer>();
    // The object's own mesh comes first; its children are searched only when it has none.
    if (!mesh) mesh = o->get_component_in_children<MeshRenderer>(true);
    if (!mesh) return Outcome::fail("\"" + c.args[0] + "\" has no mesh");
    const std::string& want = c.args[1];
    const bool colour =
        want.size() == 6 && want.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (colour) {
        std::string upper = want;
        // The cast matters because toupper is undefined for negative char values.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const std::string shown = mesh->paint.a > 0 ? hex(mesh->paint) : "the model's own paint";
        // An alpha of 0 means no paint is set. A matching colour still fails while a picture
        // covers it.
        if (mesh->paint.a > 0 && shown == upper && mesh->texture.empty()) return Outcome::ok();
        return Outcome::fail("the paint is " + shown +
                             (mesh->texture.empty() ? "" : ", under the picture " + mesh->texture));
    }
    if (mesh->texture == want) return Outcome::ok();
    return Outcome::fail(mesh->texture.empty() ? "it shows no picture"
                                               : "the picture is \"" + mesh->texture + "\"");
}

}  // namespace

void register_paint_commands(Runner& runner) {
    runner.add_command("expect-paint", CommandShape{2, 2, {}, false, {}}, expect_paint);
}

}  // namespace mr::headless
