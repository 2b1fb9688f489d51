#pragma once
// The bus garage (scene "BusSelection"): eight buses on a turning stand, browsed with
// Left and Right; locked buses are bought with coins, and each bus has five colours,
// colour 1 free and the others bought for 400 coins each; "Play" drives the shown bus in
// the level chosen in the level list. `RotateBus` turns the stand.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/media.h"
#include "platform/render_components.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// The garage's class-wide value (per game): the bus shown, 1 when the game starts and
/// kept across visits.
struct BusSelectionShared {
    int bus = 1;
};

/// The garage's component.
class BusSelection final : public Component {
public:
    /// The colour button panels; panel N - 1 belongs to bus N.
    std::vector<Ref<GameObject>> colorpatch;
    /// The five colours of each bus (from the garage data; buses 1, 3 and 4 use theirs).
    std::vector<Color> Bus1Colors, Bus2Colors, Bus3Colors, Bus4Colors, Bus5Colors, Bus6Colors,
        Bus7Colors, Bus8Colors;
    /// The livery pictures of the textured buses (from the garage data) and their garage
    /// models' first materials; bus 5 has a second list for its second material.
    std::vector<std::string> Bus2MatColors;
    Ref<MeshRenderer> Bus2Obj;
    std::vector<std::string> Bus5MatColors, Bus5MatColors1;
    Ref<MeshRenderer> Bus5Obj;
    std::vector<std::string> Bus6MatColors;
    Ref<MeshRenderer> Bus6Obj;
    std::vector<std::string> Bus7MatColors;
    Ref<MeshRenderer> Bus7Obj;
    std::vector<std::string> Bus8MatColors;
    Ref<MeshRenderer> Bus8Obj;
    /// The buy button.
    Ref<GameObject> buyimg;
    /// The shown bus's price, or "Available".
    Ref<Label> pricetext;
    /// The garage bus models; model N - 1 is bus N.
    std::vector<Ref<GameObject>> buses;
    /// The bus prices in coins (from the garage data); entry N - 1 is bus N.
    std::vector<std::int32_t> busprices;
    /// The tint materials; entry N - 1 belongs to bus N (used for buses 1, 3, 4).
    std::vector<Ref<MeshRenderer>> busmaterial;
    /// The coin balance label.
    Ref<Label> totcoinstext;
    /// The garage's copy of the coin balance.
    std::int32_t tcoins = 0;
    /// The lock shown over a bus that is not owned.
    Ref<GameObject> lockimg;
    /// Working values of the layout scaling.
    float DivideX = 0, DivideY = 0, DivideWidth = 0, DivideHeight = 0;
    /// The reference screen the screen-space textures were laid out for.
    float ScreenWidth = 1280, ScreenHeight = 800;
    /// The screen-space textures under the garage object, collected at start.
    std::vector<Ref<ScreenTexture>> allTextures;
    /// "Color1" to "Color5": the colour button pressed last.
    std::string colorpressed = "Color1";
    /// Handle of the background load ("Play").
    std::shared_ptr<AsyncLoad> AsyncObj;
    /// The header plate shown for every language but English.
    Ref<GameObject> Customize;
    /// The two header labels.
    Ref<Label> CutomizeText, SelectBusText;
    /// The browse buttons.
    Ref<GameObject> LeftBtn, RightBtn;
    /// Click sound clip; the sound source on the component's object; the garage music.
    std::string ButtonActionSound;
    Ref<AudioSource> Audio;
    std::string BgAudio;
    /// The price tags of colours 2, 3, 4 and 5 of each bus.
    std::vector<Ref<GameObject>> Bus1ColorPrices, Bus2ColorPrices, Bus3ColorPrices, Bus4ColorPrices,
        Bus5ColorPrices, Bus6ColorPrices, Bus7ColorPrices, Bus8ColorPrices;
    /// The "Play" button.
    Ref<Button> btn_play;

    /// Binds the operations the buttons and delayed calls reach by name.
    BusSelection();
    /// Reads the scene fields; the colour lists and prices come from the garage data
    /// (`garage_data`, default vehicles/garage.json) unless the scene gives them.
    void load(FieldReader& r);
    /// The start sequence: music, header, defaults, coins, the stored colours, the bus.
    void start() override;
    /// Coins, bought colours, the back key and the browse buttons.
    void update() override;

    /// The bus shown, shared by every garage of the game.
    int& bus();

    /// The garage buttons by name.
    void BusFunctions(const std::string& name1);
    /// Buys the shown bus.
    void Buy();
    /// Browses one bus to the left or right.
    void Left();
    void Right();
    /// Leaves for the level with the shown bus.
    void NextPage();
    /// Shows model `bus` with its lock, price and the coins.
    void CheckBusNo();
    /// Shows the lock and the buy button over a bus that is not owned.
    void CheckLocks();
    /// Shows the colour panel of the shown bus.
    void OpenPatch();
    /// The colour button pressed last: buys the colour if need be, then paints it.
    void CheckColorsLocks();
    /// Writes the garage defaults and lays out the screen-space textures.
    void Init();
    /// Scales the screen-space textures from the reference screen to the screen.
    void SetUIResolution();
    /// Shows every garage model in its stored colour (writes nothing).
    void ShowStoredColors();

private:
    void click();
    bool paint(int bus_number, int color);
    void browse(int step);
    std::vector<Ref<GameObject>>* color_prices(int bus_number);
    void show_price(bool available);
    /// The English (or the screen language's) word for an owned bus.
    std::string available_text_;
};

/// Turns its object by a fixed step each frame about its own vertical axis.
class RotateBus final : public Component {
public:
    /// Degrees per frame about the object's up axis.
    static constexpr float kDegreesPerFrame = -0.35f;
    void update() override;
};

}  // namespace mr::game
