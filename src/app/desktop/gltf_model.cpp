/*
 * Turns the bytes of one binary glTF file into a flat list of drawable parts over a shared list of
 * meshes. parse_glb checks size and signature, lets tinygltf parse with file access and picture
 * decoding replaced by stubs, then walks the chosen scene from its root nodes. Builder accumulates
 * transforms on the way down and emits a part for each triangle primitive, while Reader
 * bounds-checks the accessor data it copies out. A failure leaves its text in the caller's string
 * and a false return unwinds the whole walk, so no partial model is returned.
 */
#include "app/desktop/gltf_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

#include <tiny_gltf.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace mr::desktop {
namespace {

// The loader never opens another file: a model is one .glb, and a buffer or picture that
// names an outside file (a path, "../x") is refused.
bool no_file_exists(const std::string&, void*) {
    return false;
}
std::string same_path(const std::string& path, void*) {
    return path;
}
bool no_file_read(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    // Appended, since tinygltf may already have put text there; parse_glb strips the trailing
    // newline.
    if (err) *err += "outside file " + path + " refused; a model is one .glb file\n";
    return false;
}
bool no_file_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing refused\n";
    return false;
}
// Pictures are not used (colours come from the materials): skip decoding them.
bool skip_image(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                const unsigned char*, int, void*) {
    // True counts as a loaded picture; false would make tinygltf reject the whole model.
    return true;
}

// Typed access to the accessors of a parsed model. It holds only references, so the model, limits
// and error string must outlive it.
struct Reader {
    const tinygltf::Model& model;
    const GltfLimits& limits;
    std::string& error;

    // Returns false in each case, so a bool method can record the reason and leave in one
    // statement. A later call replaces the earlier text.
    bool fail(std::string why) {
        error = std::move(why);
        return false;
    }

    // Where accessor `index` lies in its buffer, checked: element byte size
    // `element_bytes`, stride, count. Returns the first element's pointer or null.
    const std::uint8_t* locate(int index, int type, const std::vector<int>& component_types,
                               std::size_t& count, std::size_t& stride, int& component_type) {
        // The chain accessor, buffer view, buffer is followed one link at a time, and each index
        // is checked before it is used, since the numbers come straight from the file.
        if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
            fail("accessor " + std::to_string(index) + " does not exist");
            return nullptr;
        }
        const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
        // Sparse accessors keep replacement values in separate arrays; reading only the base data
        // would give wrong geometry without an error.
        if (a.sparse.isSparse) {
            fail("accessor " + std::to_string(index) + " is sparse (not supported)");
            return nullptr;
        }
        if (a.type != type) {
            fail("accessor " + std::to_string(index) + " has the wrong type");
            return nullptr;
        }
        if (std::find(component_types.begin(), component_types.end(), a.componentType) ==
            component_types.end()) {
            fail("accessor " + std::to_string(index) + " has the wrong component type");
            return nullptr;
        }
        if (a.bufferView < 0 ||
            static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size()) {
            fail("accessor " + std::to_string(index) + " has no buffer view");
            return nullptr;
        }
        const tinygltf::BufferView& view =
            model.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
            fail("buffer view " + std::to_string(a.bufferView) + " has no buffer");
            return nullptr;
        }
        const std::vector<unsigned char>& data =
            model.buffers[static_cast<std::size_t>(view.buffer)].data;
        const int component_bytes =
            tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
        const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(type));
        if (component_bytes <= 0 || components <= 0) {
            fail("accessor " + std::to_string(index) + " has an unknown layout");
            return nullptr;
        }
        // Three floats, for instance, make an element of 4 * 3 = 12 bytes.
        const std::size_t element = static_cast<std::size_t>(component_bytes * components);
        // A stride of 0 means the elements are tightly packed. Interleaved vertex data has a
        // larger one, and a stride below the element size is refused further down.
        stride = view.byteStride == 0 ? element : view.byteStride;
        count = a.count;
        component_type = a.componentType;
        // Sizes are capped well below overflow before they are multiplied.
        const std::size_t cap = limits.max_file_bytes * 4;
        if (stride < element || stride > 252 || count > cap || view.byteOffset > cap ||
            view.byteLength > cap || a.byteOffset > cap) {
            fail("accessor " + std::to_string(index) + " is out of range");
            return nullptr;
        }
        if (count == 0) return data.data();  // nothing to read
        const std::size_t view_end = view.byteOffset + view.byteLength;
        // The last element needs only its own bytes, not a full stride. With 12-byte elements,
        // stride 16 and count 3, the data ends 16 * 2 + 12 = 44 bytes after its start, not 48.
        const std::size_t last = view.byteOffset + a.byteOffset + stride * (count - 1) + element;
        // Two separate limits: the view must lie inside the buffer, and the accessor must lie
        // inside its view, so it can't read a neighbouring view's bytes.
        if (view_end > data.size() || last > view_end) {
            fail("accessor " + std::to_string(index) + " reaches past its buffer");
            return nullptr;
        }
        return data.data() + view.byteOffset + a.byteOffset;
    }

    bool floats(int index, int type, int components, std::vector<float>& out) {
        std::size_t count = 0;
        std::size_t stride = 0;
        int component_type = 0;
        const std::uint8_t* p =
            locate(index, type, {TINYGLTF_COMPONENT_TYPE_FLOAT}, count, stride, component_type);
        if (!p) return false;
        // `components` must agree with `type` (3 for VEC3, 2 for VEC2): locate checks the range
        // using the type, while the copy below uses this number.
        out.resize(count * static_cast<std::size_t>(components));
        for (std::size_t i = 0; i < count; ++i) {
            // Copied element by element to drop any interleaved data between them; memcpy also
            // works where the file's offsets leave the floats unaligned.
            std::memcpy(out.data() + i * static_cast<std::size_t>(components), p + i * stride,
                        sizeof(float) * static_cast<std::size_t>(components));
        }
        // Infinities are refused here along with NaN, as either would spread through normals and
        // transforms.
        for (float f : out) {
            if (!std::isfinite(f)) return fail("accessor " + std::to_string(index) + " holds NaN");
        }
        return true;
    }

    bool indices(int index, std::size_t vertex_count, std::vector<std::uint32_t>& out) {
        std::size_t count = 0;
        std::size_t stride = 0;
        int component_type = 0;
        const std::uint8_t* p =
            locate(index, TINYGLTF_TYPE_SCALAR,
                   {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                   count, stride, component_type);
        if (!p) return false;
        // The three index widths are all widened to 32 bits, so the rest of the code handles one
        // format.
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* at = p + i * stride;
            std::uint32_t v = 0;
            if (component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                v = *at;
            } else if (component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                std::uint16_t s = 0;
                std::memcpy(&s, at, sizeof s);
                v = s;
            } else {
                std::memcpy(&v, at, sizeof v);
            }
            // Builder::primitive uses these values to index its vertex array without another test,
            // so one that is too large has to stop here. With 8 vertices, 7 is the highest index
            // accepted.
            if (v >= vertex_count) {
                return fail("index " + std::to_string(v) + " past the " +
                            std::to_string(vertex_count) + " vertices");
            }
            out[i] = v;
        }
        return true;
    }
};

glm::mat4 node_matrix(const tinygltf::Node& node) {
    // A full matrix takes precedence over separate translation, rotation and scale. glTF and glm
    // both store columns first, so the 16 numbers are copied in order.
    if (node.matrix.size() == 16) {
        glm::mat4 m(1.0f);
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    glm::vec3 t(0.0f);
    glm::quat r(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 s(1.0f);
    if (node.translation.size() == 3) {
        t = {node.translation[0], node.translation[1], node.translation[2]};
    }
    if (node.rotation.size() == 4) {  // glTF stores x, y, z, w
        r = glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
        // A rotation of almost zero length can't be normalised; left as it is, it casts to
        // practically the identity.
        if (glm::length(r) > 1e-6f) r = glm::normalize(r);
    }
    if (node.scale.size() == 3) s = {node.scale[0], node.scale[1], node.scale[2]};
    glm::mat4 m = glm::mat4_cast(r);
    // Scaling the columns of the rotation applies scale first, then rotation, and the fourth
    // column adds translation last, the order glTF prescribes. With a scale of 2 on x, the point
    // (1, 0, 0) ends up 2 units along the rotated X axis, plus the translation.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(t, 1.0f);
    return m;
}

// Needed even when the file's numbers are finite: narrowing from double to float, or multiplying
// large scales down the node tree, can overflow to infinity.
bool finite_matrix(const glm::mat4& m) {
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(glm::value_ptr(m)[i])) return false;
    }
    return true;
}

// Collects the result during the walk. The running totals cover the whole file, so many small
// meshes can't get past limits that a single large one would hit.
struct Builder {
    Reader& reader;
    GltfModel out;
    std::size_t vertices = 0;
    std::size_t index_total = 0;
    std::size_t visits = 0;  // nodes walked; a node shared by many parents counts each time
    // glTF (mesh, primitive) -> index into out.meshes, so a mesh used by many nodes is
    // stored once.
    std::vector<std::vector<int>> mesh_of;

    // Builds one mesh and stores its position in out.meshes through `mesh_index`, which is written
    // only on success. Vertices and indices are counted once per stored mesh, however many nodes
    // draw it.
    bool primitive(const tinygltf::Primitive& prim, int& mesh_index) {
        if (prim.mode != TINYGLTF_MODE_TRIANGLES) {
            return reader.fail("only triangle meshes are drawn");
        }
        const auto pos = prim.attributes.find("POSITION");
        if (pos == prim.attributes.end()) return reader.fail("a mesh has no POSITION");
        std::vector<float> p;
        if (!reader.floats(pos->second, TINYGLTF_TYPE_VEC3, 3, p)) return false;
        const std::size_t n = p.size() / 3;
        vertices += n;
        if (vertices > reader.limits.max_vertices) {
            return reader.fail("more than " + std::to_string(reader.limits.max_vertices) +
                               " vertices");
        }
        std::vector<float> normals;
        if (const auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end()) {
            if (!reader.floats(it->second, TINYGLTF_TYPE_VEC3, 3, normals)) return false;
            // Attributes are matched to positions by index, so the counts must agree or the copy
            // loop below would read past the shorter array.
            if (normals.size() != p.size())
                return reader.fail("NORMAL and POSITION differ in count");
        }
        std::vector<float> uvs;
        if (const auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end()) {
            if (!reader.floats(it->second, TINYGLTF_TYPE_VEC2, 2, uvs)) return false;
            if (uvs.size() / 2 != n) return reader.fail("TEXCOORD_0 and POSITION differ in count");
        }
        MeshData mesh;
        if (prim.indices >= 0) {
            if (!reader.indices(prim.indices, n, mesh.indices)) return false;
        } else {
            // Without an index list the vertices are taken in file order, three to a triangle: 0,
            // 1, 2, then 3, 4, 5.
            mesh.indices.resize(n);
            for (std::size_t i = 0; i < n; ++i) mesh.indices[i] = static_cast<std::uint32_t>(i);
        }
        // A remainder would leave an incomplete triangle at the end of the list.
        if (mesh.indices.size() % 3 != 0)
            return reader.fail("a triangle list of " + std::to_string(mesh.indices.size()) +
                               " indices");
        index_total += mesh.indices.size();
        if (index_total > reader.limits.max_indices) {
            return reader.fail("more than " + std::to_string(reader.limits.max_indices) +
                               " indices");
        }
        mesh.vertices.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            MeshVertex& v = mesh.vertices[i];
            v.position = {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
            // The zero normal is a starting value for the sums below, not a final one.
            v.normal = normals.empty()
                           ? glm::vec3(0.0f)
                           : glm::vec3(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]);
            v.uv = uvs.empty() ? glm::vec2(0.0f) : glm::vec2(uvs[i * 2], uvs[i * 2 + 1]);
        }
        if (normals.empty()) {
            // No normals in the file: face normals, shared by the corners.
            for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
                MeshVertex& a = mesh.vertices[mesh.indices[t]];
                MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
                MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
                // The cross product is left unnormalised: its length is twice the triangle's area,
                // so larger faces weigh more in the normal of a corner they share.
                // Counter-clockwise corners give a normal facing the viewer.
                const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
                a.normal += face;
                b.normal += face;
                c.normal += face;
            }
        }
        for (MeshVertex& v : mesh.vertices) {
            const float len = glm::length(v.normal);
            // Normals from the file are brought to unit length here too. A zero sum, from a vertex
            // no triangle uses or from triangles without area, becomes straight up rather than a
            // division by zero.
            v.normal = len > 1e-12f ? v.normal / len : glm::vec3(0, 1, 0);
        }
        mesh_index = static_cast<int>(out.meshes.size());
        out.meshes.push_back(std::move(mesh));
        return true;
    }

    // Copies colour, lighting and paint settings into `part`. Settings the material lacks keep the
    // part's defaults.
    bool material(int index, GltfPart& part) {
        if (index < 0) return true;  // default material: white
        if (static_cast<std::size_t>(index) >= reader.model.materials.size()) {
            return reader.fail("material " + std::to_string(index) + " does not exist");
        }
        const tinygltf::Material& m = reader.model.materials[static_cast<std::size_t>(index)];
        const std::vector<double>& c = m.pbrMetallicRoughness.baseColorFactor;
        if (c.size() == 4) {
            part.colour = glm::clamp(glm::vec4(c[0], c[1], c[2], c[3]), 0.0f, 1.0f);
            // The sum is not finite if one channel isn't, so a single test covers all four.
            if (!std::isfinite(part.colour.r + part.colour.g + part.colour.b + part.colour.a)) {
                return reader.fail("material " + std::to_string(index) + " colour is not a number");
            }
        }
        // The presence of the extension is enough; its contents are not read.
        part.unlit = m.extensions.count("KHR_materials_unlit") > 0;
        if (m.extras.IsObject() && m.extras.Has("paint_group")) {
            const tinygltf::Value& g = m.extras.Get("paint_group");
            if (g.IsNumber() || g.IsInt()) {
                const double group = g.GetNumberAsDouble();
                part.paintable = true;
                // Only two groups exist, so other numbers are folded into them: 0 and -1 give
                // group 0, while 1 and 2 both give group 1.
                part.paint_group = group >= 0.5 ? 1 : 0;
            }
        }
        return true;
    }

    // Walks a node and its children depth first. `on_path` has one flag per node of the model, set
    // while that node is among the ancestors of the one being visited.
    bool node(int index, const glm::mat4& parent, int depth, std::vector<char>& on_path) {
        if (index < 0 || static_cast<std::size_t>(index) >= reader.model.nodes.size()) {
            return reader.fail("node " + std::to_string(index) + " does not exist");
        }
        if (depth > reader.limits.max_node_depth) return reader.fail("nodes nested too deep");
        if (on_path[static_cast<std::size_t>(index)]) return reader.fail("nodes form a loop");
        // The depth and loop checks don't bound the work: if each node in a chain lists the next
        // one twice, the walks double per level, reaching about a million after 20 levels.
        if (++visits > reader.limits.max_parts * 4) return reader.fail("too many nodes to walk");
        on_path[static_cast<std::size_t>(index)] = 1;
        const tinygltf::Node& n = reader.model.nodes[static_cast<std::size_t>(index)];
        // The parent stands on the left, so the node's own transform acts first and the result
        // maps mesh coordinates to model space.
        const glm::mat4 world = parent * node_matrix(n);
        if (!finite_matrix(world)) return reader.fail("node " + n.name + " has a broken transform");
        if (n.mesh >= 0) {
            if (static_cast<std::size_t>(n.mesh) >= reader.model.meshes.size()) {
                return reader.fail("node " + n.name + " names a missing mesh");
            }
            const tinygltf::Mesh& mesh = reader.model.meshes[static_cast<std::size_t>(n.mesh)];
            std::vector<int>& cached = mesh_of[static_cast<std::size_t>(n.mesh)];
            // The first visit fills the row with -1, meaning not built yet. Later visits find it
            // at full size, and the resize changes nothing.
            cached.resize(mesh.primitives.size(), -1);
            for (std::size_t i = 0; i < mesh.primitives.size(); ++i) {
                // The mesh is built only on first use. A second node with the same mesh gets the
                // same index, paired with its own matrix and name.
                if (cached[i] < 0 && !primitive(mesh.primitives[i], cached[i])) return false;
                GltfPart part;
                part.mesh = cached[i];
                part.local = world;
                part.node = n.name;
                if (!material(mesh.primitives[i].material, part)) return false;
                out.parts.push_back(std::move(part));
                // Tested after the push, so exactly max_parts parts are still accepted.
                if (out.parts.size() > reader.limits.max_parts) {
                    return reader.fail("more than " + std::to_string(reader.limits.max_parts) +
                                       " parts");
                }
            }
        }
        for (int child : n.children) {
            if (!node(child, world, depth + 1, on_path)) return false;
        }
        // Cleared on the way out, so a node shared by two branches is drawn twice instead of being
        // taken for a loop. A failed walk skips this, which is harmless because parsing ends
        // there.
        on_path[static_cast<std::size_t>(index)] = 0;
        return true;
    }
};

}  // namespace

std::optional<GltfModel> parse_glb(std::span<const std::uint8_t> bytes, std::string& error,
                                   const GltfLimits& limits) {
    error.clear();
    if (bytes.size() > limits.max_file_bytes) {
        error = "file of " + std::to_string(bytes.size()) + " bytes is over the cap of " +
                std::to_string(limits.max_file_bytes);
        return std::nullopt;
    }
    // The length is tested first so that the signature comparison can't read past a short input.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
        error = "not a binary glTF file";
        return std::nullopt;
    }
    tinygltf::Model model;
    // Exceptions raised during loading are turned into the same error return as other bad input,
    // so they don't reach the caller.
    try {
        tinygltf::TinyGLTF loader;
        // Both replacements must be in place before the load, as tinygltf calls them while it
        // parses.
        loader.SetFsCallbacks(
            {&no_file_exists, &same_path, &no_file_read, &no_file_write, nullptr});
        loader.SetImageLoader(&skip_image, nullptr);
        std::string err;
        std::string warn;
        if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()), "")) {
            error = err.empty() ? "unreadable glTF" : err;
            while (!error.empty() && error.back() == '\n') error.pop_back();
            return std::nullopt;
        }
    } catch (const std::exception& e) {
        error = std::string("unreadable glTF: ") + e.what();
        return std::nullopt;
    }

    Reader reader{model, limits, error};
    Builder builder{reader, {}, 0, 0, 0, {}};
    // One row per glTF mesh, sized before the walk: node() keeps a reference to a row and indexes
    // the table without growing it.
    builder.mesh_of.resize(model.meshes.size());
    std::vector<int> roots;
    if (!model.scenes.empty()) {
        // A default scene that is unset or out of range falls back to the first one. A file with
        // no scenes leaves `roots` empty and is refused below for drawing nothing.
        const std::size_t scene =
            model.defaultScene >= 0 &&
                    static_cast<std::size_t>(model.defaultScene) < model.scenes.size()
                ? static_cast<std::size_t>(model.defaultScene)
                : 0;
        roots = model.scenes[scene].nodes;
    }
    std::vector<char> on_path(model.nodes.size(), 0);
    // Roots start from the identity. A successful walk leaves all flags cleared, so one vector
    // serves every root, while the totals and the mesh cache carry on from one to the next.
    for (int root : roots) {
        if (!builder.node(root, glm::mat4(1.0f), 0, on_path)) return std::nullopt;
    }
    if (builder.out.parts.empty()) {
        error = "the file draws nothing (no mesh in its scene)";
        return std::nullopt;
    }
    // The explicit move is needed because `out` is a member, not a local variable; without it the
    // meshes and parts would be copied.
    return std::move(builder.out);
}

}  // namespace mr::desktop
