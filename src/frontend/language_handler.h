#pragma once
// The key-based text system's current language and its observers.
//
// "LanguageIndex" is a 0-based column of the reader's table, independent of the
// "SelectedLanguage" the screens follow. At the first start (no "LanguageIndex" yet) the
// system language picks the column by name; a system language without a column leaves the
// key missing, which reads as column 0.
//
// Observers enabled while a scene is being built wait and are served together once it has
// loaded; observers enabled later are served at once; a language change serves every
// observer in the order they were enabled. A "LanguageIndex" outside the table's columns
// reads column 0 for texts and leaves an observer's picture as it is (logged once).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class Label;
class Image;
class ScreenText;
class MeshRenderer;
class Dropdown;
}  // namespace mr

namespace mr::game {

class Observer;

/// The current language of the key-based texts.
class LanguageHandler final : public Component {
public:
    /// Binds `OnLanguageChanged`, `SetLanguageIndexByName` and `SetLanguageIndexByNumber`.
    LanguageHandler();
    /// Becomes the game's handler.
    void awake() override;
    /// Listens for scene loads.
    void on_enable() override;
    /// Stops listening for scene loads.
    void on_disable() override;
    /// `SetLanguageIndex()`.
    void start() override;
    void on_destroy() override;

    /// The game's handler: the registered one, else the first in the scene (null: none).
    static LanguageHandler* Instance(Game& game);
    /// "LanguageIndex" (0 when missing).
    std::int32_t currentLanguageIndex() const;

    /// Serves the observers when "LanguageIndex" exists, else sets it from the system
    /// language.
    void SetLanguageIndex();
    /// Stores the column of the language called `name` (any case); serves the observers
    /// also when no column has that name.
    void SetLanguageIndex(std::string_view name);
    /// Stores `index` and serves the observers.
    void SetLanguageIndex(std::int32_t index);
    /// Gives every observer its text, in the order they were enabled.
    void UpdateLanguageText();
    /// `UpdateLanguageText()`.
    void OnLanguageChanged();

    /// The text of `key` in language "LanguageIndex" of the game's reader; a column outside
    /// the table reads column 0 (logged once per value). nullopt when there is no reader.
    static std::optional<std::string> GetCurrentLanguageText(Game& game, std::string_view key);
    /// True while a scene is being built (and before the first one has loaded).
    static bool isSceneLoading(Game& game);
    /// The enabled observers, in the order they were enabled.
    static const std::vector<Ref<Observer>>& observers(Game& game);
};

/// A component that shows the text of its key (or a picture of the current language).
class Observer : public Component {
public:
    /// Key of the text in the table (scene data).
    std::string key;

    /// Reads the scene fields.
    void load(FieldReader& r);
    /// Joins the observers; served at once unless a scene is being built.
    void on_enable() override;
    /// Leaves the observers.
    void on_disable() override;
    /// Shows `value`, the key's text in the current language.
    virtual void OnLanguageChanged(const std::string& value) = 0;
};

/// Writes its key's text into an interface label.
class UITextObserver final : public Observer {
public:
    Ref<Label> textHolder;
    void load(FieldReader& r);
    void OnLanguageChanged(const std::string& value) override;
};

/// Writes its key's text into a label of a canvas placed in the 3D scene (our canvases
/// draw flat, so this is a label like `UITextObserver`'s).
class UITextObserver3D final : public Observer {
public:
    Ref<Label> textHolder;
    void load(FieldReader& r);
    void OnLanguageChanged(const std::string& value) override;
};

/// Writes its key's text into a screen text.
class TextObserver final : public Observer {
public:
    Ref<ScreenText> textHolder;
    void load(FieldReader& r);
    void OnLanguageChanged(const std::string& value) override;
};

/// Shows the picture of the current language on an interface image.
class ImageObserver final : public Observer {
public:
    Ref<Image> targetImg;
    /// One picture per language column.
    std::vector<std::string> sourceSprites;
    void load(FieldReader& r);
    void OnLanguageChanged(const std::string& value) override;

private:
    std::optional<std::int32_t> logged_;
};

/// Shows the picture of the current language on a mesh in the scene (a flat sprite).
class SpriteeObserver final : public Observer {
public:
    Ref<MeshRenderer> targetImg;
    /// One picture per language column.
    std::vector<std::string> sourceSprites;
    void load(FieldReader& r);
    void OnLanguageChanged(const std::string& value) override;

private:
    std::optional<std::int32_t> logged_;
};

/// A drop-down of language names that sets the key-based language.
class SelectLanguageHandler final : public Component {
public:
    Ref<Dropdown> dropDownListMultiLanguage;

    /// Binds `SelectLanguage` (the drop-down's change notification in the scene).
    SelectLanguageHandler();
    void load(FieldReader& r);
    /// Shows the entry of "LanguageIndex" (clamped to the entries).
    void awake() override;
    /// Sets the language named by the shown entry.
    void SelectLanguage();
};

}  // namespace mr::game
