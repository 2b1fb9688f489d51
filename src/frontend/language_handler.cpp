/*
 * Serves texts and pictures in the player's language to the components that show them. A per-game
 * shared record holds the enabled observers, the registered handler and the scene-loading flag, so
 * both sides meet there. The handler writes the column number to the preferences and walks the
 * list; each observer's key is looked up in the reader's table and the result goes to its
 * OnLanguageChanged(). Observers enabled while the flag is set are left to the scene-loaded
 * callback, later ones fetch their text themselves. Picture observers ignore the text passed to
 * them and read the column number again.
 */
#include "frontend/language_handler.h"

#include <algorithm>

#include "frontend/text_reader.h"
#include "platform/app_services.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/render_components.h"
#include "platform/text_table.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::game {

namespace {

struct LanguageShared {
    std::vector<Ref<Observer>> observers;
    // Starts true so that observers enabled before the first scene has loaded wait for the
    // scene-loaded callback.
    bool isSceneLoading = true;
    Ref<LanguageHandler> instance;
    // Never set back: the scene callbacks are registered once, and enabling or disabling a handler
    // later only changes listening_loaded.
    bool subscribed = false;
    bool listening_loaded = false;
    std::optional<std::int32_t> logged_index;  // the faulty "LanguageIndex" logged last
};

LanguageShared& shared(Game& game) {
    return game.shared<LanguageShared>();
}

// The picture of column "LanguageIndex" from `pictures`; nullopt (logged once per value)
// when the list has no such entry.
std::optional<std::string> picture_of(Game& game, const std::vector<std::string>& pictures,
                                      std::optional<std::int32_t>& logged,
                                      std::string_view object) {
    const std::int32_t index = game.prefs().get_int(keys::kLanguageIndex);
    // With 3 pictures, index 2 gives the last one; 3 and -1 both fall through to the log.
    if (index >= 0 && static_cast<std::size_t>(index) < pictures.size())
        return pictures[static_cast<std::size_t>(index)];
    // An empty optional differs from every number, so the first faulty value is logged; the same
    // value again is not, a different one is.
    if (logged != index) {
        logged = index;
        game.log().errorf("\"{}\" holds {}, but \"{}\" has {} pictures; its picture stays as it is",
                          keys::kLanguageIndex.name, index, object, pictures.size());
    }
    return std::nullopt;
}

}  // namespace

// --- LanguageHandler ----------------------------------------------------------------

LanguageHandler::LanguageHandler() {
    bind("OnLanguageChanged", [this] { OnLanguageChanged(); });
    bind("SetLanguageIndexByName",
         [this](const Value& v) { SetLanguageIndex(std::string_view(value_text(v))); });
    bind("SetLanguageIndexByNumber", [this](const Value& v) {
        // A value that holds no int is ignored: nothing is stored and no observer is served.
        if (const auto* n = std::get_if<int>(&v)) SetLanguageIndex(static_cast<std::int32_t>(*n));
    });
}

void LanguageHandler::awake() {
    // With several handlers, the one that woke last is the registered one.
    shared(game()).instance = Ref<LanguageHandler>(this);
}

void LanguageHandler::on_enable() {
    LanguageShared& s = shared(game());
    s.listening_loaded = true;
    if (s.subscribed) return;
    s.subscribed = true;
    // The scene manager keeps its listeners for the game's life; these look for the
    // handler each time, so a handler that has gone away hears nothing.
    Game* g = &game();
    // Captures the game and not this, because the callbacks can outlive the handler that
    // registered them.
    g->scenes().on_scene_loaded([g](const std::string&) {
        LanguageShared& st = shared(*g);
        LanguageHandler* h = st.instance.get();
        if (h && st.listening_loaded) h->UpdateLanguageText();
        // Cleared even when no handler was listening; otherwise observers enabled later would go
        // on waiting.
        st.isSceneLoading = false;
    });
    g->scenes().on_scene_unloaded([g](const std::string&) { shared(*g).isSceneLoading = true; });
}

void LanguageHandler::on_disable() {
    shared(game()).listening_loaded = false;
}

void LanguageHandler::on_destroy() {
    LanguageShared& s = shared(game());
    // Another handler may have registered itself meanwhile, and that one must stay.
    if (s.instance.get() == this) s.instance.reset();
}

void LanguageHandler::start() {
    SetLanguageIndex();
}

LanguageHandler* LanguageHandler::Instance(Game& game) {
    if (LanguageHandler* h = shared(game).instance.get()) return h;
    // Covers calls made before a handler's awake() has run or after the registered one has gone.
    return game.find_object_of_type<LanguageHandler>();
}

std::int32_t LanguageHandler::currentLanguageIndex() const {
    return prefs().get_int(keys::kLanguageIndex);
}

void LanguageHandler::SetLanguageIndex() {
    // A stored choice wins over the system language, even when its column is out of range.
    if (prefs().has_key(keys::kLanguageIndex)) {
        UpdateLanguageText();
        return;
    }
    SetLanguageIndex(std::string_view(game().app().system_language()));
}

void LanguageHandler::SetLanguageIndex(std::string_view name) {
    if (const Localization::TextReader* reader = Localization::TextReader::Instance(game())) {
        const std::string wanted = language_name_key(name);
        for (std::size_t i = 0; i < reader->allLanguages.size(); ++i) {
            // The table's names are compared with the key form of the name, and the first match
            // wins; without a match the stored column stays as it was.
            if (reader->allLanguages[i].name == wanted) {
                prefs().set_int(keys::kLanguageIndex, static_cast<std::int32_t>(i));
                break;
            }
        }
    }
    UpdateLanguageText();
}

void LanguageHandler::SetLanguageIndex(std::int32_t index) {
    prefs().set_int(keys::kLanguageIndex, index);
    UpdateLanguageText();
}

void LanguageHandler::UpdateLanguageText() {
    // A copy: an observer may enable or disable others while it is served.
    const std::vector<Ref<Observer>> observers = shared(game()).observers;
    for (const Ref<Observer>& o : observers) {
        if (!o) continue;
        // Without a reader there is no text and the observer keeps what it shows; an empty table
        // gives an empty text, which is passed on.
        if (auto text = GetCurrentLanguageText(game(), o->key)) o->OnLanguageChanged(*text);
    }
}

void LanguageHandler::OnLanguageChanged() {
    UpdateLanguageText();
}

std::optional<std::string> LanguageHandler::GetCurrentLanguageText(Game& game,
                                                                   std::string_view key) {
    const Localization::TextReader* reader = Localization::TextReader::Instance(game);
    if (!reader) return std::nullopt;
    const auto& languages = reader->allLanguages;
    // Must come before the range check, whose message computes size() - 1 and would wrap round on
    // an empty table.
    if (languages.empty()) return std::string();
    std::int32_t index = game.prefs().get_int(keys::kLanguageIndex);
    if (index < 0 || static_cast<std::size_t>(index) >= languages.size()) {
        LanguageShared& s = shared(game);
        if (s.logged_index != index) {
            s.logged_index = index;
            game.log().errorf(
                "\"{}\" holds {}, which is no column of the text table (0 to {}); the "
                "texts of column 0 are shown",
                keys::kLanguageIndex.name, index, languages.size() - 1);
        }
        // Only the local copy changes; the preference keeps its value. With 5 columns, a stored 5
        // or -1 reads column 0.
        index = 0;
    }
    return languages[static_cast<std::size_t>(index)].ValueOfKey(key);
}

bool LanguageHandler::isSceneLoading(Game& game) {
    return shared(game).isSceneLoading;
}

const std::vector<Ref<Observer>>& LanguageHandler::observers(Game& game) {
    return shared(game).observers;
}

// --- Observer -----------------------------------------------------------------------

void Observer::load(FieldReader& r) {
    r.read("key", key);
}

void Observer::on_enable() {
    LanguageShared& s = shared(game());
    // Joins before the loading check, so that the scene-loaded callback finds the observers that
    // return early below.
    s.observers.emplace_back(this);
    if (s.isSceneLoading) return;
    if (auto text = LanguageHandler::GetCurrentLanguageText(game(), key)) OnLanguageChanged(*text);
}

void Observer::on_disable() {
    auto& list = shared(game()).observers;
    // Also drops references that have become empty, and keeps the rest in the order they were
    // enabled.
    std::erase_if(list, [this](const Ref<Observer>& o) { return !o || o.get() == this; });
}

void UITextObserver::load(FieldReader& r) {
    Observer::load(r);
    r.ref("textHolder", textHolder);
}

void UITextObserver::OnLanguageChanged(const std::string& value) {
    if (textHolder) textHolder->text = value;
}

void UITextObserver3D::load(FieldReader& r) {
    Observer::load(r);
    r.ref("textHolder", textHolder);
}

void UITextObserver3D::OnLanguageChanged(const std::string& value) {
    if (textHolder) textHolder->text = value;
}

void TextObserver::load(FieldReader& r) {
    Observer::load(r);
    r.ref("textHolder", textHolder);
}

void TextObserver::OnLanguageChanged(const std::string& value) {
    if (textHolder) textHolder->text = value;
}

void ImageObserver::load(FieldReader& r) {
    Observer::load(r);
    r.ref("targetImg", targetImg);
    r.read("sourceSprites", sourceSprites);
}

void ImageObserver::OnLanguageChanged(const std::string&) {
    if (!targetImg) return;
    // The picture follows the stored column, not the text passed in. logged_ belongs to this
    // component, so each one reports a bad column for itself.
    if (auto p = picture_of(game(), sourceSprites, logged_, game_object().name()))
        targetImg->picture = *p;
}

void SpriteeObserver::load(FieldReader& r) {
    Observer::load(r);
    r.ref("targetImg", targetImg);
    r.read("sourceSprites", sourceSprites);
}

void SpriteeObserver::OnLanguageChanged(const std::string&) {
    if (!targetImg) return;
    if (auto p = picture_of(game(), sourceSprites, logged_, game_object().name()))
        targetImg->texture = *p;
}

// --- SelectLanguageHandler ----------------------------------------------------------

SelectLanguageHandler::SelectLanguageHandler() {
    bind("SelectLanguage", [this] { SelectLanguage(); });
}

void SelectLanguageHandler::load(FieldReader& r) {
    r.ref("dropDownListMultiLanguage", dropDownListMultiLanguage);
}

void SelectLanguageHandler::awake() {
    // Uses the column number as the entry number, so the entries must stand in the order of the
    // table's columns to show the right one.
    if (dropDownListMultiLanguage)
        dropDownListMultiLanguage->set_value(prefs().get_int(keys::kLanguageIndex));
}

void SelectLanguageHandler::SelectLanguage() {
    if (!dropDownListMultiLanguage) return;
    LanguageHandler* handler = LanguageHandler::Instance(game());
    if (!handler) {
        log().info("SelectLanguageHandler: no language handler in the game");
        return;
    }
    // Goes by the entry's text, not its position; a text that names no column leaves the stored
    // language unchanged.
    handler->SetLanguageIndex(std::string_view(dropDownListMultiLanguage->shown_text()));
}

}  // namespace mr::game
