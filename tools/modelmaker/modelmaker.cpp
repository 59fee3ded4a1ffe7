// modelmaker: builds the game's model files (.z3dt) and their animations (.zant) from text
// descriptions made of simple shapes.
//
//   modelmaker --out <run folder> <description>...
//
// A description holds one model and its animations. Lines ('#' starts a comment line); lengths
// are file units, angles degrees, and the axes those of the model file: +y up, +z the facing:
//   output   <file>          a new file, relative to the run folder, below "Data/Models/": first
//                            the model (".z3dt"), then each animation of it (".zant")
//   bone     <name> <parent> <x> <y> <z>
//                            a node without mesh; its neutral position relative to its parent
//                            ("Scene_Root" for the model itself)
//   mesh     <name>          a mesh node, at identity under "Scene_Root"; its vertices are model
//                            space, and the shapes that follow belong to it
//   cluster  <name> <texture>
//                            the sub-mesh of the shapes that follow, drawn with the texture file
//                            "Textures/<texture>.ztx"; naming a cluster again continues it
//   box      <cx> <cy> <cz> <size x> <size y> <size z> [options]
//   cylinder <cx> <cy> <cz> <radius> <height> [options]     upright, around its centre
//   cone     <cx> <cy> <cz> <radius> <height> [options]     upright, apex up
//   sphere   <cx> <cy> <cz> <radius x> <radius y> <radius z> [options]
//   disc     <cx> <cy> <cz> <radius> [options]              lying flat, facing up
//   quad     <cx> <cy> <cz> <width> <height> [options]      standing, facing +z
//     options: rot <x> <y> <z>        turns the shape about its centre, x first, then y, then z
//              seg <n>, rings <n>     segments around (default 12) and, for spheres, rings (8)
//              top <radius>           a cylinder's top radius (a frustum)
//              uv <u0> <v0> <u1> <v1> the part of the texture the shape maps onto (v down)
//              inside                 faces and normals turned inwards
//              nocap                  a cylinder without its end discs
//              bone <name>            skinned, bound to one bone
//              blend <a> <b> <x|y|z> <from> <to>
//                                     skinned, blended from bone a to bone b as the coordinate
//                                     on that axis goes from one value to the other
//   frames   <n>                      the animation's last frame (15 frames a second)
//   linear                            keys of this animation follow on at an even pace (a
//                                     steady spin) instead of easing in and out
//   turn     <frame> <node> <rx> <ry> <rz> [<node> <rx> <ry> <rz>]...
//   move     <frame> <node> <dx> <dy> <dz> [<node> <dx> <dy> <dz>]...
//                                     key poses: a rotation, and an offset from the neutral
//                                     position; frames between keys ease from one to the next
//   pose     <name> <turn|move> <node> <x> <y> <z> [<node> <x> <y> <z>]...
//                                     names a set of turns and offsets (anywhere after its nodes;
//                                     naming a pose again adds to it)
//   key      <frame> <pose> [<pose>]...
//                                     the turn and move keys of whole poses at one frame
// A mesh is either skinned in every shape or in none. Every animation writes both keys of every
// node at every frame, so that a playing track replaces each node's local matrix. Numbers are
// written with four decimals whatever the locale; lines end with CR LF. Nothing is written for a
// description that breaks a rule of the model files (names of at most 127 bytes without blanks,
// commas or quotes; at most 31 named clusters and 65,536 vertices a mesh). A description may
// make a family of models from "row" lines (tools/common/ToolSupport.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/ToolSupport.h"

namespace {

using toolsupport::Fail;

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxName = 127;           // the binary form's 128-byte name fields
constexpr size_t kMaxClusters = 31;        // cluster numbers 0-31; 0 is the unnamed one
constexpr size_t kMaxVertices = 65536;     // 16-bit indices
constexpr int kMaxSegments = 256;
const char* const kRoot = "Scene_Root";
const char* const kModelFolder = "Data/Models/";

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalised(Vec3 a) {
  double l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1 / l) : Vec3{0, 1, 0};
}
double Axis(Vec3 a, int axis) { return axis == 0 ? a.x : axis == 1 ? a.y : a.z; }

// Right-handed turn about x, then y, then z.
Vec3 Rotate(Vec3 v, Vec3 degrees) {
  const double rx = degrees.x * kPi / 180, ry = degrees.y * kPi / 180, rz = degrees.z * kPi / 180;
  Vec3 a{v.x, v.y * std::cos(rx) - v.z * std::sin(rx), v.y * std::sin(rx) + v.z * std::cos(rx)};
  Vec3 b{a.x * std::cos(ry) + a.z * std::sin(ry), a.y, -a.x * std::sin(ry) + a.z * std::cos(ry)};
  return {b.x * std::cos(rz) - b.y * std::sin(rz), b.x * std::sin(rz) + b.y * std::cos(rz), b.z};
}

struct Influence {
  int node = 0;
  double weight = 0;
};

struct Vertex {
  Vec3 position, normal;
  double u = 0, v = 0;  // v counted downwards from the top of the texture
  std::vector<Influence> influences;
};

struct Cluster {
  std::string name, texture;
  std::vector<std::array<uint32_t, 3>> triangles;
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<Cluster> clusters;
  int skinned = -1;  // unknown until the first shape
};

struct Node {
  std::string name;
  int parent = -1;  // -1: the model itself
  Vec3 position;
  int mesh = -1;    // index into the model's meshes
};

struct Key {
  int frame = 0;
  Vec3 value;
};

struct Animation {
  std::string output;
  int frames = 0;
  bool linear = false;
  std::vector<std::vector<Key>> turns, moves;  // per node, in frame order
};

struct PoseKey {
  bool turn = true;
  int node = 0;
  Vec3 value;
};

struct Pose {
  std::string name;
  std::vector<PoseKey> keys;
};

struct Model {
  std::string output, objectName;
  std::vector<Node> nodes;
  std::vector<Mesh> meshes;
  std::vector<Animation> animations;
  std::vector<Pose> poses;
};

bool Number(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && !*end && std::isfinite(v);
}

bool Integer(const std::string& s, int& v) {
  double d;
  if (!Number(s, d) || d != std::floor(d) || std::fabs(d) > 1e6) return false;
  v = static_cast<int>(d);
  return true;
}

// What the model file's line parser keeps in one argument, within the binary form's name fields.
bool ValidName(const std::string& s) {
  if (s.empty() || s.size() > kMaxName || s[0] == '*') return false;
  return s.find_first_of(" \t,\"'\r\n") == std::string::npos;
}

// "-0.0000" would read the same; one spelling keeps the files comparable.
std::string Fixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  if (s == "-0.0000") s = "0.0000";
  return s;
}

std::string Triple(Vec3 v) { return Fixed(v.x) + " " + Fixed(v.y) + " " + Fixed(v.z); }

struct ShapeOptions {
  Vec3 rotation;
  int segments = 12, rings = 8;
  double top = -1;
  double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  bool inside = false, caps = true;
  int bone = -1;
  int blendFrom = -1, blendTo = -1, blendAxis = -1;
  double blendStart = 0, blendEnd = 0;
};

class Maker {
 public:
  explicit Maker(std::string out) : outRoot_(std::move(out)) {}

  bool Make(const std::string& path) {
    std::vector<std::vector<std::string>> copies;
    if (!toolsupport::ReadDescription(path, copies)) return false;
    bool ok = true;
    for (const std::vector<std::string>& text : copies) ok = MakeOne(path, text) && ok;
    return ok;
  }

 private:
  bool MakeOne(const std::string& path, const std::vector<std::string>& text) {
    path_ = path;
    cluster_ = -1;
    Model model;
    for (size_t n = 0; n < text.size(); ++n) {
      line_ = static_cast<int>(n) + 1;
      std::istringstream ls(text[n]);
      std::vector<std::string> w;
      for (std::string t; ls >> t;) w.push_back(t);
      if (w.empty() || w[0][0] == '#') continue;
      if (!Line(model, w)) return false;
    }
    line_ = 0;
    if (model.output.empty()) return Error("no model output");
    if (model.nodes.empty()) return Error("the model has no node");
    for (size_t m = 0; m < model.meshes.size(); ++m)
      if (!CheckMesh(model, model.meshes[m])) return false;
    for (const Animation& a : model.animations)
      if (a.frames < 1) return Error(a.output + ": no frames line");
    // Written only once the whole description has passed.
    if (!toolsupport::WriteOutput(outRoot_ + "/" + model.output, ModelText(model))) return false;
    for (const Animation& a : model.animations)
      if (!toolsupport::WriteOutput(outRoot_ + "/" + a.output, AnimationText(model, a))) return false;
    return true;
  }

  bool Error(const std::string& what) const {
    return Fail(path_ + (line_ ? ":" + std::to_string(line_) : std::string()) + ": " + what);
  }

  static int FindNode(const Model& model, const std::string& name) {
    for (size_t i = 0; i < model.nodes.size(); ++i)
      if (model.nodes[i].name == name) return static_cast<int>(i);
    return -1;
  }

  static bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  // The model's name as the game loads it: the path below "Data/Models/" without extension.
  bool OutputName(const std::string& output, const char* extension, std::string& name) const {
    if (output.compare(0, std::string(kModelFolder).size(), kModelFolder) != 0 || !EndsWith(output, extension))
      return Error(std::string("output must lie below ") + kModelFolder + " and end in " + extension);
    name = output.substr(std::string(kModelFolder).size(),
                         output.size() - std::string(kModelFolder).size() - std::string(extension).size());
    if (name.empty() || name.find("..") != std::string::npos || name.size() > kMaxName)
      return Error("bad file name " + output);
    return true;
  }

  bool Line(Model& model, const std::vector<std::string>& w) {
    const std::string& k = w[0];
    if (k == "output" && w.size() == 2) return Output(model, w[1]);
    if (model.output.empty()) return Error("the model's output line comes first");
    const bool animating = !model.animations.empty();
    if (k == "bone" || k == "mesh" || k == "cluster" || IsShape(k)) {
      if (animating) return Error("'" + k + "' after the first animation");
      if (k == "bone") return Bone(model, w);
      if (k == "mesh") return NewMesh(model, w);
      if (k == "cluster") return NewCluster(model, w);
      return Shape(model, w);
    }
    if (k == "pose") return NewPose(model, w);
    if (k == "frames" || k == "turn" || k == "move" || k == "linear" || k == "key") {
      if (!animating) return Error("'" + k + "' before an animation's output line");
      Animation& a = model.animations.back();
      if (k == "frames") {
        if (w.size() != 2 || !Integer(w[1], a.frames) || a.frames < 1 || a.frames > 9000)
          return Error("bad frames line");
        return true;
      }
      if (k == "linear") {
        if (w.size() != 1) return Error("bad linear line");
        a.linear = true;
        return true;
      }
      if (k == "key") return PoseKeys(model, a, w);
      return Keys(model, a, w);
    }
    return Error("unknown line '" + k + "'");
  }

  bool Output(Model& model, const std::string& output) {
    std::string name;
    if (model.output.empty()) {
      if (!OutputName(output, ".z3dt", name)) return false;
      model.output = output;
      model.objectName = name;
      std::replace(model.objectName.begin(), model.objectName.end(), '/', '.');
      return true;
    }
    if (!OutputName(output, ".zant", name)) return false;
    for (const Animation& a : model.animations)
      if (a.output == output) return Error("animation written twice: " + output);
    Animation a;
    a.output = output;
    a.turns.resize(model.nodes.size());
    a.moves.resize(model.nodes.size());
    model.animations.push_back(std::move(a));
    return true;
  }

  bool NodeName(const Model& model, const std::string& name) const {
    if (!ValidName(name)) return Error("bad node name '" + name + "'");
    if (name == kRoot || name == model.objectName) return Error("node name '" + name + "' is taken by the model");
    if (FindNode(model, name) >= 0) return Error("node '" + name + "' declared twice");
    return true;
  }

  bool Bone(Model& model, const std::vector<std::string>& w) {
    Node node;
    if (w.size() != 6 || !Number(w[3], node.position.x) || !Number(w[4], node.position.y) ||
        !Number(w[5], node.position.z))
      return Error("bad bone line");
    if (!NodeName(model, w[1])) return false;
    node.name = w[1];
    if (w[2] != kRoot) {
      node.parent = FindNode(model, w[2]);
      if (node.parent < 0) return Error("parent '" + w[2] + "' is not declared before '" + w[1] + "'");
    }
    model.nodes.push_back(node);
    return true;
  }

  bool NewMesh(Model& model, const std::vector<std::string>& w) {
    if (w.size() != 2) return Error("bad mesh line");
    if (!NodeName(model, w[1])) return false;
    Node node;
    node.name = w[1];
    node.mesh = static_cast<int>(model.meshes.size());
    model.nodes.push_back(node);
    model.meshes.emplace_back();
    cluster_ = -1;
    return true;
  }

  bool NewCluster(Model& model, const std::vector<std::string>& w) {
    if (model.meshes.empty() || model.nodes.back().mesh < 0) return Error("cluster outside a mesh");
    if (w.size() != 3 || !ValidName(w[1])) return Error("bad cluster line");
    const std::string texture = "Textures/" + w[2] + ".ztx";
    if (!ValidName(w[2]) || !ValidName(texture)) return Error("bad texture name '" + w[2] + "'");
    Mesh& mesh = model.meshes.back();
    for (size_t c = 0; c < mesh.clusters.size(); ++c) {
      if (mesh.clusters[c].name != w[1]) continue;
      if (mesh.clusters[c].texture != w[2]) return Error("cluster '" + w[1] + "' with two textures");
      cluster_ = static_cast<int>(c);
      return true;
    }
    if (mesh.clusters.size() == kMaxClusters) return Error("more than 31 clusters in one mesh");
    mesh.clusters.push_back({w[1], w[2], {}});
    cluster_ = static_cast<int>(mesh.clusters.size()) - 1;
    return true;
  }

  static bool IsShape(const std::string& k) {
    return k == "box" || k == "cylinder" || k == "cone" || k == "sphere" || k == "disc" || k == "quad" ||
           k == "lathe" || k == "sheet";
  }

  static size_t ShapeNumbers(const std::string& k) {
    if (k == "box" || k == "sphere") return 6;
    if (k == "disc") return 4;
    return 5;
  }

  bool Options(const Model& model, const std::vector<std::string>& w, size_t i, ShapeOptions& o) const {
    auto numbers = [&](size_t count, std::vector<double>& out) {
      for (size_t j = 0; j < count; ++j) {
        double v;
        if (i + 1 + j >= w.size() || !Number(w[i + 1 + j], v)) return false;
        out.push_back(v);
      }
      return true;
    };
    auto bone = [&](const std::string& name, int& out) {
      out = FindNode(model, name);
      if (out < 0 || model.nodes[static_cast<size_t>(out)].mesh >= 0) return Error("no bone '" + name + "'");
      return true;
    };
    while (i < w.size()) {
      const std::string& opt = w[i];
      std::vector<double> v;
      if (opt == "rot" && numbers(3, v)) {
        o.rotation = {v[0], v[1], v[2]};
        i += 4;
      } else if ((opt == "seg" || opt == "rings") && numbers(1, v) && v[0] >= 3 && v[0] <= kMaxSegments &&
                 v[0] == std::floor(v[0])) {
        (opt == "seg" ? o.segments : o.rings) = static_cast<int>(v[0]);
        i += 2;
      } else if (opt == "top" && numbers(1, v) && v[0] >= 0) {
        o.top = v[0];
        i += 2;
      } else if (opt == "uv" && numbers(4, v)) {
        o.u0 = v[0], o.v0 = v[1], o.u1 = v[2], o.v1 = v[3];
        i += 5;
      } else if (opt == "inside") {
        o.inside = true;
        i += 1;
      } else if (opt == "nocap") {
        o.caps = false;
        i += 1;
      } else if (opt == "bone" && i + 1 < w.size()) {
        if (!bone(w[i + 1], o.bone)) return false;
        i += 2;
      } else if (opt == "blend" && i + 5 < w.size() && (w[i + 3] == "x" || w[i + 3] == "y" || w[i + 3] == "z")) {
        if (!bone(w[i + 1], o.blendFrom) || !bone(w[i + 2], o.blendTo)) return false;
        o.blendAxis = w[i + 3][0] - 'x';
        if (!Number(w[i + 4], o.blendStart) || !Number(w[i + 5], o.blendEnd) || o.blendStart == o.blendEnd)
          return Error("bad blend range");
        i += 6;
      } else {
        return Error("bad option '" + opt + "'");
      }
    }
    if (o.bone >= 0 && o.blendFrom >= 0) return Error("a shape is bound to one bone or blended, not both");
    return true;
  }

  bool Shape(Model& model, const std::vector<std::string>& w) {
    if (model.meshes.empty() || model.nodes.back().mesh < 0) return Error(w[0] + " outside a mesh");
    if (cluster_ < 0) return Error(w[0] + " before the mesh's first cluster line");
    const bool outline = w[0] == "lathe" || w[0] == "sheet";
    size_t count = ShapeNumbers(w[0]);
    if (outline) {
      // As many numbers as stand before the first option.
      double ignored;
      count = 0;
      while (1 + count < w.size() && Number(w[1 + count], ignored)) ++count;
      const size_t least = w[0] == "lathe" ? 7 : 9;
      if (count < least || (count - 3) % 2 != 0) return Error("bad " + w[0] + " line");
    }
    std::vector<double> v(count);
    if (w.size() < 1 + count) return Error("bad " + w[0] + " line");
    for (size_t i = 0; i < count; ++i)
      if (!Number(w[1 + i], v[i])) return Error("bad " + w[0] + " line");
    if (w[0] == "lathe") {
      for (size_t i = 3; i < count; i += 2)
        if (v[i] < 0) return Error("lathe with a negative radius");
    } else if (!outline) {
      for (size_t i = 3; i < count; ++i)
        if (v[i] <= 0) return Error(w[0] + " of no size");
    }
    ShapeOptions o;
    if (!Options(model, w, 1 + count, o)) return false;
    Mesh& mesh = model.meshes.back();
    const int skinned = (o.bone >= 0 || o.blendFrom >= 0) ? 1 : 0;
    if (mesh.skinned >= 0 && mesh.skinned != skinned) return Error("a mesh is skinned in every shape or in none");
    mesh.skinned = skinned;

    shape_ = Piece{};
    const Vec3 centre{v[0], v[1], v[2]};
    const std::string& k = w[0];
    if (k == "box") Box(v[3], v[4], v[5]);
    if (k == "cylinder") Tube(v[3], o.top >= 0 ? o.top : v[3], v[4], o.segments, o.caps);
    if (k == "cone") Tube(v[3], 0, v[4], o.segments, o.caps);
    if (k == "sphere") Ellipsoid(v[3], v[4], v[5], o.segments, o.rings);
    if (k == "disc") Disc(v[3], o.segments);
    if (k == "quad") Face({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, v[3], v[4]);
    if (k == "lathe" && !Lathe(std::vector<double>(v.begin() + 3, v.end()), o.segments)) return false;
    if (k == "sheet" && !Sheet(std::vector<double>(v.begin() + 3, v.end()))) return false;

    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    if (mesh.vertices.size() + shape_.vertices.size() > kMaxVertices)
      return Error("more than 65,536 vertices in one mesh");
    for (Vertex p : shape_.vertices) {
      p.position = centre + Rotate(p.position, o.rotation);
      p.normal = Normalised(Rotate(p.normal, o.rotation));
      if (o.inside) p.normal = p.normal * -1;
      p.u = o.u0 + p.u * (o.u1 - o.u0);
      p.v = o.v0 + p.v * (o.v1 - o.v0);
      if (o.bone >= 0) p.influences.push_back({o.bone, 1.0});
      if (o.blendFrom >= 0) {
        double t = std::clamp((Axis(p.position, o.blendAxis) - o.blendStart) / (o.blendEnd - o.blendStart), 0.0, 1.0);
        t = t * t * (3 - 2 * t);
        if (t < 1) p.influences.push_back({o.blendFrom, 1 - t});
        if (t > 0) p.influences.push_back({o.blendTo, t});
      }
      mesh.vertices.push_back(p);
    }
    Cluster& cluster = mesh.clusters[static_cast<size_t>(cluster_)];
    for (const auto& t : shape_.triangles) {
      std::array<uint32_t, 3> tri{base + t[0], base + t[1], base + t[2]};
      // Outward is where the vertex normals point: the file's front faces wind so that
      // (b - a) x (c - a) points out.
      const Vec3 a = mesh.vertices[tri[0]].position, b = mesh.vertices[tri[1]].position,
                 c = mesh.vertices[tri[2]].position;
      const Vec3 face = Cross(b - a, c - a);
      if (Dot(face, face) < 1e-18) continue;  // the pinched quads at poles and apexes
      const Vec3 out = mesh.vertices[tri[0]].normal + mesh.vertices[tri[1]].normal + mesh.vertices[tri[2]].normal;
      if (Dot(face, out) < 0) std::swap(tri[1], tri[2]);
      cluster.triangles.push_back(tri);
    }
    return true;
  }

  // The vertices and triangles of one shape around its own centre, before it is placed.
  struct Piece {
    std::vector<Vertex> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
    uint32_t Add(Vec3 p, Vec3 n, double u, double v) {
      vertices.push_back({p, n, u, v, {}});
      return static_cast<uint32_t>(vertices.size() - 1);
    }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
      triangles.push_back({a, b, c});
      triangles.push_back({a, c, d});
    }
  };

  // A rectangle of w x h facing n; "up" is the texture's top, u runs to the right as seen from
  // the front.
  void Face(Vec3 centre, Vec3 n, Vec3 up, double w, double h) {
    const Vec3 right = Cross(up, n);
    uint32_t i[4];
    const double s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k)
      i[k] = shape_.Add(centre + right * ((s[k] - 0.5) * w) + up * ((0.5 - t[k]) * h), n, s[k], t[k]);
    shape_.Quad(i[0], i[1], i[2], i[3]);
  }

  void Box(double sx, double sy, double sz) {
    Face({sx / 2, 0, 0}, {1, 0, 0}, {0, 1, 0}, sz, sy);
    Face({-sx / 2, 0, 0}, {-1, 0, 0}, {0, 1, 0}, sz, sy);
    Face({0, 0, sz / 2}, {0, 0, 1}, {0, 1, 0}, sx, sy);
    Face({0, 0, -sz / 2}, {0, 0, -1}, {0, 1, 0}, sx, sy);
    Face({0, sy / 2, 0}, {0, 1, 0}, {0, 0, -1}, sx, sz);
    Face({0, -sy / 2, 0}, {0, -1, 0}, {0, 0, 1}, sx, sz);
  }

  // Around the y axis, the seam at the back (-z) so that u = 0.5 faces the front.
  static Vec3 Around(double angle, double radius, double y) {
    return {radius * std::sin(angle), y, -radius * std::cos(angle)};
  }

  void Cap(double radius, double y, Vec3 n, int segments) {
    const uint32_t centre = shape_.Add({0, y, 0}, n, 0.5, 0.5);
    for (int i = 0; i <= segments; ++i) {
      const double a = 2 * kPi * i / segments;
      const uint32_t k = shape_.Add(Around(a, radius, y), n, 0.5 + 0.5 * std::sin(a), 0.5 + 0.5 * std::cos(a));
      if (i > 0) shape_.triangles.push_back({centre, k - 1, k});
    }
  }

  void Tube(double bottom, double top, double height, int segments, bool caps) {
    const double slope = (bottom - top) / height;  // the normals lean up as the side narrows
    const uint32_t start = static_cast<uint32_t>(shape_.vertices.size());
    for (int i = 0; i <= segments; ++i) {
      const double a = 2 * kPi * i / segments;
      const Vec3 n = Normalised({std::sin(a), slope, -std::cos(a)});
      shape_.Add(Around(a, top, height / 2), n, double(i) / segments, 0);
      shape_.Add(Around(a, bottom, -height / 2), n, double(i) / segments, 1);
    }
    for (int i = 0; i < segments; ++i) {
      const uint32_t k = start + 2 * static_cast<uint32_t>(i);
      shape_.Quad(k, k + 2, k + 3, k + 1);
    }
    if (!caps) return;
    if (top > 0) Cap(top, height / 2, {0, 1, 0}, segments);
    Cap(bottom, -height / 2, {0, -1, 0}, segments);
  }

  void Ellipsoid(double rx, double ry, double rz, int segments, int rings) {
    const uint32_t start = static_cast<uint32_t>(shape_.vertices.size());
    for (int r = 0; r <= rings; ++r) {
      const double theta = kPi * r / rings;
      for (int i = 0; i <= segments; ++i) {
        const double a = 2 * kPi * i / segments;
        const Vec3 unit = Around(a, std::sin(theta), std::cos(theta));
        shape_.Add({unit.x * rx, unit.y * ry, unit.z * rz}, Normalised({unit.x / rx, unit.y / ry, unit.z / rz}),
                   double(i) / segments, double(r) / rings);
      }
    }
    const uint32_t row = static_cast<uint32_t>(segments) + 1;
    for (int r = 0; r < rings; ++r) {
      for (int i = 0; i < segments; ++i) {
        const uint32_t k = start + static_cast<uint32_t>(r) * row + static_cast<uint32_t>(i);
        shape_.Quad(k, k + 1, k + row + 1, k + row);
      }
    }
  }

  void Disc(double radius, int segments) { Cap(radius, 0, {0, 1, 0}, segments); }

  // profile: radius, height pairs from the bottom up. Each point's normal leans by the slopes of
  // the profile on both sides of it; v runs from the top (0) to the bottom (1) along the profile.
  bool Lathe(const std::vector<double>& profile, int segments) {
    const size_t n = profile.size() / 2;
    std::vector<double> length(n, 0.0);
    for (size_t i = 1; i < n; ++i)
      length[i] = length[i - 1] + std::hypot(profile[2 * i] - profile[2 * i - 2], profile[2 * i + 1] - profile[2 * i - 1]);
    if (length[n - 1] <= 0) return Error("lathe of no size");
    const uint32_t start = static_cast<uint32_t>(shape_.vertices.size());
    for (size_t p = 0; p < n; ++p) {
      double nr = 0, nh = 0;
      for (size_t q : {p == 0 ? p : p - 1, p}) {
        if (q + 1 >= n) continue;
        const double dr = profile[2 * q + 2] - profile[2 * q], dh = profile[2 * q + 3] - profile[2 * q + 1];
        const double l = std::hypot(dr, dh);
        if (l > 0) nr += dh / l, nh -= dr / l;
      }
      for (int i = 0; i <= segments; ++i) {
        const double a = 2 * kPi * i / segments;
        shape_.Add(Around(a, profile[2 * p], profile[2 * p + 1]), Normalised({nr * std::sin(a), nh, -nr * std::cos(a)}),
                   double(i) / segments, 1 - length[p] / length[n - 1]);
      }
    }
    const uint32_t row = static_cast<uint32_t>(segments) + 1;
    for (size_t p = 0; p + 1 < n; ++p) {
      for (int i = 0; i < segments; ++i) {
        const uint32_t k = start + static_cast<uint32_t>(p) * row + static_cast<uint32_t>(i);
        shape_.Quad(k, k + 1, k + row + 1, k + row);
      }
    }
    return true;
  }

  // points: x, y pairs around the centre. A front and a back face of the same outline.
  bool Sheet(const std::vector<double>& points) {
    const size_t n = points.size() / 2;
    double mx = 0, my = 0, x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (size_t i = 0; i < n; ++i) {
      mx += points[2 * i] / n, my += points[2 * i + 1] / n;
      x0 = std::min(x0, points[2 * i]), x1 = std::max(x1, points[2 * i]);
      y0 = std::min(y0, points[2 * i + 1]), y1 = std::max(y1, points[2 * i + 1]);
    }
    if (x1 - x0 <= 0 || y1 - y0 <= 0) return Error("sheet of no size");
    for (double side : {1.0, -1.0}) {
      auto add = [&](double x, double y) {
        return shape_.Add({x, y, 0}, {0, 0, side}, (x - x0) / (x1 - x0), (y1 - y) / (y1 - y0));
      };
      const uint32_t centre = add(mx, my);
      for (size_t i = 0; i < n; ++i) add(points[2 * i], points[2 * i + 1]);
      for (size_t i = 0; i < n; ++i)
        shape_.triangles.push_back({centre, centre + 1 + static_cast<uint32_t>(i), centre + 1 + static_cast<uint32_t>((i + 1) % n)});
    }
    return true;
  }

  bool Keys(const Model& model, Animation& a, const std::vector<std::string>& w) {
    int frame;
    if (w.size() < 6 || (w.size() - 2) % 4 != 0 || !Integer(w[1], frame)) return Error("bad " + w[0] + " line");
    if (a.frames < 1) return Error("frames line before the keys");
    if (frame < 0 || frame > a.frames) return Error("key beyond the animation's frames");
    for (size_t i = 2; i < w.size(); i += 4) {
      const int node = FindNode(model, w[i]);
      if (node < 0) return Error("no node '" + w[i] + "'");
      Vec3 value;
      if (!Number(w[i + 1], value.x) || !Number(w[i + 2], value.y) || !Number(w[i + 3], value.z))
        return Error("bad " + w[0] + " line");
      if (!AddKey(model, a, w[0] == "turn", node, frame, value)) return false;
    }
    return true;
  }

  bool AddKey(const Model& model, Animation& a, bool turn, int node, int frame, Vec3 value) const {
    auto& keys = (turn ? a.turns : a.moves)[static_cast<size_t>(node)];
    auto at = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.frame >= frame; });
    if (at != keys.end() && at->frame == frame)
      return Error("two keys for '" + model.nodes[static_cast<size_t>(node)].name + "' at one frame");
    keys.insert(at, Key{frame, value});
    return true;
  }

  bool NewPose(Model& model, const std::vector<std::string>& w) {
    if (w.size() < 7 || (w.size() - 3) % 4 != 0 || (w[2] != "turn" && w[2] != "move") || !ValidName(w[1]))
      return Error("bad pose line");
    auto pose = std::find_if(model.poses.begin(), model.poses.end(), [&](const Pose& p) { return p.name == w[1]; });
    if (pose == model.poses.end()) {
      model.poses.push_back({w[1], {}});
      pose = model.poses.end() - 1;
    }
    for (size_t i = 3; i < w.size(); i += 4) {
      PoseKey key;
      key.turn = w[2] == "turn";
      key.node = FindNode(model, w[i]);
      if (key.node < 0) return Error("no node '" + w[i] + "'");
      if (!Number(w[i + 1], key.value.x) || !Number(w[i + 2], key.value.y) || !Number(w[i + 3], key.value.z))
        return Error("bad pose line");
      for (const PoseKey& k : pose->keys)
        if (k.turn == key.turn && k.node == key.node) return Error("pose '" + w[1] + "' names '" + w[i] + "' twice");
      pose->keys.push_back(key);
    }
    return true;
  }

  bool PoseKeys(const Model& model, Animation& a, const std::vector<std::string>& w) {
    int frame;
    if (w.size() < 3 || !Integer(w[1], frame)) return Error("bad key line");
    if (a.frames < 1) return Error("frames line before the keys");
    if (frame < 0 || frame > a.frames) return Error("key beyond the animation's frames");
    for (size_t i = 2; i < w.size(); ++i) {
      auto pose = std::find_if(model.poses.begin(), model.poses.end(), [&](const Pose& p) { return p.name == w[i]; });
      if (pose == model.poses.end()) return Error("no pose '" + w[i] + "'");
      for (const PoseKey& k : pose->keys)
        if (!AddKey(model, a, k.turn, k.node, frame, k.value)) return false;
    }
    return true;
  }

  bool CheckMesh(const Model& model, const Mesh& mesh) const {
    std::string name;
    for (const Node& n : model.nodes)
      if (n.mesh >= 0 && &model.meshes[static_cast<size_t>(n.mesh)] == &mesh) name = n.name;
    if (mesh.clusters.empty() || mesh.vertices.empty()) return Error("mesh '" + name + "' has no shape");
    for (const Cluster& c : mesh.clusters)
      if (c.triangles.empty()) return Error("cluster '" + c.name + "' of mesh '" + name + "' has no triangle");
    return true;
  }

  // The pose of one track at a frame: held before the first and after the last key, eased
  // between two keys.
  static Vec3 Sample(const std::vector<Key>& keys, int frame, bool linear) {
    if (keys.empty()) return {};
    if (frame <= keys.front().frame) return keys.front().value;
    if (frame >= keys.back().frame) return keys.back().value;
    size_t i = 0;
    while (keys[i + 1].frame < frame) ++i;
    const Key &a = keys[i], &b = keys[i + 1];
    double t = double(frame - a.frame) / (b.frame - a.frame);
    if (!linear) t = (1 - std::cos(kPi * t)) / 2;
    return a.value + (b.value - a.value) * t;
  }

  static std::string ModelText(const Model& model) {
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\r\n"; };
    for (const Node& node : model.nodes) {
      line((node.mesh >= 0 ? "*MESH " : "*BONE ") + node.name);
      line("*PARENT " + (node.parent < 0 ? std::string(kRoot) : model.nodes[static_cast<size_t>(node.parent)].name));
      line("*NEUTRALPOS " + Triple(node.position));
      line("*NEUTRALROT 0.0000 0.0000 0.0000");
      if (node.mesh < 0) continue;
      const Mesh& mesh = model.meshes[static_cast<size_t>(node.mesh)];
      line("*VERTICES " + std::to_string(mesh.vertices.size()));
      for (const Vertex& v : mesh.vertices) line(Triple(v.position));
      line("*NORMALS");
      for (const Vertex& v : mesh.vertices) line(Triple(v.normal));
      line("*UVS");
      for (const Vertex& v : mesh.vertices) line(Fixed(v.u) + " " + Fixed(1 - v.v));  // the file's v runs up
      size_t triangles = 0;
      for (const Cluster& c : mesh.clusters) triangles += c.triangles.size();
      line("*INDICES " + std::to_string(triangles));
      for (const Cluster& c : mesh.clusters)
        for (const auto& t : c.triangles) line(std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]));
      size_t index = 0;
      for (const Cluster& c : mesh.clusters) {
        line("*CLUSTER " + c.name);
        line("*TEXTURE Textures/" + c.texture + ".ztx");
        for (size_t t = 0; t < c.triangles.size(); ++t) line(std::to_string(index++));
      }
      if (!mesh.skinned) continue;
      std::vector<int> deformers;  // in node order
      for (const Vertex& v : mesh.vertices)
        for (const Influence& i : v.influences)
          if (std::find(deformers.begin(), deformers.end(), i.node) == deformers.end()) deformers.push_back(i.node);
      std::sort(deformers.begin(), deformers.end());
      line("*DEFORMERS");
      for (int d : deformers) line(model.nodes[static_cast<size_t>(d)].name);
      line("*WEIGHTS");
      for (const Vertex& v : mesh.vertices) {
        std::string row;
        for (int d : deformers) {
          double weight = 0;
          for (const Influence& i : v.influences)
            if (i.node == d) weight += i.weight;
          row += (row.empty() ? "" : " ") + Fixed(weight);
        }
        line(row);
      }
    }
    return out;
  }

  static std::string AnimationText(const Model& model, const Animation& a) {
    std::string out;
    for (size_t n = 0; n < model.nodes.size(); ++n) {
      const Node& node = model.nodes[n];
      out += (node.mesh >= 0 ? "*MESH " : "*BONE ") + node.name + "\r\n";
      for (int f = 0; f <= a.frames; ++f) {
        const std::string frame = std::to_string(f);
        out += "*LOCALPOS " + frame + " " + Triple(node.position + Sample(a.moves[n], f, a.linear)) + "\r\n";
        out += "*LOCALROT " + frame + " " + Triple(Sample(a.turns[n], f, a.linear)) + "\r\n";
      }
    }
    return out;
  }

  std::string outRoot_, path_;
  int line_ = 0;
  int cluster_ = -1;
  Piece shape_;
};

}  // namespace

int main(int argc, char** argv) {
  toolsupport::ToolName() = "modelmaker";
  const toolsupport::Arguments args = toolsupport::ParseArguments(argc, argv, {"--out"});
  const std::string outRoot = args.Option("--out");
  if (outRoot.empty() || args.files.empty()) {
    std::fprintf(stderr, "usage: modelmaker --out <run folder> <description>...\n");
    return 2;
  }
  bool ok = true;
  for (const std::string& d : args.files) {
    Maker maker(outRoot);
    ok = maker.Make(d) && ok;
  }
  return ok ? 0 : 1;
}
