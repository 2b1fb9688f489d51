/*
 * Draws a FrameDescription with OpenGL 3.3. In Renderer::draw(), expand_instances() turns the
 * frame's meshes into DrawItems, build_batches() culls and sorts them into instanced batches for
 * the camera and again for the light, and after one upload shadow_pass() and world_pass() draw
 * them; ui_pass() then lays the interface on top. Both batch lists index the same `instances`
 * array, so both must be built before the upload and the passes must follow it. Textures, text
 * bitmaps and model meshes reach GL on first use and stay in Impl, whose destructor releases them,
 * so the GL context must be current for every step.
 */
#include "app/desktop/renderer.h"

// Sections:
//   1. Shaders
//   2. GL helpers (programs, textures)
//   3. Generated textures
//   4. Renderer state (meshes, texture cache, text cache)
//   5. Frame: expanding instances, shadow pass, world pass
//   6. Frame: interface pass
//   7. Read-back

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/desktop/meshes.h"
#include "app/desktop/models.h"
#include "app/desktop/text.h"
#include "platform/asset_path.h"
#include "platform/data_picture.h"
#include "platform/log.h"

namespace mr::desktop {
namespace {

// ---- 1. Shaders ---------------------------------------------------------------------------

constexpr const char* kWorldVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in mat4 i_model;
layout(location = 7) in vec3 i_normal0;
layout(location = 8) in vec3 i_normal1;
layout(location = 9) in vec3 i_normal2;
layout(location = 10) in vec4 i_colour;
layout(location = 11) in vec4 i_params;  // unlit, repeat u, repeat v, -
uniform mat4 u_view_projection;
uniform mat4 u_light_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_colour;
out vec4 v_light_position;
flat out float v_unlit;
void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(i_normal0, i_normal1, i_normal2) * a_normal;
    v_uv = a_uv * i_params.yz;
    v_colour = i_colour;
    v_unlit = i_params.x;
    v_light_position = u_light_view_projection * world;
    gl_Position = u_view_projection * world;
}
)";

// One directional light plus ambient. A fragment outside the shadow map's square or past its far
// end keeps lit = 1, so the world beyond the map is drawn without shadow rather than dark. The
// bias runs from 0.0008 where the surface faces the light up to nearly 0.0028 at a grazing angle,
// where one shadow texel spans more depth and a surface would otherwise shadow itself. The output
// alpha is that of the base colour, untouched by light, because the blending of translucent
// batches relies on it.
constexpr const char* kWorldFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_colour;
in vec4 v_light_position;
flat in float v_unlit;
uniform sampler2D u_texture;
uniform sampler2DShadow u_shadow_map;
uniform int u_shadows;
uniform vec3 u_to_light;
uniform vec3 u_light_colour;
uniform vec3 u_ambient;
uniform vec3 u_camera_position;
out vec4 o_colour;
void main() {
    vec4 base = texture(u_texture, v_uv) * v_colour;
    if (v_unlit > 0.5) {
        o_colour = base;
        return;
    }
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    float diffuse = max(dot(n, u_to_light), 0.0);
    float lit = 1.0;
    if (u_shadows == 1 && diffuse > 0.0) {
        vec3 p = v_light_position.xyz / v_light_position.w * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            float bias = 0.0008 + 0.002 * (1.0 - diffuse);
            lit = texture(u_shadow_map, vec3(p.xy, p.z - bias));
        }
    }
    vec3 view = normalize(u_camera_position - v_world);
    vec3 halfway = normalize(u_to_light + view);
    float specular = pow(max(dot(n, halfway), 0.0), 32.0) * 0.2 * lit;
    vec3 colour = base.rgb * (u_ambient + u_light_colour * diffuse * lit) + u_light_colour * specular;
    o_colour = vec4(colour, base.a);
}
)";

// Uses locations 0 and 3 as the world shader does, so the same vertex arrays and bind_instances()
// feed both programs; the other attributes are left unread here. If the position or the model
// matrix moves to another location, both shaders must change together.
constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 3) in mat4 i_model;
uniform mat4 u_light_view_projection;
void main() { gl_Position = u_light_view_projection * i_model * vec4(a_position, 1.0); }
)";

// Has no output because the shadow framebuffer has no colour attachment; GL writes the depth by
// itself.
constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// Maps window pixels, y down, to clip space, y up: with u_screen = (1280, 720) the point (640, 0)
// becomes (0, 1), the middle of the top edge. u_screen must be the size of the viewport that
// ui_pass() sets, or everything is stretched.
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;  // framebuffer pixels, y down
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    v_uv = a_uv;
    v_colour = a_colour;
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Serves pictures and text alike: a text texture samples as white with its coverage in alpha, so
// the vertex colour tints it just as it tints a picture. That is why ui_pass() needs no change of
// program between items.
constexpr const char* kUiFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() { o_colour = texture(u_texture, v_uv) * v_colour; }
)";

// ---- 2. GL helpers ------------------------------------------------------------------------

GLuint compile(GLenum kind, const char* source, Log& log) {
    // Returns 0 after logging the driver's message; GL gives no shader the name 0, so callers can
    // test the result as a flag. A shader that compiled belongs to the caller.
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> text{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log.errorf("renderer: shader does not compile: {}", text.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link_program(const char* vertex, const char* fragment, Log& log) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, log);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, log);
    // Both stages have been compiled by now, so a single run logs the errors of both. The one that
    // did compile must be deleted here, as no program will own it.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Only marks the shaders: GL keeps an attached shader until its program goes, so deleting the
    // program later frees all three.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> text{};
        glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log.errorf("renderer: shader program does not link: {}", text.data());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The full-size level only; Impl::world_texture() adds the mipmap chain when the 3D view
// first samples the texture.
GLuint upload_rgba(const Image& image) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    // With the default maximum level of 1000 and only level 0 present, the texture would count as
    // incomplete under a mipmapping filter such as world_sampler's and would not show its picture.
    // Level 0 as the maximum makes it complete until world_texture() adds the chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return id;
}

// Coverage as a texture that samples as white with alpha = coverage.
GLuint upload_coverage(const TextBitmap& bitmap) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The bitmap has one byte per pixel and no padding. At GL's default alignment of 4, a row 5
    // pixels wide would be read as 8 bytes and each further row would start 3 bytes late, which
    // slants the text.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, bitmap.width, bitmap.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 bitmap.coverage.data());
    // One red byte per texel takes a quarter of the room of RGBA. The swizzle feeds constant ones
    // to the colour channels and red to alpha, so the shared interface shader needs no case for
    // text.
    const std::array<GLint, 4> swizzle{GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return id;
}

// ---- 3. Generated textures ----------------------------------------------------------------

// Small deterministic noise so generated textures look the same on every run.
float hash_noise(int x, int y) {
    // Unsigned arithmetic wraps by definition, so the large products give the same bits on each
    // platform; with signed ints the overflow would be undefined. The low 16 bits divided by 65535
    // give a value from 0 to 1, both ends included.
    auto h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Fills a square of `size` pixels a side by asking `pixel` for the colour at each x and y, so the
// colours may well differ from pixel to pixel. They are clamped to 0..1 first, since a cast of a
// larger value to a byte would not be defined. Adding 0.5 before the cast rounds to the nearest:
// 0.5 becomes 127.5 + 0.5 = 128.
Image solid_image(int size, const std::function<glm::vec4(int, int)>& pixel) {
    Image image;
    image.width = size;
    image.height = size;
    image.pixels.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const glm::vec4 c = glm::clamp(pixel(x, y), 0.0f, 1.0f) * 255.0f + 0.5f;
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = static_cast<std::uint8_t>(c.a);
        }
    }
    return image;
}

// Gives nullopt for a key it does not know, which texture() answers with the placeholder. The
// "gen:white" and "gen:placeholder" keys must stay: the first stands for an empty texture name,
// and the second is what texture() falls back on for everything it cannot load.
std::optional<Image> generated_image(const std::string& key) {
    if (key == "gen:white") return solid_image(1, [](int, int) { return glm::vec4(1.0f); });
    if (key == "gen:placeholder") {
        return solid_image(8, [](int x, int y) {
            return ((x / 4 + y / 4) % 2) ? glm::vec4(1, 0, 1, 1) : glm::vec4(0.1f, 0, 0.1f, 1);
        });
    }
    if (key == "gen:checker") {
        return solid_image(64, [](int x, int y) {
            return ((x / 8 + y / 8) % 2) ? glm::vec4(0.85f, 0.85f, 0.85f, 1)
                                         : glm::vec4(0.55f, 0.55f, 0.55f, 1);
        });
    }
    if (key == "gen:road") {
        // One road segment along V: kerb-white edge lines, dashed yellow centre line.
        return solid_image(128, [](int x, int y) {
            const float n = hash_noise(x, y) * 0.06f;
            glm::vec4 c{0.25f + n, 0.25f + n, 0.27f + n, 1.0f};
            if (x < 4 || x >= 124) c = {0.9f, 0.9f, 0.88f, 1.0f};
            // The centre line covers the columns 62 to 65. Its dashes fill 36 of each 64 rows, so
            // the 128 rows hold exactly two periods and the pattern joins up where the texture
            // repeats along V.
            if (x >= 62 && x < 66 && (y % 64) < 36) c = {0.95f, 0.78f, 0.1f, 1.0f};
            return c;
        });
    }
    if (key == "gen:grass") {
        return solid_image(128, [](int x, int y) {
            // Two scales of noise: up to 0.12 from texel to texel and up to 0.08 for blocks of 8 x
            // 8 texels, which reads as patches. The sum stays at or below 0.2, so green runs from
            // 0.52 to 0.72 without clamping.
            const float n = hash_noise(x, y) * 0.12f + hash_noise(x / 8, y / 8) * 0.08f;
            return glm::vec4(0.27f + n * 0.5f, 0.52f + n, 0.2f + n * 0.3f, 1.0f);
        });
    }
    return std::nullopt;
}

// Per-instance data, matching the world shader's attributes 3..11.
struct InstanceData {
    // 33 floats without padding, 132 bytes a record. expand_instances() copies the GLM matrices in
    // with memcpy, column after column, and bind_instances() spells out the same sizes, so a
    // changed field type or length has to be followed in both places and in the shaders.
    std::array<float, 16> model;
    std::array<float, 9> normal;
    std::array<float, 4> colour;
    std::array<float, 4> params;
};

// The position in this array is the index of the mesh in Impl::meshes, and expand_instances() uses
// the enumerator's own value as that index. The order here therefore has to match the values of
// Primitive, and a new primitive must be added in its right place.
constexpr std::array<Primitive, 5> kPrimitives{
    Primitive::box, Primitive::cylinder, Primitive::sphere, Primitive::capsule, Primitive::plane};

// Bare GL names without a destructor: copies refer to the same objects, and ~Impl() is what
// deletes them.
struct GpuMesh {
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei index_count = 0;
};

// An id of 0 stands for a text whose bitmap came out empty; it is cached like the others so that
// it is not rendered again. The cache owns the GL texture, and copies of this struct only borrow
// it for the frame.
struct TextTexture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
    InkBox ink;              // where the bitmap has ink
    int lines = 0;           // lines after wrapping
    int missing_glyphs = 0;  // characters drawn as the missing-glyph box
};

// What fitting chose for a text in a box: the size and the wrap width.
struct FitChoice {
    // A max_width of 0 asks for no wrapping. When `fits` is false even the smallest allowed size
    // overflowed the box; the text is still drawn at the size given here.
    int pixel_size = 0;
    int max_width = 0;
    bool fits = true;
};

// Several names can hold the same id, because each picture that cannot be loaded gets the
// placeholder's entry.
struct TextureEntry {
    GLuint id = 0;
    int width = 0;
    int height = 0;
};

// One instance ready to draw, with what batches it.
struct DrawItem {
    // An index into Impl::meshes, so a model file's mesh has a value past those of the Primitive
    // enumerators.
    int primitive;
    GLuint texture;
    bool translucent;
    bool mirrored;
    bool casts_shadow;
    glm::vec3 centre;  // bounding sphere, world space
    float radius;
    InstanceData data;
};

// A run of `count` records from `first` on in Impl::instances, drawn by one call. In the shadow
// list the texture and the two flags are just those of the run's first item, since items that
// differ in them are merged there.
struct Batch {
    int primitive;
    GLuint texture;
    bool translucent;
    bool mirrored;
    int first;
    int count;
};

// Pixels, texture coordinates and colour, in the layout that build() describes to GL for the
// interface shader's attributes 0 to 2.
struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
};

// Counted in vertices, six to a quad, not in quads.
struct UiBatch {
    GLuint texture;
    int first;
    int count;
};

}  // namespace

// ---- 4. Renderer state --------------------------------------------------------------------

struct Renderer::Impl {
    // Borrowed from the caller of create(), so it has to outlive the renderer.
    Log* log = nullptr;
    RendererOptions options;
    ModelLibrary models;
    std::unique_ptr<TextRasteriser> text;
    // Its eviction callback keeps a reference to this Impl, so the Impl must stay at one address;
    // the unique_ptr in Renderer sees to that.
    std::unique_ptr<LruCache<TextKey, TextTexture, TextKeyHash>> text_cache;
    // Text textures evicted while a frame is built: the frame's batched interface draw may
    // still use them, so they are deleted after it (delete_retired_text()).
    std::vector<GLuint> retired_text;
    // Set back to zero at the start of each draw(), then added to by the passes.
    RenderStats stats;

    GLuint world_program = 0;
    GLuint shadow_program = 0;
    GLuint ui_program = 0;
    bool programs_failed = false;  // the 3D programs did not build (logged once)
    // Set by the first draw(). From then on a frame without meshes takes the time to build the 3D
    // programs, which the first frame leaves out so that it shows sooner.
    bool drawn_once = false;
    // The unit primitives first (in kPrimitives order), then the model files' meshes in
    // ModelLibrary::meshes() order, uploaded as they appear (sync_meshes()).
    std::vector<GpuMesh> meshes;
    // Holds the records of both passes, the camera's first and the light's after them, and is
    // refilled for each 3D frame.
    GLuint instance_buffer = 0;
    GLuint ui_vao = 0;
    GLuint ui_buffer = 0;
    // A bound sampler object overrides the filter and wrap settings stored in the texture. That
    // lets one picture repeat with mipmaps in the 3D view and clamp without them in the interface.
    GLuint world_sampler = 0;
    GLuint ui_sampler = 0;
    GLuint shadow_texture = 0;
    GLuint shadow_fbo = 0;
    int shadow_size = 0;  // texels along an edge of the shadow map in use
    // The 3D view drawn smaller than the window (render scale below 1), then scaled up.
    float render_scale = 1.0f;
    // Zero until a frame is first drawn below full scale; then kept from frame to frame for as
    // long as the target's size stays the same.
    GLuint scene_fbo = 0;
    GLuint scene_colour = 0;
    GLuint scene_depth = 0;
    glm::ivec2 scene_size{0};
    GLint window_samples = 0;  // of the default framebuffer
    std::unordered_map<std::string, TextureEntry> textures;
    // Each id once, which `textures` cannot promise because names share the placeholder. The
    // destructor goes by this set and so deletes each texture a single time.
    std::set<GLuint> owned_textures;
    // Textures the 3D view has sampled, which have their mipmap chain. The interface
    // samples only the full-size level, so a picture shown only there never builds one
    // (building it runs a GL blit, which software GL compiles on first use: most of the
    // first frame's time).
    std::set<GLuint> mipmapped;
    std::set<std::string> unknown_models;  // logged once each
    // The window size of the last draw(), used by read_pixels(). It is 0 x 0 before the first
    // frame, and the image read back is then empty.
    glm::ivec2 last_size{0};

    // The lists from here on are working storage for one frame. They are members so that their
    // capacity carries over and a steady scene stops allocating after a few frames.
    std::vector<DrawItem> items;
    std::vector<InstanceData> instances;
    std::vector<Batch> batches;         // world pass, inside the camera's view
    std::vector<Batch> shadow_batches;  // shadow pass, casters inside the light's box
    std::vector<int> order;
    std::vector<float> view_depth;  // per item, for the world pass's front-to-back order
    std::vector<UiVertex> ui_vertices;
    std::vector<UiBatch> ui_batches;

    // Needs the GL context to be current. GL ignores the name 0 in these calls, so an Impl whose
    // build() stopped halfway is released in the same way.
    ~Impl() {
        // Must come first and by hand: retired_text is declared after text_cache and would be
        // destroyed before it, leaving the callback a dead vector to push into. The next line then
        // deletes the ids retired here.
        text_cache.reset();  // retires text textures through the eviction callback
        delete_retired_text();
        for (GLuint id : owned_textures) glDeleteTextures(1, &id);
        for (GpuMesh& m : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vertices);
            glDeleteBuffers(1, &m.indices);
        }
        glDeleteBuffers(1, &instance_buffer);
        glDeleteVertexArrays(1, &ui_vao);
        glDeleteBuffers(1, &ui_buffer);
        glDeleteSamplers(1, &world_sampler);
        glDeleteSamplers(1, &ui_sampler);
        if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
        if (shadow_texture) glDeleteTextures(1, &shadow_texture);
        delete_scene_target();
        glDeleteProgram(world_program);
        glDeleteProgram(shadow_program);
        glDeleteProgram(ui_program);
    }

    bool build();
    GpuMesh upload_mesh(const MeshData& data);
    void sync_meshes();
    void build_shadow_map(int size);
    bool build_3d_programs();
    void fit_shadow_map();
    bool bind_scene_target(glm::ivec2 size);
    void delete_scene_target();
    const TextureEntry& texture(const std::string& key);
    GLuint world_texture(const std::string& key);
    TextureEntry add_texture(const std::string& key, const Image& image);
    std::optional<Image> data_folder_picture(const std::string& name);
    void expand_instances(const FrameDescription& frame);
    void build_batches(const glm::mat4& clip, bool shadow, std::vector<Batch>& out);
    glm::mat4 light_matrix(const FrameDescription& frame) const;
    void upload_instances();
    void bind_instances(int first);
    void shadow_pass(const glm::mat4& light_view_projection);
    void world_pass(const FrameDescription& frame, glm::ivec2 size,
                    const glm::mat4& view_projection, const glm::mat4& light_view_projection,
                    bool shadows);
    void ui_pass(const FrameDescription& frame, glm::ivec2 size, GLuint scene = 0);
    void push_quad(GLuint texture, const std::array<glm::vec2, 4>& corners, glm::vec4 uv,
                   glm::vec4 colour);
    TextTexture text_texture(const TextItem& item, int pixel_size, int max_width = 0);
    FitChoice fit_text(const TextItem& item, const ReferenceRect& box, int pixel_size,
                       int floor_size);
    // Fitting results by text, sizes and box (cleared when it grows large).
    std::unordered_map<std::string, FitChoice> fits;
    std::set<std::string> overflow_logged;  // texts that fit nowhere, logged once each
    // Refilled by each ui_pass() with the texts it placed, their ink and the sizes asked for and
    // used.
    std::vector<DrawnText> drawn_texts;
    void delete_retired_text() {
        if (!retired_text.empty())
            glDeleteTextures(static_cast<GLsizei>(retired_text.size()), retired_text.data());
        retired_text.clear();
    }
};

GpuMesh Renderer::Impl::upload_mesh(const MeshData& data) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.indices);
    // The index buffer's binding is stored in the vertex array itself, so it has to be bound while
    // m.vao is bound, and the vertex array has to be released before another index buffer is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.index_count = static_cast<GLsizei>(data.indices.size());
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // The per-instance attributes are only switched on here, with a divisor of 1 so that they
    // advance once per instance. They get their buffer and offsets from bind_instances(), which
    // must run before a mesh is drawn.
    for (GLuint loc = 3; loc <= 11; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    return m;
}

// Relies on both lists only growing at the end: loaded mesh k sits at kPrimitives.size() + k, so
// with five primitives loaded mesh 2 is meshes[7]. It has to run after the models were asked for,
// since that can read files and add meshes, and before a pass indexes `meshes`.
void Renderer::Impl::sync_meshes() {
    const std::vector<MeshData>& loaded = models.meshes();
    while (meshes.size() < kPrimitives.size() + loaded.size()) {
        meshes.push_back(upload_mesh(loaded[meshes.size() - kPrimitives.size()]));
    }
}

bool Renderer::Impl::build() {
    // The interface program now; the 3D ones once the first frame is shown (the launch
    // screen is 2D), or when a 3D view comes first.
    ui_program = link_program(kUiVertex, kUiFragment, *log);
    // The only failure that makes create() return null, as nothing at all can be drawn without the
    // interface program. A shadow map or 3D program that fails merely leaves its part out.
    if (!ui_program) return false;

    glGenBuffers(1, &instance_buffer);
    for (std::size_t i = 0; i < kPrimitives.size(); ++i) {
        // Round enough for the game's flat-shaded look, light on a software rasteriser.
        const int segments = kPrimitives[i] == Primitive::cylinder ? 20 : 16;
        meshes.push_back(upload_mesh(make_primitive_mesh(kPrimitives[i], segments)));
    }
    glBindVertexArray(0);

    glGenVertexArrays(1, &ui_vao);
    glBindVertexArray(ui_vao);
    glGenBuffers(1, &ui_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, ui_buffer);
    const auto ui_stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    // Each pointer call records ui_buffer in the vertex array, so ui_pass() can later give that
    // same buffer new storage without describing the layout again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, ui_stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ui_stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ui_stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);

    glGenSamplers(1, &world_sampler);
    // Repeating is what lets Material::texture_repeat tile a picture: the vertex shader multiplies
    // the coordinates past 1.
    glSamplerParameteri(world_sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(world_sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(world_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(world_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenSamplers(1, &ui_sampler);
    glSamplerParameteri(ui_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(ui_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Interface textures may lack mipmaps (text never has them).
    glSamplerParameteri(ui_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(ui_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // When shadows are switched off in the options shadow_fbo stays 0, and that is the sign by
    // which fit_shadow_map() and draw() skip them.
    if (options.shadows) build_shadow_map(options.shadow_map_size);

    glUseProgram(ui_program);
    glUniform1i(glGetUniformLocation(ui_program, "u_texture"), 0);
    glUseProgram(0);
    return true;
}

bool Renderer::Impl::build_3d_programs() {
    // Can be called each frame: once the programs exist, or once they have failed, it returns
    // straight away, so a failure is logged and paid for a single time.
    if (world_program && shadow_program) return true;
    if (programs_failed) return false;
    world_program = link_program(kWorldVertex, kWorldFragment, *log);
    shadow_program = link_program(kShadowVertex, kShadowFragment, *log);
    if (!world_program || !shadow_program) {
        log->error("renderer: the 3D view's shaders do not build; drawing the interface only");
        programs_failed = true;
        return false;
    }
    glUseProgram(world_program);
    // Sampler uniforms are stored in the program, so setting them once is enough: unit 0 for the
    // picture and unit 1 for the shadow map. world_pass() binds its textures to these same units.
    glUniform1i(glGetUniformLocation(world_program, "u_texture"), 0);
    glUniform1i(glGetUniformLocation(world_program, "u_shadow_map"), 1);
    glUseProgram(0);
    return true;
}

void Renderer::Impl::build_shadow_map(int wanted) {
    const int size = std::clamp(wanted, 256, 8192);
    glGenTextures(1, &shadow_texture);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With the compare mode on, a lookup returns the outcome of the depth test instead of the
    // stored depth, which the shader's sampler2DShadow requires. Together with the linear filter
    // it commonly blends the outcomes of neighbouring texels, which softens the shadow's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
    // The framebuffer has depth only. A draw or read buffer that names a missing colour attachment
    // would make it incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves the window's framebuffer bound, which is why draw() calls fit_shadow_map() before it
    // binds the target for the 3D view.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        log->error("renderer: shadow map framebuffer incomplete; shadows off");
        glDeleteFramebuffers(1, &shadow_fbo);
        glDeleteTextures(1, &shadow_texture);
        shadow_fbo = 0;
        shadow_texture = 0;
    }
    shadow_size = size;
}

// Below full render scale the shadow map shrinks with the view (in steps of 64 texels,
// at least 256), so a shadow texel covers about as many pixels as at full scale; its
// clearing and drawing are a fixed cost the smaller view would otherwise still pay.
void Renderer::Impl::fit_shadow_map() {
    if (!shadow_fbo) return;
    // The same limits as in build_shadow_map(). Without them an option of 100 would be compared
    // with a shadow_size of 256, never match, and have the map rebuilt each frame.
    const int full = std::clamp(options.shadow_map_size, 256, 8192);
    // With a full size of 2048 and a scale of 0.7, 2048 * 0.7 / 64 = 22.4 rounds to 22, and 22 *
    // 64 gives 1408 texels. The steps of 64 also let small changes of scale pass without a new
    // map.
    const int wanted =
        render_scale >= 1.0f
            ? full
            : std::max(256, static_cast<int>(std::lround(full * render_scale / 64.0f)) * 64);
    if (wanted == shadow_size) return;
    glDeleteFramebuffers(1, &shadow_fbo);
    glDeleteTextures(1, &shadow_texture);
    build_shadow_map(wanted);
}

TextureEntry Renderer::Impl::add_texture(const std::string& key, const Image& image) {
    if (auto it = textures.find(key); it != textures.end() && owned_textures.count(it->second.id)) {
        // A key that was missing holds the shared placeholder: other keys still draw it, so
        // it stays (it is deleted with the renderer). Only a texture of this key alone goes.
        const GLuint old = it->second.id;
        const bool shared = std::any_of(textures.begin(), textures.end(), [&](const auto& other) {
            return other.first != key && other.second.id == old;
        });
        if (!shared) {
            glDeleteTextures(1, &old);
            owned_textures.erase(old);
            // GL may give a deleted name to the next texture. A leftover entry would make
            // world_texture() believe that the new texture has its mipmaps already.
            mipmapped.erase(old);
        }
    }
    TextureEntry entry{upload_rgba(image), image.width, image.height};
    owned_textures.insert(entry.id);
    textures[key] = entry;
    return entry;
}

// Loads a picture the first time its name is asked for and answers from the map afterwards. A name
// that fails is stored too, with the placeholder, so the disk is tried and the error logged once.
// The reference points into the map, where it stays valid across later insertions, but
// register_texture() can change the entry behind it.
const TextureEntry& Renderer::Impl::texture(const std::string& key) {
    // An empty name means plain white, so that the item's colour shows unchanged. The conditional
    // yields a temporary string, which the reference keeps alive to the end of the function.
    const std::string& name = key.empty() ? std::string("gen:white") : key;
    if (auto it = textures.find(name); it != textures.end()) return it->second;
    std::optional<Image> image;
    // The form of the name picks the source: "gen:" pictures are made in code, data pictures come
    // from the player's folder, and the rest is looked up under the asset root.
    if (name.rfind("gen:", 0) == 0) {
        image = generated_image(name);
    } else if (is_data_picture(name)) {
        image = data_folder_picture(name);
    } else if (std::string why; const auto path = asset_file(options.asset_root, name, why)) {
        image = load_image(*path);
    } else {
        // Picture names come from scene data; they never reach files outside the assets.
        log->errorf("renderer: texture {} is refused: {}", name, why);
    }
    if (image) {
        add_texture(name, *image);
        return textures[name];
    }
    log->errorf("renderer: missing texture {}; drawing a placeholder", name);
    // A copy, because the next line inserts into the same map. The nested call ends after one
    // level, as generated_image() knows this key; if it did not, the call would repeat itself
    // without end.
    const TextureEntry placeholder = texture("gen:placeholder");
    textures[name] = placeholder;  // shared id, logged once
    return textures[name];
}

// A picture of the player's data folder (a downloaded image): one plain file of the folder,
// bounded before it is decoded.
std::optional<Image> Renderer::Impl::data_folder_picture(const std::string& name) {
    std::string why;
    const auto file = data_picture_file(options.data_root, name, why);
    if (!file) {
        log->errorf("renderer: picture {} is refused: {}", name, why);
        return std::nullopt;
    }
    std::optional<Image> image =
        load_image_bounded(*file, kDataPictureMaxBytes, kDataPictureMaxSide);
    if (!image)
        log->errorf("renderer: picture {} is refused: not an image of at most {} x {} pixels", name,
                    kDataPictureMaxSide, kDataPictureMaxSide);
    return image;
}

GLuint Renderer::Impl::world_texture(const std::string& key) {
    const GLuint id = texture(key).id;
    // `second` is true only when the id is new to the set, so the chain is built once per texture
    // and not once per name: names that share the placeholder share its mipmaps as well. Binding
    // here changes the active unit's texture, which is harmless while instances are expanded,
    // since world_pass() binds its own later.
    if (mipmapped.insert(id).second) {
        glBindTexture(GL_TEXTURE_2D, id);
        // The chain is built up to the maximum level: open it first.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    return id;
}

// ---- 5. Frame: instances, shadows, world --------------------------------------------------

namespace {

// A part's model-space matrix under the instance's node poses: its own node's pose about
// the node's pivot, then the whole model's (the pose of node ""). A moving part is still
// one instance record of its mesh, so it batches with the rest.
glm::mat4 posed_part(const std::vector<NodePose>& poses, const ModelPart& part) {
    glm::mat4 local = part.local;
    for (const NodePose& pose : poses) {
        // A part without a node is left out on purpose. Its empty name would match the pose of
        // node "" here, and that pose would be applied a second time in the loop below.
        if (!part.node.empty() && pose.node == part.node) {
            local = node_pose_matrix(pose, part.pivot) * local;
            break;
        }
    }
    for (const NodePose& pose : poses) {
        // Matrices act from right to left: the part is placed in the model, swung about its own
        // pivot, and then moved with the whole model. Swapping the factors would turn the part
        // about a pivot that has already moved.
        if (pose.node.empty()) return node_pose_matrix(pose, glm::vec3(0.0f)) * local;
    }
    return local;
}

}  // namespace

// Makes one DrawItem for a primitive and one per part for a composite model, without culling; that
// is left to build_batches(), which needs the same items for both the camera and the light.
void Renderer::Impl::expand_instances(const FrameDescription& frame) {
    items.clear();
    // `mesh` indexes `meshes`: a primitive, or kPrimitives.size() + a loaded mesh.
    auto add = [&](int mesh, const glm::mat4& world, glm::vec4 colour, GLuint tex, bool unlit,
                   glm::vec2 repeat, bool casts_shadow) {
        DrawItem item{};
        item.primitive = mesh;
        item.texture = tex;
        // The threshold lies a little under 1 because alphas are multiplied together, and a
        // rounding error should not push an opaque surface into the blended batches.
        item.translucent = colour.a < 0.999f;
        const glm::mat3 linear(world);
        // A negative determinant means that the matrix mirrors, which reverses the winding of the
        // triangles. world_pass() then swaps the front face; otherwise back-face culling would
        // remove the sides that should be seen.
        item.mirrored = glm::determinant(linear) < 0.0f;
        item.casts_shadow = casts_shadow && !unlit;
        // Unit primitives fit a sphere of radius 0.87 (the box corner); the capsule is 2 tall.
        const float scale =
            std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
        // The sphere sits at the mesh's origin rather than at its middle, and the radii below are
        // measured from there too. A mesh far off its origin just gets a larger sphere, which
        // costs some culling but does not lose it.
        item.centre = glm::vec3(world[3]);
        const int loaded = mesh - static_cast<int>(kPrimitives.size());
        // The longest axis of the matrix covers uneven scaling: a unit box scaled by (2, 1, 4)
        // gets the radius 4 * 0.87 = 3.48. The box corner lies at the square root of 0.75, about
        // 0.866, rounded up here.
        item.radius = scale * (loaded >= 0 ? models.mesh_radius(loaded)
                               : mesh == static_cast<int>(Primitive::capsule) ? 1.0f
                                                                              : 0.87f);
        // The inverse transpose keeps normals perpendicular to a surface that is scaled unevenly,
        // which the plain matrix would tilt. Their length may change; the fragment shader
        // normalises them.
        const glm::mat3 normal = glm::transpose(glm::inverse(linear));
        std::memcpy(item.data.model.data(), glm::value_ptr(world), sizeof(float) * 16);
        std::memcpy(item.data.normal.data(), glm::value_ptr(normal), sizeof(float) * 9);
        item.data.colour = {colour.r, colour.g, colour.b, colour.a};
        item.data.params = {unlit ? 1.0f : 0.0f, repeat.x, repeat.y, 0.0f};
        items.push_back(item);
    };
    const GLuint white = world_texture("gen:white");
    for (const MeshInstance& mesh : frame.meshes) {
        const Material& m = mesh.material;
        if (mesh.primitive != Primitive::model) {
            add(static_cast<int>(mesh.primitive), mesh.world, m.base_colour,
                world_texture(m.texture), m.unlit, m.texture_repeat, m.casts_shadow);
            continue;
        }
        const CompositeModel* model = models.use(mesh.model);
        // Poses name the nodes of the model that was asked for, so they are dropped below when the
        // fallback takes its place.
        bool posed = !mesh.node_poses.empty();
        if (!model && !mesh.fallback_model.empty()) {
            model = models.use(mesh.fallback_model);  // drawn as built
            posed = false;
        }
        // The distance runs from the camera to the instance's origin, not to its nearest part. The
        // poses stay in force for the far version, whose parts move as well where they carry the
        // same node names.
        if (model && model->far &&
            glm::distance(glm::vec3(mesh.world[3]), frame.camera.position) > model->far_distance) {
            model = model->far;  // few polygons where it covers few pixels
        }
        if (!model) {
            const std::string& name =
                mesh.fallback_model.empty() ? mesh.model : mesh.fallback_model;
            // Each instance of the unknown model still gets its magenta box; only the log line is
            // held to one per name.
            if (unknown_models.insert(name).second) {
                log->errorf("renderer: unknown model {}; drawing a placeholder box", name);
            }
            add(static_cast<int>(Primitive::box), mesh.world, {1, 0, 1, 1}, white, true, {1, 1},
                false);
            continue;
        }
        for (const ModelPart& part : model->parts) {
            glm::vec4 colour = part.colour;
            GLuint picture = white;
            if (part.paintable) {
                // A paint picture (a bus's livery) replaces the paint; else a paint colour.
                const std::string& own = part.paint_group == 1 && !m.second_texture.empty()
                                             ? m.second_texture
                                             : m.texture;
                if (!own.empty()) {
                    // White lets the picture show in its own colours, while the part's alpha is
                    // kept so that a see-through part stays see-through. A part of group 1 uses
                    // the first picture when the instance has no second one.
                    colour = glm::vec4(1.0f, 1.0f, 1.0f, part.colour.a);
                    picture = world_texture(own);
                } else if (m.paint.a > 0.0f) {
                    // The alpha of the paint only says whether it is set: at 0 the part keeps its
                    // built-in colour, and above 0 the alpha still comes from the part.
                    colour = glm::vec4(glm::vec3(m.paint), part.colour.a);
                }
            }
            const int drawn = part.mesh >= 0 ? static_cast<int>(kPrimitives.size()) + part.mesh
                                             : static_cast<int>(part.primitive);
            const glm::mat4 local = posed ? posed_part(mesh.node_poses, part) : part.local;
            // The part is placed in the model first and then in the world. The base colour tints
            // every part, painted or not, and an alpha below 1 in it makes the whole model
            // translucent. Parts of a model keep a repeat of 1, whatever the material asks for.
            add(drawn, mesh.world * local, colour * m.base_colour, picture, part.unlit || m.unlit,
                {1, 1}, m.casts_shadow);
        }
    }
    sync_meshes();  // meshes of model files read during this frame
}

namespace {

// Whether a sphere is at least partly inside the clip volume of `clip` (planes taken from
// the matrix rows).
bool sphere_visible(const glm::mat4& clip, glm::vec3 centre, float radius) {
    // Sums of matrix rows give the six planes: clip.x >= -clip.w, for one, is the same as dot(r3 +
    // r0, p) >= 0. All of them face inwards, so a centre that lies more than the radius behind one
    // plane is wholly outside. Near a corner of the volume a sphere can pass though nothing of it
    // shows, which costs a draw but drops nothing visible.
    const glm::vec4 r0 = glm::row(clip, 0);
    const glm::vec4 r1 = glm::row(clip, 1);
    const glm::vec4 r2 = glm::row(clip, 2);
    const glm::vec4 r3 = glm::row(clip, 3);
    for (const glm::vec4& plane : {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2}) {
        const float length = glm::length(glm::vec3(plane));
        // A plane without a normal, as a projection without a far limit can give, says nothing
        // about the side and would divide by zero.
        if (length < 1e-9f) continue;
        if ((glm::dot(glm::vec3(plane), centre) + plane.w) / length < -radius) return false;
    }
    return true;
}

}  // namespace

// Culls the items against `clip`, sorts what is left so equal meshes and textures sit
// together, and appends their instance data as batches.
void Renderer::Impl::build_batches(const glm::mat4& clip, bool shadow, std::vector<Batch>& out) {
    // Clears its own output but only appends to `instances`, because the camera's and the light's
    // records share that array. draw() empties it once before the first of the two calls.
    out.clear();
    order.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (shadow && (!item.casts_shadow || item.translucent)) continue;
        if (sphere_visible(clip, item.centre, item.radius)) order.push_back(static_cast<int>(i));
    }
    // Within a batch, opaque instances go front to back (nearest first), so the depth test
    // throws away the hidden pixels of the later ones before they are shaded; translucent
    // ones go back to front so they blend over what lies behind them.
    if (!shadow) {
        view_depth.resize(items.size());
        // The bottom row of the matrix gives a point's clip w, which under a perspective
        // projection is its depth along the view direction. One dot product per item is enough,
        // with no need to transform the centre in full. GLM stores columns, hence clip[column][3].
        const glm::vec4 w_row(clip[0][3], clip[1][3], clip[2][3], clip[3][3]);
        for (int index : order) {
            const DrawItem& item = items[static_cast<std::size_t>(index)];
            view_depth[static_cast<std::size_t>(index)] =
                glm::dot(w_row, glm::vec4(item.centre, 1.0f));
        }
    }
    // The keys run from the costliest change of state to the cheapest. The stable sort keeps ties
    // in the order of the frame, so items at equal depth do not swap places from one frame to the
    // next.
    std::stable_sort(order.begin(), order.end(), [&](int ia, int ib) {
        const DrawItem& a = items[static_cast<std::size_t>(ia)];
        const DrawItem& b = items[static_cast<std::size_t>(ib)];
        // Opaque before translucent is more than a saving: world_pass() switches blending on at
        // the first translucent batch and leaves it on for the rest of the list.
        if (a.translucent != b.translucent) return !a.translucent;
        if (a.primitive != b.primitive) return a.primitive < b.primitive;
        if (shadow) return false;  // depth only: texture and winding do not matter
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.mirrored != b.mirrored) return !a.mirrored;
        const float da = view_depth[static_cast<std::size_t>(ia)];
        const float db = view_depth[static_cast<std::size_t>(ib)];
        return a.translucent ? da > db : da < db;
    });
    for (int index : order) {
        const DrawItem& item = items[static_cast<std::size_t>(index)];
        // Since the list is sorted, comparing with the last batch is enough. Boxes in three
        // pictures make three batches for the camera but a single one for the light, where only
        // the mesh counts.
        const bool same = !out.empty() && out.back().primitive == item.primitive &&
                          (shadow || (out.back().texture == item.texture &&
                                      out.back().translucent == item.translucent &&
                                      out.back().mirrored == item.mirrored));
        if (!same) {
            // The current size of `instances` is where this item's record is about to go, so the
            // batch must be opened before the push_back below.
            out.push_back({item.primitive, item.texture, item.translucent, item.mirrored,
                           static_cast<int>(instances.size()), 0});
        }
        out.back().count += 1;
        instances.push_back(item.data);
    }
}

void Renderer::Impl::upload_instances() {
    // Sends the records of both passes at once, so it has to follow the last build_batches() call
    // of the frame. A second upload would replace the storage that the first one's batches refer
    // to.
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);  // orphan last frame's data
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
}

// Points the current VAO's instance attributes at instance `first` of the buffer.
void Renderer::Impl::bind_instances(int first) {
    // GL 3.3 has no instanced draw with a starting instance, so the start goes into the attribute
    // pointers: at 132 bytes a record, first = 10 begins at byte 1320. The pointers belong to the
    // bound vertex array, so this must be called after binding the mesh and again for each batch.
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    const auto stride = static_cast<GLsizei>(sizeof(InstanceData));
    const std::size_t base = static_cast<std::size_t>(first) * sizeof(InstanceData);
    auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    // A mat4 attribute takes four locations, one per column, here 3 to 6; the mat3 below takes 7
    // to 9 in the same way.
    for (GLuint c = 0; c < 4; ++c) {
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(InstanceData, model) + c * 4 * sizeof(float)));
    }
    for (GLuint c = 0; c < 3; ++c) {
        glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(InstanceData, normal) + c * 3 * sizeof(float)));
    }
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, colour)));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, params)));
}

// Builds an orthographic box along the sun's direction around a point ahead of the camera. With a
// shadow_distance of 100 the radius is 50 and the point lies 40 ahead, so the map reaches from
// about 10 behind the camera to about 90 in front of it and spends little on what is out of view.
glm::mat4 Renderer::Impl::light_matrix(const FrameDescription& frame) const {
    const Camera& camera = frame.camera;
    const glm::vec3 forward = camera.rotation * glm::vec3(0, 0, -1);
    glm::vec3 flat_forward(forward.x, 0.0f, forward.z);
    // A camera that looks straight down or up has no horizontal direction left, and normalising a
    // zero vector would give NaN; -Z stands in for it.
    flat_forward =
        glm::length(flat_forward) > 1e-3f ? glm::normalize(flat_forward) : glm::vec3(0, 0, -1);
    const float radius = options.shadow_distance * 0.5f;
    const glm::vec3 centre = camera.position + flat_forward * (radius * 0.8f);
    glm::vec3 dir = glm::length(frame.lighting.sun.direction) > 1e-6f
                        ? glm::normalize(frame.lighting.sun.direction)
                        : glm::vec3(0, -1, 0);
    // lookAt needs an up vector that is not parallel to the direction. For a sun almost overhead Y
    // would be, so Z is used instead.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Looks from the origin and not from the camera, so light space does not shift when the camera
    // moves. The snapping below depends on that: its grid would otherwise travel with the view.
    const glm::mat4 light_rotation = glm::lookAt(glm::vec3(0.0f), dir, up);
    // Snap the centre to whole texels so shadows do not crawl as the camera moves.
    glm::vec3 c = glm::vec3(light_rotation * glm::vec4(centre, 1.0f));
    // The size of one texel in the world: a radius of 50 on a map of 2048 texels gives 100 / 2048,
    // about 0.049. It must come from the size in use, which fit_shadow_map() may have just
    // changed.
    const float texel = 2.0f * radius / static_cast<float>(shadow_size);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // lookAt looks along -Z, so the centre lies at the distance -c.z. The box extends three radii
    // to each side of it, so that casters between the sun and the view still enter the map though
    // they stand outside its middle.
    const float depth = radius * 3.0f;
    const glm::mat4 projection = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                            -c.z - depth, -c.z + depth);
    return projection * light_rotation;
}

void Renderer::Impl::shadow_pass(const glm::mat4& light_view_projection) {
    GLint target = 0;  // the framebuffer the 3D view is drawn into, bound again after
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, shadow_size, shadow_size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // thin parts and planes cast from both sides
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Moves the stored depths away from the light, more on steep slopes, and together with the
    // bias in the shader keeps lit surfaces from shadowing themselves. It is switched off after
    // the loop, as the world pass must not be shifted.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadow_program);
    glUniformMatrix4fv(glGetUniformLocation(shadow_program, "u_light_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(light_view_projection));
    for (const Batch& b : shadow_batches) {
        const GpuMesh& mesh = meshes[static_cast<std::size_t>(b.primitive)];
        glBindVertexArray(mesh.vao);
        bind_instances(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr, b.count);
        ++stats.draw_calls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

void Renderer::Impl::world_pass(const FrameDescription& frame, glm::ivec2 size,
                                const glm::mat4& view_projection,
                                const glm::mat4& light_view_projection, bool shadows) {
    const ReferenceRect vp = game_viewport(size);
    // The viewport rectangle counts y from the top and GL from the bottom, hence size.y - vp.y -
    // vp.height. `size` is that of the target being drawn into, which is smaller than the window
    // below full render scale.
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(size.y - vp.y - vp.height),
               static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glUseProgram(world_program);
    const DirectionalLight& sun = frame.lighting.sun;
    // sun.direction is the way the light travels, and the shader wants the way to the light.
    // Without a usable direction the light comes from straight above, the same choice as in
    // light_matrix(), so that shading and shadows agree.
    const glm::vec3 to_light =
        glm::length(sun.direction) > 1e-6f ? -glm::normalize(sun.direction) : glm::vec3(0, 1, 0);
    const glm::vec3 light_colour = sun.colour * sun.intensity;
    auto uniform = [this](const char* name) { return glGetUniformLocation(world_program, name); };
    glUniformMatrix4fv(uniform("u_view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniformMatrix4fv(uniform("u_light_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(light_view_projection));
    glUniform3fv(uniform("u_to_light"), 1, glm::value_ptr(to_light));
    glUniform3fv(uniform("u_light_colour"), 1, glm::value_ptr(light_colour));
    glUniform3fv(uniform("u_ambient"), 1, glm::value_ptr(frame.lighting.ambient));
    glUniform3fv(uniform("u_camera_position"), 1, glm::value_ptr(frame.camera.position));
    glUniform1i(uniform("u_shadows"), shadows ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    // No sampler object is bound to unit 1, so the shadow map keeps the filter and compare mode of
    // its own texture. Without shadows the unit is left empty and u_shadows = 0 keeps the shader
    // from reading it.
    glBindTexture(GL_TEXTURE_2D, shadows ? shadow_texture : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, world_sampler);
    bool blending = false;
    for (const Batch& b : batches) {
        if (b.translucent && !blending) {
            // Translucent surfaces after every opaque one, without writing depth.
            glEnable(GL_BLEND);
            // The separate alpha factors keep an opaque target opaque: a surface of alpha 0.5 over
            // alpha 1 leaves 0.5 + 1 * (1 - 0.5) = 1. Using the source alpha twice would leave
            // 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            blending = true;
        }
        // Works with the culling set above: mirrored instances have their triangles wound the
        // other way round, so what counts as the front is swapped for their batches.
        glFrontFace(b.mirrored ? GL_CW : GL_CCW);
        const GpuMesh& mesh = meshes[static_cast<std::size_t>(b.primitive)];
        glBindVertexArray(mesh.vao);
        bind_instances(b.first);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr, b.count);
        ++stats.draw_calls;
    }
    glFrontFace(GL_CCW);
    // Depth writes may have been switched off by a translucent batch, and glClear obeys the same
    // mask.
    glDepthMask(GL_TRUE);
    glBindSampler(0, 0);
}

// ---- 6. Frame: interface ------------------------------------------------------------------

void Renderer::Impl::push_quad(GLuint tex, const std::array<glm::vec2, 4>& corners, glm::vec4 uv,
                               glm::vec4 colour) {
    // Joins only the latest batch. Quads must be drawn in the order they come, since later ones
    // cover earlier ones, and adding to an older batch of the same texture would change what lies
    // on top.
    if (ui_batches.empty() || ui_batches.back().texture != tex) {
        ui_batches.push_back({tex, static_cast<int>(ui_vertices.size()), 0});
    }
    // Corners: top-left, top-right, bottom-right, bottom-left.
    const std::array<glm::vec2, 4> uvs{glm::vec2(uv.x, uv.y), glm::vec2(uv.z, uv.y),
                                       glm::vec2(uv.z, uv.w), glm::vec2(uv.x, uv.w)};
    // Two triangles that share the diagonal from top-left to bottom-right, with the vertices
    // written out so that no index buffer is needed.
    for (int i : {0, 1, 2, 0, 2, 3}) {
        const auto k = static_cast<std::size_t>(i);
        ui_vertices.push_back({corners[k].x, corners[k].y, uvs[k].x, uvs[k].y, colour.r, colour.g,
                               colour.b, colour.a});
    }
    ui_batches.back().count += 6;
}

TextTexture Renderer::Impl::text_texture(const TextItem& item, int pixel_size, int max_width) {
    // The key must hold everything that changes the bitmap. A new argument to render() that is
    // missing here would bring back a texture made with another value. The direction is settled
    // before it goes in, so a text marked right to left and one recognised as such share an entry.
    TextKey key;
    key.text = item.text;
    key.pixel_size = pixel_size;
    key.right_to_left =
        text->force_right_to_left() || is_right_to_left(decode_utf8(item.text), item.direction);
    key.bold = item.bold;
    key.align = item.align;
    key.max_width = max_width;
    // Hands out a copy, because a later insertion may evict this entry while the caller still
    // works with it. The GL texture itself lives on until the frame has been drawn.
    if (TextTexture* hit = text_cache->find(key)) return *hit;
    const TextBitmap bitmap = text->render(
        item.text, pixel_size,
        key.right_to_left ? TextDirection::right_to_left : TextDirection::left_to_right, item.bold,
        item.align, max_width);
    TextTexture value;
    // A bitmap without area leaves the value at id 0, which ui_pass() skips and fit_text() takes
    // as fitting.
    if (bitmap.width > 0 && bitmap.height > 0) {
        value = {upload_coverage(bitmap), bitmap.width, bitmap.height,
                 ink_box(bitmap),         bitmap.lines, bitmap.missing_glyphs};
    }
    // What the entry weighs against the cache's limit: a byte per texel, the key's text and 64 for
    // the bookkeeping. A text of 5 bytes in a bitmap of 60 x 20 counts as 1200 + 5 + 64 = 1269.
    const std::size_t bytes =
        static_cast<std::size_t>(bitmap.width) * bitmap.height + key.text.size() + 64;
    return text_cache->insert(key, value, bytes);
}

namespace {

// Top-left corner of a text texture placed in its box as the interface draws it.
glm::vec2 text_origin(const TextItem& item, const ReferenceRect& r, float w, float h) {
    // A texture 30 wide, centred in a box 50 wide at x = 100, starts at 110. One wider than its
    // box overhangs it equally on both sides, as nothing is clipped here.
    float x = r.x;
    if (item.align == HorizontalAlign::center) x = r.x + (r.width - w) * 0.5f;
    if (item.align == HorizontalAlign::right) x = r.x + r.width - w;
    float y = r.y;
    if (item.valign == VerticalAlign::middle) y = r.y + (r.height - h) * 0.5f;
    if (item.valign == VerticalAlign::bottom) y = r.y + r.height - h;
    // Whole pixels keep glyphs sharp.
    return {std::round(x), std::round(y)};
}

// The ink of a placed text texture, window pixels.
ReferenceRect placed_ink(const TextItem& item, const ReferenceRect& r, const TextTexture& t) {
    // Uses the same text_origin() as ui_pass(), so the fit is judged at the very place where the
    // text will be drawn. The ink is offset within the bitmap and may be smaller than it.
    const glm::vec2 at =
        text_origin(item, r, static_cast<float>(t.width), static_cast<float>(t.height));
    return {at.x + static_cast<float>(t.ink.x), at.y + static_cast<float>(t.ink.y),
            static_cast<float>(t.ink.width), static_cast<float>(t.ink.height)};
}

// Whether ink lies inside the box; half a pixel of rounding is forgiven on each side.
bool inside(const ReferenceRect& ink, const ReferenceRect& box) {
    // text_origin() rounds to whole pixels and can move the text by up to half a pixel, which must
    // not make a text that fits count as too large.
    constexpr float kSlack = 0.5f;
    return ink.x >= box.x - kSlack && ink.y >= box.y - kSlack &&
           ink.x + ink.width <= box.x + box.width + kSlack &&
           ink.y + ink.height <= box.y + box.height + kSlack;
}

}  // namespace

// Finds the largest size at which the text's ink stays inside the box: first without wrapping,
// then wrapped if the item allows it, and at last the floor size whether it fits or not.
// floor_size must not exceed pixel_size, which ui_pass() sees to. Each try renders the text
// through text_texture(), so the bitmap of the chosen size is usually in the cache when it is
// drawn.
FitChoice Renderer::Impl::fit_text(const TextItem& item, const ReferenceRect& box, int pixel_size,
                                   int floor_size) {
    // The box counts by its rounded size and not by its place, so a text that moves is not fitted
    // again. The text comes last, so a "|" inside it cannot be taken for another field.
    const std::string key =
        fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}", pixel_size, floor_size, std::lround(box.width),
                    std::lround(box.height), item.wrap, item.bold, static_cast<int>(item.align),
                    static_cast<int>(item.direction), item.text);
    if (auto it = fits.find(key); it != fits.end()) return it->second;
    // Emptying the map loses no more than the time to fit again, which spares it any bookkeeping
    // of age. Texts that keep changing, such as counters, would otherwise make it grow without
    // limit.
    if (fits.size() > 4096) fits.clear();
    const auto fits_at = [&](int size, int max_width) {
        const TextTexture t = text_texture(item, size, max_width);
        return std::pair{t, t.id == 0 || inside(placed_ink(item, box, t), box)};
    };
    FitChoice choice{pixel_size, 0, true};
    // One line first, from the asked size down to the floor. Width shrinks with the size, so
    // the next size to try is estimated from how much too wide the text is.
    for (int size = pixel_size;;) {
        const auto [t, ok] = fits_at(size, 0);
        if (ok) {
            choice.pixel_size = size;
            return fits[key] = choice;
        }
        if (size <= floor_size) break;
        // At size 40 with ink 160 wide in a box of 100, the estimate is 40 * 100 / 160 = 25, and
        // the sizes between are skipped. A text that is only too tall goes down by one. The step
        // is at least 1 and stops at the floor, so the loop ends.
        int next = size - 1;
        if (t.width > 0 && static_cast<float>(t.ink.width) > box.width)
            next = std::min(next, static_cast<int>(std::floor(static_cast<float>(size) * box.width /
                                                              t.ink.width)));
        size = std::max(floor_size, next);
    }
    // Then on more lines, largest size first.
    const int width = std::max(1, static_cast<int>(std::floor(box.width)));
    if (item.wrap) {
        // Goes down one size at a time: once lines may break, the width of the ink no longer tells
        // which size would fit.
        for (int size = pixel_size; size >= floor_size; --size) {
            if (fits_at(size, width).second) {
                choice = {size, width, true};
                return fits[key] = choice;
            }
        }
    }
    choice = {floor_size, item.wrap ? width : 0, false};
    // Logged once per text, even when the same text overflows several boxes.
    if (overflow_logged.insert(item.text).second && log) {
        log->errorf("text: \"{}\" does not fit its {} x {} box even at {} px", item.text,
                    std::lround(box.width), std::lround(box.height), floor_size);
    }
    return fits[key] = choice;
}

// Walks the items in the frame's order, turns them into quads and draws the lot from one buffer,
// so the last item lies on top. A `scene` other than 0 is the texture of the scaled 3D view and
// goes in first, beneath everything else.
void Renderer::Impl::ui_pass(const FrameDescription& frame, glm::ivec2 size, GLuint scene) {
    ui_vertices.clear();
    ui_batches.clear();
    drawn_texts.clear();
    const glm::vec2 fb(size);
    const ReferenceRect viewport = game_viewport(size);
    if (scene) {
        // The 3D view drawn smaller, scaled up over the whole window (texture rows run
        // bottom up). Its alpha is 1 everywhere, so blending copies it.
        push_quad(scene, {glm::vec2(0, 0), glm::vec2(fb.x, 0), fb, glm::vec2(0, fb.y)},
                  {0, 1, 1, 0}, glm::vec4(1));
    }
    for (const UiItem& item : frame.ui) {
        if (const auto* quad = std::get_if<UiQuad>(&item)) {
            const float fill = std::clamp(quad->fill, 0.0f, 1.0f);
            if (fill <= 0.0f) continue;
            const ReferenceRect r = reference_to_window(quad->rect, size);
            // The centre of the whole rectangle, not of the filled part, so a rotated bar does not
            // wander as its fill changes.
            const glm::vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
            std::array<glm::vec2, 4> corners{
                glm::vec2(r.x, r.y), glm::vec2(r.x + r.width * fill, r.y),
                glm::vec2(r.x + r.width * fill, r.y + r.height), glm::vec2(r.x, r.y + r.height)};
            if (quad->rotation_degrees != 0.0f) {
                // y points down, so a positive angle turns clockwise on screen.
                const float a = glm::radians(quad->rotation_degrees);
                const float c = std::cos(a);
                const float s = std::sin(a);
                for (glm::vec2& p : corners) {
                    const glm::vec2 d = p - centre;
                    p = centre + glm::vec2(d.x * c - d.y * s, d.x * s + d.y * c);
                }
            }
            glm::vec4 uv = quad->uv;
            // Cuts the picture along with the quad instead of squeezing it: a fill of 0.25 on
            // coordinates 0 to 1 shows the left quarter at its normal scale.
            uv.z = uv.x + (uv.z - uv.x) * fill;
            glm::vec4 colour = quad->colour;
            colour.a *= std::clamp(quad->alpha, 0.0f, 1.0f);
            push_quad(texture(quad->texture).id, corners, uv, colour);
        } else if (const auto* legacy = std::get_if<ScreenTexture>(&item)) {
            // Insets count from the viewport's bottom-left corner.
            const float top = viewport.y + viewport.height - legacy->y - legacy->height;
            // These insets and sizes are taken as window pixels, unlike the rectangles of the
            // other items, which reference_to_window() scales. With a viewport 720 high, y = 10
            // and height = 50 put the top edge at 660.
            const float left = viewport.x + legacy->x;
            push_quad(texture(legacy->texture).id,
                      {glm::vec2(left, top), glm::vec2(left + legacy->width, top),
                       glm::vec2(left + legacy->width, top + legacy->height),
                       glm::vec2(left, top + legacy->height)},
                      {0, 0, 1, 1}, legacy->colour);
        } else if (const auto* label = std::get_if<TextItem>(&item)) {
            if (label->text.empty() || label->font_size <= 0.0f) continue;
            // Font sizes follow the height of the viewport, so text keeps its proportion to the
            // picture when the window is resized. The lower limit of 1 keeps a tiny window from
            // asking for size 0.
            const auto to_pixels = [&](float reference_size) {
                return std::max(1, static_cast<int>(std::lround(reference_size * viewport.height /
                                                                kReferenceHeight)));
            };
            const int asked = to_pixels(label->font_size);
            const ReferenceRect r = reference_to_window(label->rect, size);
            FitChoice choice{asked, 0, true};
            // The minimum is held to the asked size, since fit_text() counts down from one to the
            // other. A box without area cannot hold ink, so its text is drawn at the asked size
            // without a search.
            if (label->fit && r.width > 0 && r.height > 0) {
                choice =
                    fit_text(*label, r, asked, std::min(asked, to_pixels(label->min_font_size)));
            }
            const TextTexture t = text_texture(*label, choice.pixel_size, choice.max_width);
            if (t.id == 0) continue;
            const auto w = static_cast<float>(t.width);
            const auto h = static_cast<float>(t.height);
            const glm::vec2 at = text_origin(*label, r, w, h);
            drawn_texts.push_back({label->text, r, placed_ink(*label, r, t), asked,
                                   choice.pixel_size, t.lines, t.missing_glyphs});
            push_quad(t.id,
                      {glm::vec2(at.x, at.y), glm::vec2(at.x + w, at.y),
                       glm::vec2(at.x + w, at.y + h), glm::vec2(at.x, at.y + h)},
                      {0, 0, 1, 1}, label->colour);
        } else {
            continue;
        }
        ++stats.ui_items;
    }
    if (ui_vertices.empty()) return;
    // The whole window and not the game's viewport, because the quads are already in window pixels
    // and include the offset of the black bars.
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    // The corners run clockwise on screen, which GL takes for back faces by default; with culling
    // left on from the world pass the interface would vanish.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui_program);
    glUniform2f(glGetUniformLocation(ui_program, "u_screen"), fb.x, fb.y);
    glBindVertexArray(ui_vao);
    glBindBuffer(GL_ARRAY_BUFFER, ui_buffer);
    const auto bytes = static_cast<GLsizeiptr>(ui_vertices.size() * sizeof(UiVertex));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, ui_vertices.data());
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, ui_sampler);
    for (const UiBatch& b : ui_batches) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats.draw_calls;
    }
    glBindSampler(0, 0);
    glDisable(GL_BLEND);
}

// ---- Scaled 3D view -------------------------------------------------------------------------

bool Renderer::Impl::bind_scene_target(glm::ivec2 size) {
    // On success the target is left bound for the caller; on failure the window's framebuffer is.
    // The GL objects are made anew only when the size changes.
    if (scene_fbo && scene_size == size) {
        glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
        return true;
    }
    delete_scene_target();
    glGenTextures(1, &scene_colour);
    glBindTexture(GL_TEXTURE_2D, scene_colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The depth is needed for the test but not sampled afterwards, so a renderbuffer will do. The
    // colour is a texture because ui_pass() may have to draw it as a quad.
    glGenRenderbuffers(1, &scene_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, scene_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &scene_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log->error(
            "renderer: the scaled 3D view's framebuffer is incomplete; drawing at full size");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        delete_scene_target();
        // Keeps the following frames at full size instead of failing and logging each time, until
        // set_render_scale() asks for a smaller scale again.
        render_scale = 1.0f;
        return false;
    }
    scene_size = size;
    return true;
}

void Renderer::Impl::delete_scene_target() {
    if (scene_fbo) glDeleteFramebuffers(1, &scene_fbo);
    if (scene_depth) glDeleteRenderbuffers(1, &scene_depth);
    if (scene_colour) glDeleteTextures(1, &scene_colour);
    // Zeroed names mark the target as absent, so a second call does nothing and
    // bind_scene_target() builds a new one.
    scene_fbo = scene_depth = scene_colour = 0;
    scene_size = glm::ivec2(0);
}

void Renderer::set_render_scale(float scale) {
    // std::clamp would hand a NaN straight through, as its comparisons are all false; a value that
    // is not finite therefore counts as full scale.
    impl_->render_scale = std::clamp(std::isfinite(scale) ? scale : 1.0f, kMinRenderScale, 1.0f);
}

float Renderer::render_scale() const {
    return impl_->render_scale;
}

// ---- Renderer -----------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete; a unique_ptr cannot delete a type that is only declared.
Renderer::~Renderer() = default;

// Needs a current GL context and returns null when the interface program cannot be built; whatever
// was made by then is released with `r`. `log` is kept and must outlive the renderer.
std::unique_ptr<Renderer> Renderer::create(const RendererOptions& options, Log& log) {
    std::unique_ptr<Renderer> r(new Renderer());
    Impl& impl = *r->impl_;
    impl.log = &log;
    impl.options = options;
    impl.text = std::make_unique<TextRasteriser>(&log);
    impl.text->set_force_right_to_left(options.force_right_to_left);
    impl.text_cache = std::make_unique<LruCache<TextKey, TextTexture, TextKeyHash>>(
        options.text_cache_bytes, [&impl](TextTexture& t) {
            // Only notes the texture: a quad already collected for this frame may use it, and
            // deleting it now would leave that quad without its text.
            if (t.id) impl.retired_text.push_back(t.id);
        });
    // The text cache has to exist before this, because ~Impl() also runs when build() fails.
    if (!impl.build()) return nullptr;
    if (options.load_model_files) {
        impl.models.load_directory_on_use(options.asset_root / "models", log);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL_SAMPLES describes the bound framebuffer, so the window's must be bound first. draw() uses
    // the number to choose between a blit and a quad.
    glGetIntegerv(GL_SAMPLES, &impl.window_samples);
    return r;
}

void Renderer::draw(const FrameDescription& frame, glm::ivec2 size) {
    Impl& impl = *impl_;
    impl.stats = RenderStats{};
    // A minimised window can report a size of 0, which would lead to divisions by zero in the
    // aspect and the interface's scale.
    size = glm::max(size, glm::ivec2(1));
    impl.last_size = size;
    // A 3D view needs its programs now; an interface-only frame after the first builds
    // them while the 2D screens show.
    const bool draw_3d = !frame.meshes.empty() && impl.build_3d_programs();
    if (frame.meshes.empty() && impl.drawn_once) impl.build_3d_programs();
    impl.drawn_once = true;
    // Before a target is bound, since building a shadow map leaves the window's framebuffer bound.
    if (draw_3d && frame.lighting.shadows) impl.fit_shadow_map();
    // Below full scale the 3D view goes to a smaller target, scaled up under the interface
    // over the whole window (which then needs no clearing of its own).
    GLuint scene = 0;
    glm::ivec2 scene_size = size;
    if (draw_3d && impl.render_scale < 1.0f) {
        // A window of 1280 x 720 at a scale of 0.7 gives a target of 896 x 504; the lower limit
        // keeps at least one pixel each way.
        scene_size =
            glm::max(glm::ivec2(glm::round(glm::vec2(size) * impl.render_scale)), glm::ivec2(1));
        if (impl.bind_scene_target(scene_size)) {
            scene = impl.scene_colour;
        } else {
            scene_size = size;
        }
    }
    if (!scene) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, scene_size.x, scene_size.y);
    // glClear obeys the depth mask, so writing must be on for the clear below to reach the depth
    // buffer.
    glDepthMask(GL_TRUE);
    // A window of another shape than the reference gets black bars; the game is drawn in
    // the viewport between them (in the scaled view's target too, which is scaled up whole).
    const ReferenceRect vp = game_viewport(size);
    const ReferenceRect target_vp = game_viewport(scene_size);
    const bool bars =
        vp.width < static_cast<float>(size.x) || vp.height < static_cast<float>(size.y);
    if (bars) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The viewport does not limit glClear but the scissor does. The first clear paints
        // everything black, and the second gives the game's area its own colour and leaves the
        // bars.
        glEnable(GL_SCISSOR_TEST);
        glScissor(
            static_cast<GLint>(target_vp.x),
            static_cast<GLint>(static_cast<float>(scene_size.y) - target_vp.y - target_vp.height),
            static_cast<GLsizei>(target_vp.width), static_cast<GLsizei>(target_vp.height));
    }
    glClearColor(frame.clear_colour.r, frame.clear_colour.g, frame.clear_colour.b,
                 scene ? 1.0f : frame.clear_colour.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (bars) glDisable(GL_SCISSOR_TEST);
    // Alpha stays 1 in the scaled view, so scaling it up covers the window exactly.
    if (scene) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    impl.stats.scene_size = scene_size;
    if (draw_3d) {
        impl.expand_instances(frame);
        // Taken from the window's viewport even when the target is smaller, so that rounding the
        // target's size does not alter the shape of the picture.
        const float aspect = vp.width / vp.height;
        const glm::mat4 view_projection =
            projection_matrix(frame.camera, aspect) * view_matrix(frame.camera);
        const bool shadows = impl.shadow_fbo != 0 && frame.lighting.shadows;
        const glm::mat4 light_view_projection =
            shadows ? impl.light_matrix(frame) : glm::mat4(1.0f);
        // The order matters from here on: one clear, then the camera's batches, whose number is
        // read off before the light's are appended, then a single upload, and only then the
        // passes.
        impl.instances.clear();
        impl.build_batches(view_projection, false, impl.batches);
        impl.stats.instances = static_cast<int>(impl.instances.size());
        if (shadows) impl.build_batches(light_view_projection, true, impl.shadow_batches);
        impl.upload_instances();
        if (shadows) impl.shadow_pass(light_view_projection);
        impl.world_pass(frame, scene_size, view_projection, light_view_projection, shadows);
    }
    if (scene) {
        // Must be undone before the window is drawn into, as the mask also holds for clears and
        // for the interface.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (impl.window_samples == 0) {
            // A blit scales without blending (a multisampled window cannot take one: there
            // the interface pass draws the view as its first quad).
            glBindFramebuffer(GL_READ_FRAMEBUFFER, impl.scene_fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, scene_size.x, scene_size.y, 0, 0, size.x, size.y,
                              GL_COLOR_BUFFER_BIT, GL_LINEAR);
            // Tells ui_pass() that the view is already in the window, so it adds no quad for it.
            scene = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    impl.ui_pass(frame, size, scene);
    // After ui_pass() has issued its draw calls, since until then a collected quad may still name
    // one of these textures.
    impl.delete_retired_text();
    glBindVertexArray(0);
    glUseProgram(0);
    impl.stats.text_cache_entries = impl.text_cache->size();
    impl.stats.text_cache_bytes = impl.text_cache->bytes();
    impl.stats.text_rasterised = impl.text->render_count();
}

// ---- 7. Read-back -------------------------------------------------------------------------

Image Renderer::read_pixels() const {
    Image image;
    image.width = impl_->last_size.x;
    image.height = impl_->last_size.y;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    if (image.pixels.empty()) return image;
    // Reads the back buffer, so this belongs after draw() and before the swap, which leaves the
    // back buffer's content undefined.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // GL returns the bottom row first, while an Image starts with the top one.
    flip_rows(image);
    // What blending left in the window's alpha has no meaning in a picture and would make parts of
    // a screenshot see-through.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

bool Renderer::write_screenshot(const std::filesystem::path& path) const {
    const Image image = read_pixels();
    const bool ok = write_png(path, image);
    if (!ok) impl_->log->errorf("renderer: cannot write screenshot {}", path.string());
    return ok;
}

void Renderer::finish() {
    // Waits until GL has carried out every command given so far; a flush would only send them off.
    glFinish();
}

ModelLibrary& Renderer::models() {
    return impl_->models;
}
TextRasteriser& Renderer::text() {
    return *impl_->text;
}

void Renderer::register_texture(const std::string& key, const Image& image) {
    // An image without area is ignored, and the key keeps the texture it had. Otherwise the key's
    // old texture is replaced, so an id taken from it earlier must not be kept.
    if (image.width <= 0 || image.height <= 0) return;
    impl_->add_texture(key, image);
}

glm::ivec2 Renderer::texture_size(const std::string& key) {
    // Loads the picture if it has not been used yet. For one that cannot be loaded the size is
    // that of the placeholder, 8 x 8.
    const TextureEntry& t = impl_->texture(key);
    return {t.width, t.height};
}

const RenderStats& Renderer::stats() const {
    return impl_->stats;
}

const std::vector<DrawnText>& Renderer::drawn_texts() const {
    // Holds the texts of the last draw(); the next one overwrites the list behind this reference.
    return impl_->drawn_texts;
}

}  // namespace mr::desktop
