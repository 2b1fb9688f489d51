#pragma once
// The bus of a level wears the colour chosen for it in the garage: when the level starts,
// the bus of "SelectedBusNo" is painted in its stored colour ("Bus" + N + "Color").

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/render_components.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// Paints the level's bus when the level starts.
class BusColorChanging final : public Component {
public:
    /// The colour lists, tint materials, livery lists and level models of the eight buses
    /// (the lists from the garage data unless the scene gives them).
    std::vector<Color> Bus1Colors;
    Ref<MeshRenderer> bus1material;
    std::vector<std::string> Bus2MatColors;
    Ref<MeshRenderer> Bus2Obj;
    std::vector<Color> Bus3Colors;
    Ref<MeshRenderer> bus3material;
    std::vector<Color> Bus4Colors;
    Ref<MeshRenderer> bus4material;
    std::vector<std::string> Bus5MatColors, Bus5MatColors1;
    Ref<MeshRenderer> Bus5Obj;
    std::vector<std::string> Bus6MatColors;
    Ref<MeshRenderer> Bus6Obj;
    std::vector<std::string> Bus7MatColors;
    Ref<MeshRenderer> Bus7Obj;
    std::vector<std::string> Bus8MatColors;
    Ref<MeshRenderer> Bus8Obj;

    /// Reads the scene fields (`garage_data` names the garage data file).
    void load(FieldReader& r);
    /// Paints the bus of "SelectedBusNo" in its stored colour.
    void start() override;
};

}  // namespace mr::game
