#pragma once
// Composite models: named lists of primitives with local matrices and colours, drawn as one
// mesh instance. Built-ins: "school_bus" and "school_bus_1" .. "school_bus_8" (eight bus
// types of different length, width, height and axles), "wheel", "child", "driver", "bird",
// "tree", "house", "bus_stop", "cone". Models face +Z, stand on y = 0, centred in X and Z.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "app/desktop/frame_description.h"

namespace mr::desktop {

/// One primitive of a composite model.
struct ModelPart {
    Primitive primitive = Primitive::box;  ///< mesh kind (not Primitive::model)
    glm::mat4 local{1.0f};                 ///< part-to-model matrix
    glm::vec4 colour{1.0f};                ///< RGBA of the part
    bool paintable = false;  ///< takes Material::paint of the instance when that is set
    bool unlit = false;      ///< shown as-is, without light (lamps)
};

/// A named composite model.
struct CompositeModel {
    std::vector<ModelPart> parts;  ///< drawn in any order
};

/// Proportions of a school bus, metres.
struct BusShape {
    float length = 10.0f;  ///< bumper to bumper
    float width = 2.5f;    ///< side to side, without mirrors
    float height = 3.0f;   ///< ground to roof
    float nose = 1.6f;     ///< engine hood length in front of the windscreen; 0 = flat front
    int axles = 2;         ///< 2 (four wheels) or 3 (six wheels)
    bool wheels = true;    ///< include wheels (false when the game spins separate ones)
    glm::vec4 body_colour{1.0f, 0.78f, 0.05f, 1.0f};  ///< paint (school-bus yellow)
};

/// Proportions of bus type 1 .. 8 (types outside the range give type 1).
BusShape bus_shape(int bus_type);
/// Parts of a school bus of the given proportions.
std::vector<ModelPart> make_school_bus(const BusShape& shape);
/// Axis-aligned bounds of a model's parts in model space (min, max).
std::pair<glm::vec3, glm::vec3> model_bounds(const CompositeModel& model);

/// Named composite models, with the built-ins already registered.
class ModelLibrary {
public:
    /// A library holding the built-in models.
    ModelLibrary();

    /// Adds or replaces a model.
    void add(std::string name, CompositeModel model);
    /// The model of that name, or nullptr.
    const CompositeModel* find(std::string_view name) const;
    /// Names of all models, sorted.
    std::vector<std::string> names() const;

private:
    std::map<std::string, CompositeModel, std::less<>> models_;
};

}  // namespace mr::desktop
