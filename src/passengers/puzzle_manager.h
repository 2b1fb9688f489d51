#pragma once
// The picture puzzles (scenes "Puzzle", "DuckPuzzle", "FoxPuzzle", "SqurrielPuzzle"): five
// pieces of an animal's picture are dragged onto their places on a board; when all five are
// placed the animal is named and, a little later, the game goes to the level list. Each
// scene has four boards; "DeerPuzzleCount" (1 to 4) chooses the one played, and finishing
// the squirrel moves it on. No scene of the game leads here: the puzzles are reached by
// name (`--scene Puzzle`).
//
// `PuzzleMAnager` sits on the puzzle camera's object. Each piece is an object named "1" to
// "5" with a `BoxCollider2D` (picked by the pointer) and a `PuzzleCollisionCheck`; a piece
// counts as placed once its box is switched off. While the pointer is held the piece taken
// at the press follows it on the board's plane (z = 0); released over its place it snaps.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace mr {
class FieldReader;
class BoxCollider2D;
class Camera;
}  // namespace mr

namespace mr::game {

/// Pieces per puzzle board.
inline constexpr int kPuzzlePieces = 5;
/// Seconds from the last piece to the animal's name, and to the level list.
inline constexpr double kPuzzleNameDelay = 1.0, kPuzzleLeaveDelay = 3.5;

/// The instruction text's key for variant 0 to 2 and its font size divisor per language
/// (the screen width divided by it is the font size).
struct PuzzleHint {
    const char* key;
    std::array<int, 10> divisors;
};
inline constexpr std::array<PuzzleHint, 3> kPuzzleHints{{
    {"PuzzleHint0", {35, 35, 45, 35, 40, 45, 40, 35, 40, 40}},
    {"PuzzleHint1", {35, 40, 49, 35, 40, 40, 45, 40, 40, 40}},
    {"PuzzleHint2", {35, 43, 49, 42, 40, 40, 42, 40, 45, 40}},
}};

/// The caption of each puzzle scene: its English text and its key in the text table.
struct PuzzleAnimal {
    std::string_view scene;
    std::string_view caption;
    std::string_view key;
};
inline constexpr std::array<PuzzleAnimal, 4> kPuzzleAnimals{{
    {"Puzzle", "It's a Deer", "PuzzleDeer"},
    {"DuckPuzzle", "It's a Duck", "PuzzleDuck"},
    {"FoxPuzzle", "It's a Fox", "PuzzleFox"},
    {"SqurrielPuzzle", "It's a Squrriel", "PuzzleSquirrel"},
}};

/// The puzzle's rules: set-up, dragging, counting and completion.
class PuzzleMAnager final : public Component {
public:
    /// The pointer on the board's plane (z = 0), refreshed every frame.
    Vec3 TempVector{0};
    /// Pieces counted as placed.
    std::int32_t PuzzleCompleteCount = 0;
    /// True while piece 1 ... 5 has not been counted.
    bool TempBool = true, TempBool2 = true, TempBool3 = true, TempBool4 = true, TempBool5 = true;
    /// True until the completion has been handled.
    bool TempBool6 = true;
    /// The animal's picture shown at completion, and the dimmer behind it.
    Ref<ScreenTexture> AnimalNameTex, AlphaImg;
    /// The caption naming the animal.
    Ref<ScreenText> AnimalText;
    /// The pieces of the board played, filled at start.
    std::vector<Ref<GameObject>> StoreAnimlsPieces;
    /// The pieces of the four boards.
    std::vector<Ref<GameObject>> FirstPuzzle, SecondPuzzle, ThirdPuzzle, FourthPuzzle;
    /// The four boards (hidden in the scene).
    Ref<GameObject> FirstPuzzleObj, SecondPuzzleObj, ThirdPuzzleObj, FourthPuzzleObj;
    /// The instruction pop-up's dimmer, frame and close button.
    Ref<ScreenTexture> AlphaImg1, Popupbg, CloseBtn;
    /// The instruction text.
    Ref<ScreenText> PopUpText;
    /// Which instruction text is shown (0, 1 or 2).
    std::int32_t RandomNumber = 0;
    /// The instruction pop-up.
    Ref<GameObject> PopupObj;

    /// Binds `CallLevelSel1` and `CallLevelSel` (delayed calls).
    PuzzleMAnager();
    /// Reads the scene fields.
    void load(FieldReader& r);
    /// The set-up: board, pieces, instruction, caption.
    void start() override;
    /// The puzzle step: close button, counting, completion, dragging.
    void update() override;

    /// Sizes a screen texture for the screen from its size on the 1280 x 800 reference
    /// screen, stretched per axis; it keeps its place as a part of the screen.
    void GuiTextureSizer(ScreenTexture* guitextureName, float textureWidth, float textureHeight);
    /// Shows the animal's picture and name.
    void CallLevelSel1();
    /// Leaves for the level list (the squirrel moves the boards on).
    void CallLevelSel();

    /// The board played: "DeerPuzzleCount" 1 to 4 (anything else was written back as 1).
    int board() const { return board_; }

private:
    bool& counted_flag(int piece);
    std::vector<Ref<GameObject>>& board_pieces(int board);
    Camera* own_camera() const;

    int board_ = 1;
    Ref<GameObject> dragged_;  // the piece taken when the pointer went down
};

/// A piece: snaps onto its place when released over it.
class PuzzleCollisionCheck final : public Component {
public:
    /// Name of the object whose box marks the piece's place.
    std::string TargetCollider;
    /// The piece's final position.
    Vec3 TargetPos{0};
    /// The piece that is moved (its box is switched off once placed).
    Ref<GameObject> ParentObj;
    /// Kept from the scene data; not used.
    std::int32_t CountForPuzzle = 0;

    void load(FieldReader& r);
    /// While the piece's box lies over its place's box: the snap check.
    void update() override;
};

/// Marks a puzzle object; no behaviour.
class PuzzleScript final : public Component {};

/// The world rectangle (x, y of the lower-left corner, width, height) of a 2D box.
Rect box_rect(const BoxCollider2D& box);

}  // namespace mr::game
