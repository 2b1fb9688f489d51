#pragma once
// The rate prompt of the level complete screen: the player picks one to five stars and
// presses OK. Fewer than three stars go straight on to the level list; three or more
// open the store page through the service object and go on one second later, or at
// once when there is no service object.

#include <cstdint>
#include <vector>

#include "platform/component.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class RatePop final : public Component {
public:
    /// The lit star pictures, first star first.
    std::vector<Ref<GameObject>> stars;
    /// Stars chosen.
    std::int32_t selectedStars = 0;

    RatePop();
    void load(FieldReader& r);

    /// Lights the first `number` stars (clamped to the stars there are).
    void SelectStar(int number);
    /// OK: on to the level list, by way of the store page for three stars or more.
    void ClickOKBtn();
    /// On to the level list through the level complete screen.
    void Gonext();

private:
    bool answered_ = false;
};

}  // namespace mr::game
