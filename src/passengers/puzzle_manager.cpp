/*
 * Runs a drag-and-drop picture puzzle from the choice of board to leaving the scene. start() picks
 * the board from the saved count, sets the texts and copies that board's pieces into one list,
 * which update() works on every frame. The two components work through shared state: update()
 * saves 0 while the pointer is held and 1 on release, PuzzleCollisionCheck snaps a piece only when
 * that value allows it and switches the piece's box off, and update() counts the boxes it finds
 * off. Five counted pieces schedule the name display and then the scene change.
 */
#include "passengers/puzzle_manager.h"

#include <algorithm>
#include <cmath>

#include "frontend/screen_language.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/input.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"
#include "platform/text_table.h"
#include "platform/tween.h"
#include "state/keys.h"

namespace mr::game {

namespace {

// Shows or hides the object of component `c`.
template <typename C>
requires(!std::is_same_v<C, GameObject>) void show(const Ref<C>& c, bool on) {
    if (c) c->game_object().set_active(on);
}

// "\n" written in the text table is a line break.
std::string with_line_breaks(std::string text) {
    // The search resumes at the replaced spot, so no pair is skipped; text without the pair comes
    // back unchanged.
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
        text.replace(at, 2, "\n");
    return text;
}

BoxCollider2D* box_of(const Ref<GameObject>& o) {
    return o ? o->get_component<BoxCollider2D>() : nullptr;
}

bool box_on(const BoxCollider2D* b) {
    return b && b->is_active_and_enabled();
}

// The comparisons are strict, so boxes that only share an edge do not overlap: x 0 to 2 against x
// 2 to 4 fails on 2 < 2.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

// The size is made positive for mirrored objects while the offset keeps its sign; rotation is
// ignored. Size 2 x 1, offset (1, 0), scale (-3, 2) and position (10, 0) give the centre (7, 0)
// and the result {4, -1, 6, 2}.
Rect box_rect(const BoxCollider2D& box) {
    const Transform& t = box.transform();
    const Vec3 scale = t.lossy_scale();
    const Vec2 size{std::abs(box.size.get().x * scale.x), std::abs(box.size.get().y * scale.y)};
    const Vec3 p = t.position();
    const Vec2 centre{p.x + box.offset.get().x * scale.x, p.y + box.offset.get().y * scale.y};
    return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

// --- PuzzleMAnager ------------------------------------------------------------------

PuzzleMAnager::PuzzleMAnager() {
    bind("CallLevelSel1", [this] { CallLevelSel1(); });
    bind("CallLevelSel", [this] { CallLevelSel(); });
}

void PuzzleMAnager::load(FieldReader& r) {
    r.ref("AnimalNameTex", AnimalNameTex);
    r.ref("AlphaImg", AlphaImg);
    r.ref("AnimalText", AnimalText);
    r.refs("FirstPuzzle", FirstPuzzle);
    r.refs("SecondPuzzle", SecondPuzzle);
    r.refs("ThirdPuzzle", ThirdPuzzle);
    r.refs("FourthPuzzle", FourthPuzzle);
    r.ref("FirstPuzzleObj", FirstPuzzleObj);
    r.ref("SecondPuzzleObj", SecondPuzzleObj);
    r.ref("ThirdPuzzleObj", ThirdPuzzleObj);
    r.ref("FourthPuzzleObj", FourthPuzzleObj);
    r.ref("AlphaImg1", AlphaImg1);
    r.ref("Popupbg", Popupbg);
    r.ref("CloseBtn", CloseBtn);
    r.ref("PopUpText", PopUpText);
    r.ref("PopupObj", PopupObj);
    // A list missing from the scene passes here; one present with, say, four entries is reported.
    for (const char* key : {"FirstPuzzle", "SecondPuzzle", "ThirdPuzzle", "FourthPuzzle"}) {
        if (r.has(key) && r.raw()[key].is_array() && r.raw()[key].size() < kPuzzlePieces)
            r.error(key, "a board needs five pieces");
    }
}

std::vector<Ref<GameObject>>& PuzzleMAnager::board_pieces(int board) {
    switch (board) {
        case 2:
            return SecondPuzzle;
        case 3:
            return ThirdPuzzle;
        case 4:
            return FourthPuzzle;
        default:
            return FirstPuzzle;
    }
}

bool& PuzzleMAnager::counted_flag(int piece) {
    switch (piece) {
        case 1:
            return TempBool;
        case 2:
            return TempBool2;
        case 3:
            return TempBool3;
        case 4:
            return TempBool4;
        default:
            return TempBool5;
    }
}

void PuzzleMAnager::start() {
    KeyValueStore& p = prefs();
    // 1. The board: missing, or outside 1 to 4, is board 1.
    if (!p.has_key(keys::kDeerPuzzleCount)) {
        p.set_int(keys::kDeerPuzzleCount, 1);
    } else if (const std::int32_t n = p.get_int(keys::kDeerPuzzleCount);
               n < 1 || n > kPuzzleVariants) {
        // Only values below 1 are logged: 5 is what CallLevelSel() stores after board 4, so it
        // wraps to board 1 silently.
        if (n < 1)
            log().errorf("\"{}\" holds {}, which is no board (1 to {}); playing board 1",
                         keys::kDeerPuzzleCount.name, n, kPuzzleVariants);
        p.set_int(keys::kDeerPuzzleCount, 1);
    }
    board_ = p.get_int(keys::kDeerPuzzleCount);

    // 2. to 4. The instruction pop-up.
    RandomNumber = game().random().range(0, 3);
    GuiTextureSizer(AlphaImg1.get(), 1280, 800);
    GuiTextureSizer(Popupbg.get(), 782, 518);
    GuiTextureSizer(CloseBtn.get(), 105, 105);
    const TextTable& table = text_table(game());
    const int width = static_cast<int>(game().ui().screen_size().x);
    const std::int32_t language = p.get_int(keys::kSelectedLanguage);
    // Languages are saved from 1 while table columns and divisors count from 0; a value out of
    // range leaves the scene's text. Language 3 with hint 0 on a screen 1280 wide gives font size
    // 1280 / 45 = 28.
    if (PopUpText && language >= 1 && language <= language::kCount) {
        const PuzzleHint& hint = kPuzzleHints[static_cast<std::size_t>(RandomNumber)];
        if (const std::string* text =
                table.find(hint.key, static_cast<std::size_t>(language - 1))) {
            PopUpText->text = with_line_breaks(*text);
            PopUpText->font_size = width / hint.divisors[static_cast<std::size_t>(language - 1)];
        }
    }

    // 5. The board played and its pieces.
    for (int b = 1; b <= kPuzzleVariants; ++b) {
        const Ref<GameObject>& obj = b == 1   ? FirstPuzzleObj
                                     : b == 2 ? SecondPuzzleObj
                                     : b == 3 ? ThirdPuzzleObj
                                              : FourthPuzzleObj;
        // The other boards are not hidden here, so they must already be hidden in the scene.
        if (b == board_) show(obj, true);
    }
    const std::vector<Ref<GameObject>>& pieces = board_pieces(board_);
    // The list only grows, which guarantees room for the copy below; entries past the copied ones
    // keep their old content.
    if (StoreAnimlsPieces.size() < pieces.size()) StoreAnimlsPieces.resize(pieces.size());
    std::copy(pieces.begin(), pieces.end(), StoreAnimlsPieces.begin());

    // 6. to 8. The completion display, hidden.
    GuiTextureSizer(AnimalNameTex.get(), 387, 116);
    GuiTextureSizer(AlphaImg.get(), 1280, 800);
    PuzzleCompleteCount = 0;
    TempBool = TempBool2 = TempBool3 = TempBool4 = TempBool5 = TempBool6 = true;
    show(AnimalNameTex, false);
    show(AlphaImg, false);
    if (AnimalText) {
        const std::string& scene = game().scenes().active_scene_name();
        for (const PuzzleAnimal& a : kPuzzleAnimals) {
            if (!iequals(scene, a.scene)) continue;
            AnimalText->text = std::string(a.caption);
            if (language >= 1 && language <= language::kCount) {
                if (const std::string* t =
                        table.find(a.key, static_cast<std::size_t>(language - 1)))
                    AnimalText->text = *t;
            }
        }
        AnimalText->font_size = width / 29;
    }
    show(AnimalText, false);
}

// The old inset gives only the centre; the size comes from the arguments. At 2560 x 1600 an inset
// centred on (1000, 700) with size 105 x 105 becomes {1895, 1295, 210, 210}. The result is in
// screen pixels, so a second call on the same texture would scale its centre again.
void PuzzleMAnager::GuiTextureSizer(ScreenTexture* guitextureName, float textureWidth,
                                    float textureHeight) {
    if (!guitextureName) return;
    const Vec2 screen = game().ui().screen_size();
    const float sx = screen.x / 1280.0f, sy = screen.y / 800.0f;
    Rect& inset = guitextureName->pixel_inset;
    // The scene places the texture on the reference screen; it keeps that place's share of
    // the screen, centred where it was.
    const float cx = (inset.x + inset.w / 2) * sx, cy = (inset.y + inset.h / 2) * sy;
    const float w = textureWidth * sx, h = textureHeight * sy;
    inset = {cx - w / 2, cy - h / 2, w, h};
}

Camera* PuzzleMAnager::own_camera() const {
    if (Camera* c = game_object().get_component<Camera>()) return c;
    return Camera::main(game());
}

void PuzzleMAnager::update() {
    Input& input = game().input();
    // 1. The close button of the instruction pop-up.
    if (input.pointer_down() && CloseBtn && CloseBtn->is_active_and_enabled() &&
        CloseBtn->screen_rect().contains(input.pointer_position()))
        show(PopupObj, false);

    // 2. Counting: a piece whose box is off is placed.
    const int pieces = std::min<int>(kPuzzlePieces, static_cast<int>(StoreAnimlsPieces.size()));
    for (int k = 1; k <= pieces; ++k) {
        const Ref<GameObject>& piece = StoreAnimlsPieces[static_cast<std::size_t>(k - 1)];
        BoxCollider2D* box = box_of(piece);
        bool& flag = counted_flag(k);
        // The flag makes a piece count once, since its box stays off in later frames. A piece
        // without a box is not counted.
        if (box && !box->enabled() && flag) {
            flag = false;
            ++PuzzleCompleteCount;
        }
    }

    // 3. Completion.
    if (PuzzleCompleteCount == kPuzzlePieces && TempBool6) {
        // The count stays at five afterwards, so TempBool6 keeps later frames from scheduling the
        // calls again. The name appears 2.5 seconds before the scene change although it is
        // scheduled second.
        invoke("CallLevelSel", kPuzzleLeaveDelay);
        invoke("CallLevelSel1", kPuzzleNameDelay);
        TempBool6 = false;
        log().info("LevelComplete");
    }

    // 4. The pointer on the board's plane.
    Camera* camera = own_camera();
    if (camera) {
        const auto [origin, dir] = camera->reference_to_ray(input.pointer_position());
        // Solves origin.z + t * dir.z = 0: from z = -10 with dir.z = 1, t is 10. A ray almost
        // parallel to the plane has no usable t, so the last x and y are kept.
        if (std::abs(dir.z) > 1e-6f) {
            const float t = -origin.z / dir.z;
            TempVector = origin + dir * t;
        }
        TempVector.z = 0;
    }

    // 5. Dragging: the piece under the pointer when it went down follows it.
    if (input.pointer_held()) {
        if (input.pointer_down()) {
            dragged_.reset();
            const Vec2 at{TempVector.x, TempVector.y};
            for (int k = 1; k <= pieces && !dragged_; ++k) {
                const Ref<GameObject>& piece = StoreAnimlsPieces[static_cast<std::size_t>(k - 1)];
                BoxCollider2D* box = box_of(piece);
                // The name must equal the position in the list: entry 3 can be taken only if its
                // object is called "3".
                if (piece && piece->active_in_hierarchy() && box_on(box) &&
                    piece->name() == std::to_string(k) && box_rect(*box).contains(at))
                    dragged_ = piece;
            }
        }
        // A piece whose box is off stays put even while the pointer is held. The piece's position
        // becomes the pointer's, without keeping the offset of the grab.
        if (dragged_ && box_on(box_of(dragged_)))
            dragged_->transform().set_position({TempVector.x, TempVector.y, 0});
        prefs().set_int(keys::kCanFitThePuzzle, 0);
    }
    // 6. Released: a piece over its place may snap.
    if (input.pointer_up()) {
        dragged_.reset();
        // The value stays 1 until the pointer is next held, so the snap works whichever component
        // updates first in this frame.
        prefs().set_int(keys::kCanFitThePuzzle, 1);
    }
}

void PuzzleMAnager::CallLevelSel1() {
    show(AnimalNameTex, true);
    show(AlphaImg, true);
    show(AnimalText, true);
    if (AnimalNameTex) {
        GameObject& o = AnimalNameTex->game_object();
        const Vec3 s = o.transform().local_scale();
        game().tweens().scale_to(o, {0, 0, s.z}, 1.0f).ease = Ease::out_elastic;
    }
}

void PuzzleMAnager::CallLevelSel() {
    if (iequals(game().scenes().active_scene_name(), "SqurrielPuzzle")) {
        // Board 1 leads to 2, 2 to 3, 3 to 4 and 4 to 5, which start() folds back to 1; larger
        // values also end at 5. The other scenes leave the count alone, so they share one board
        // number.
        const std::int32_t n = prefs().get_int(keys::kDeerPuzzleCount);
        prefs().set_int(keys::kDeerPuzzleCount, n < kPuzzleVariants ? n + 1 : kPuzzleVariants + 1);
    }
    game().scenes().load(scene_names::kLevelSelection);
}

// --- PuzzleCollisionCheck -----------------------------------------------------------

void PuzzleCollisionCheck::load(FieldReader& r) {
    r.read("TargetCollider", TargetCollider);
    r.read("TargetPos", TargetPos);
    r.ref("ParentObj", ParentObj);
    r.read("CountForPuzzle", CountForPuzzle);
}

void PuzzleCollisionCheck::update() {
    BoxCollider2D* own = box_of(ParentObj);
    // A placed piece has its box off and stops here, so it snaps only once.
    if (!box_on(own)) return;
    if (prefs().get_int(keys::kCanFitThePuzzle) != flag::kYes) return;
    GameObject* target = game().find(TargetCollider);
    BoxCollider2D* place = target ? target->get_component<BoxCollider2D>() : nullptr;
    // An overlap of any size is enough, and the box of the place need not be enabled.
    if (!place || !overlap(box_rect(*own), box_rect(*place))) return;
    log().info("aaaaa");
    ParentObj->transform().set_position(TargetPos);
    // Switching the box off is the signal that PuzzleMAnager::update() counts, and it also ends
    // picking and dragging of the piece.
    own->set_enabled(false);
}

}  // namespace mr::game
