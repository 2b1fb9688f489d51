#pragma once
// OpenGL 3.3 core renderer of a FrameDescription.
//
// Supports:
//   3D: the unit primitives (generated once), named composite models (ModelLibrary) and the
//       meshes of model files (glTF, uploaded once when first drawn),
//       instanced drawing batched by mesh and texture, view and
//       shadow-box culling by bounding sphere, per-material colour times texture,
//       one directional light with ambient, Lambert diffuse and a little Blinn specular,
//       unlit materials, optional sun shadow map (2x2 hardware PCF), depth test,
//       back-face culling (mirrored matrices handled), MSAA when the window has it,
//       translucent materials drawn after opaque ones.
//   2D: coloured / textured quads with horizontal fill, alpha and rotation, legacy screen
//       textures by pixel inset, shaped text (see text.h), blended over the 3D view in
//       list order.
//   Textures: PNG / JPEG files under the asset root cached by path, generated textures
//       ("gen:white", "gen:checker", "gen:road", "gen:grass", or registered ones); a missing
//       file is logged once and drawn as a magenta placeholder.
//   Render scale: the 3D view drawn smaller and scaled up under the full-size interface.
//   Read-back: the drawn frame as an Image or a PNG file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/desktop/frame_description.h"
#include "app/desktop/image.h"
#include "platform/asset_dir.h"

namespace mr {
class Log;
}

namespace mr::desktop {

class ModelLibrary;
class TextRasteriser;

/// Renderer settings.
struct RendererOptions {
    std::filesystem::path asset_root = default_asset_dir();  ///< texture paths are under this
    /// The player's data folder: pictures named "data:FILE" (platform/data_picture.h) are
    /// its files, bounded as outside input; empty: such pictures are refused.
    std::filesystem::path data_root;
    bool shadows = true;            ///< sun shadow map (Lighting::shadows switches it per frame)
    int shadow_map_size = 1024;     ///< shadow map edge, texels
    float shadow_distance = 70.0f;  ///< metres in front of the camera that receive shadows
    std::size_t text_cache_bytes = 32u << 20;  ///< bound of the text texture cache, bytes
    bool force_right_to_left = false;          ///< draw all text right to left (layout testing)
    /// Replace built-in models by the files of `asset_root`/models (ModelLibrary::load_directory).
    bool load_model_files = true;
};

/// Counters of the last draw() call.
struct RenderStats {
    int draw_calls = 0;                  ///< GL draw calls, all passes
    int instances = 0;                   ///< 3D primitives drawn (composites expanded)
    int ui_items = 0;                    ///< interface items drawn
    std::size_t text_cache_entries = 0;  ///< text textures held
    std::size_t text_cache_bytes = 0;    ///< their size, bytes
    std::uint64_t text_rasterised = 0;   ///< text blocks shaped since the renderer was made
    glm::ivec2 scene_size{0};            ///< pixels of the 3D view (the window's at scale 1)
};

/// One text of the last frame as it was drawn (window pixels, top-left origin).
struct DrawnText {
    std::string text;          ///< the text item's text
    ReferenceRect box;         ///< its box in window pixels
    ReferenceRect ink;         ///< where its ink landed, window pixels
    int asked_pixel_size = 0;  ///< the size the item asked for
    int pixel_size = 0;        ///< the size fitting chose
    int lines = 0;             ///< lines drawn
    int missing_glyphs = 0;    ///< characters drawn as the missing-glyph box
};

/// The smallest render scale (a quarter of the window's width and height).
inline constexpr float kMinRenderScale = 0.25f;

/// Draws frame descriptions into the current GL context's default framebuffer.
class Renderer {
public:
    /// Builds meshes, the interface's shaders and samplers in the current GL context (the
    /// window's); nullptr (and a log line) when they fail to build. The 3D view's shaders
    /// are built by the second draw() (the first frame is shown sooner), or by the first
    /// one with a 3D view; if they fail, that is logged once and only the interface is
    /// drawn.
    static std::unique_ptr<Renderer> create(const RendererOptions& options, Log& log);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws one frame into a framebuffer of `framebuffer_size` pixels (the window's
    /// drawable size). Call Window::swap() afterwards to show it.
    void draw(const FrameDescription& frame, glm::ivec2 framebuffer_size);
    /// The last drawn frame, read back before the swap; alpha is 255.
    Image read_pixels() const;
    /// Writes the last drawn frame as PNG (call between draw() and Window::swap()).
    bool write_screenshot(const std::filesystem::path& path) const;
    /// Waits until the GL has carried out every command so far, presenting included
    /// (benchmarks: a frame's time is its whole cost, not the time to hand it over).
    void finish();

    /// Composite models; add your own before drawing them.
    ModelLibrary& models();
    /// Text shaping (force right-to-left lives here too).
    TextRasteriser& text();
    /// Makes an image available as texture `key` (for example "gen:house_ad").
    void register_texture(const std::string& key, const Image& image);
    /// Pixel size of a texture (loading it if needed); the placeholder's size when missing.
    glm::ivec2 texture_size(const std::string& key);
    /// Counters of the last frame.
    const RenderStats& stats() const;
    /// Every text of the last frame, in drawing order.
    const std::vector<DrawnText>& drawn_texts() const;

    /// Draws the 3D view at `scale` (clamped to kMinRenderScale..1) of the framebuffer's
    /// width and height into an offscreen target, scaled up (linear filter) under the
    /// interface, which stays at full size. 1 (the default) draws straight into the
    /// window, as before. A driver that refuses the target gets 1 back, logged. The sun's
    /// shadow map shrinks with the scale (RendererOptions::shadow_map_size times the
    /// scale, in steps of 64, at least 256).
    void set_render_scale(float scale);
    float render_scale() const;

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mr::desktop
