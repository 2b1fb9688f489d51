/*
 * Adds component classes to the caller's ComponentTypes registry, pairing each class with a string
 * spelled exactly like its unqualified name.
 */
#include "frontend/menu_components.h"

#include "frontend/daily_bonus.h"
#include "frontend/language_handler.h"
#include "frontend/text_reader.h"
#include "passengers/puzzle_manager.h"
#include "platform/component_types.h"

namespace mr::game {

void register_menu_components(ComponentTypes& types) {
    types.add<DailyBonusScript>("DailyBonusScript");
    // The class sits in the nested Localization namespace, but its registered string carries no
    // qualifier, just like the strings of the other classes.
    types.add<Localization::TextReader>("TextReader");
    types.add<LanguageHandler>("LanguageHandler");
    types.add<UITextObserver>("UITextObserver");
    types.add<UITextObserver3D>("UITextObserver3D");
    types.add<TextObserver>("TextObserver");
    types.add<ImageObserver>("ImageObserver");
    types.add<SpriteeObserver>("SpriteeObserver");
    types.add<SelectLanguageHandler>("SelectLanguageHandler");
    types.add<PuzzleMAnager>("PuzzleMAnager");
    types.add<PuzzleCollisionCheck>("PuzzleCollisionCheck");
    types.add<PuzzleScript>("PuzzleScript");
}

}  // namespace mr::game
