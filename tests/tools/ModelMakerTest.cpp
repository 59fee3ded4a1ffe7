// The model maker's files: the models and animations of data/models/ checked against what the
// game's loaders rely on, the shapes and weights it writes for a small description, and the
// descriptions it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/DataBuild.h"
#include "tests/tools/ModelText.h"

namespace {

namespace fs = std::filesystem;
using modeltext::Vec3;

// A description's files, relative to the run folder: the model, then its animations.
struct Described {
  std::string model;
  std::vector<std::string> animations;
};

std::vector<Described> DescribedModels() {
  std::vector<Described> out;
  for (const datatest::Description& desc : datatest::Expanded("models")) {
    Described d;
    for (const std::string& path : datatest::All(desc.lines, "output")) {
      if (d.model.empty()) {
        d.model = path;
      } else {
        d.animations.push_back(path);
      }
    }
    out.push_back(d);
  }
  return out;
}

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Extent {
  Vec3 min{1e9, 1e9, 1e9}, max{-1e9, -1e9, -1e9};
  void Add(Vec3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
};

Extent MeshExtent(const modeltext::Model& m) {
  Extent e;
  for (const auto& n : m.nodes)
    for (const Vec3& v : n.vertices) e.Add(v);
  return e;
}

modeltext::Model LoadModel(const fs::path& run, const std::string& name) {
  return modeltext::ReadModel(modeltext::ReadFile((run / ("Data/Models/" + name + ".z3dt")).string()));
}

TEST(ModelMakerTest, EveryModelFollowsTheRulesOfTheModelLoader) {
  const fs::path& run = datatest::BuiltRun();
  const auto described = DescribedModels();
  ASSERT_GE(described.size(), 9u);
  for (const Described& d : described) {
    SCOPED_TRACE(d.model);
    const modeltext::Model m = modeltext::ReadModel(modeltext::ReadFile((run / d.model).string()));
    for (const std::string& p : m.problems) ADD_FAILURE() << p;
    ASSERT_FALSE(m.nodes.empty());
    bool hasMesh = false;
    for (const modeltext::Node& n : m.nodes) {
      if (!n.mesh) continue;
      hasMesh = true;
      SCOPED_TRACE(n.name);
      // Skinned vertices are model space: the mesh node sits at identity on the model itself.
      EXPECT_EQ(n.parent, "Scene_Root");
      EXPECT_EQ(Dot(n.neutralPos, n.neutralPos) + Dot(n.neutralRot, n.neutralRot), 0.0);
      ASSERT_FALSE(n.clusters.empty());
      for (const modeltext::Cluster& c : n.clusters) {
        EXPECT_FALSE(c.triangles.empty()) << c.name;
        const std::string texture = "Data/" + c.texture;
        EXPECT_TRUE(fs::is_regular_file(run / texture)) << c.name << ": " << texture;
      }
      for (const Vec3& normal : n.normals) ASSERT_NEAR(Dot(normal, normal), 1.0, 2e-3);
      for (const auto& uv : n.uvs) ASSERT_TRUE(uv[0] >= 0 && uv[0] <= 1 && uv[1] >= 0 && uv[1] <= 1);
      // Front faces wind so that (b - a) x (c - a) points where the vertex normals do; the loader
      // mirrors x and swaps two indices, which keeps them in front.
      for (const auto& t : n.triangles) {
        const Vec3 a = n.vertices[size_t(t[0])], b = n.vertices[size_t(t[1])], c = n.vertices[size_t(t[2])];
        Vec3 normals{};
        for (int i : t) normals = {normals.x + n.normals[size_t(i)].x, normals.y + n.normals[size_t(i)].y,
                                   normals.z + n.normals[size_t(i)].z};
        ASSERT_GT(Dot(Cross(Sub(b, a), Sub(c, a)), normals), 0.0) << "triangle " << t[0] << " " << t[1] << " " << t[2];
      }
      // Each vertex bound to one bone or blended between two, the weights adding up to 1.
      for (const auto& row : n.weights) {
        double sum = 0;
        int bones = 0;
        for (double w : row) sum += w, bones += w > 0 ? 1 : 0;
        ASSERT_NEAR(sum, 1.0, 2e-4);
        ASSERT_LE(bones, 2);
      }
    }
    EXPECT_TRUE(hasMesh);
  }
}

TEST(ModelMakerTest, EveryAnimationKeysEveryNodeOfItsModel) {
  const fs::path& run = datatest::BuiltRun();
  int animations = 0;
  for (const Described& d : DescribedModels()) {
    const modeltext::Model m = modeltext::ReadModel(modeltext::ReadFile((run / d.model).string()));
    for (const std::string& path : d.animations) {
      SCOPED_TRACE(path);
      const modeltext::Animation a = modeltext::ReadAnimation(modeltext::ReadFile((run / path).string()));
      for (const std::string& p : a.problems) ADD_FAILURE() << p;
      ASSERT_EQ(a.tracks.size(), m.nodes.size());
      for (size_t i = 0; i < m.nodes.size(); ++i) {
        EXPECT_EQ(a.tracks[i].name, m.nodes[i].name);
        EXPECT_EQ(a.tracks[i].mesh, m.nodes[i].mesh);
        // A mesh node stays at the model's origin, or its skin would be placed twice.
        if (!m.nodes[i].mesh) continue;
        for (const Vec3& p : a.tracks[i].positions) ASSERT_EQ(Dot(p, p), 0.0);
      }
      ++animations;
    }
  }
  EXPECT_GE(animations, 30);
}

TEST(ModelMakerTest, BoardFieldsAndLayersHaveTheSizesTheBoardScalesThemBy) {
  const fs::path& run = datatest::BuiltRun();
  struct Case {
    const char* name;
    double width;       // along x and z, before the board's tile scale
    double minHeight;   // depth below the top face, which lies at y = 0
    double maxHeight;
  };
  const Case cases[] = {{"props/field", 10, 0.5, 3},
                        {"props/field_02", 10, 0.5, 3},
                        {"props/field_03", 10, 0.5, 3},
                        {"props/break_brick_00", 9.2, 1.4, 1.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const modeltext::Model m = LoadModel(run, c.name);
    ASSERT_TRUE(m.problems.empty());
    const Extent e = MeshExtent(m);
    EXPECT_NEAR(e.max.x - e.min.x, c.width, 1e-3);
    EXPECT_NEAR(e.max.z - e.min.z, c.width, 1e-3);
    EXPECT_NEAR(e.max.y, 0.0, 1e-3);
    EXPECT_GE(-e.min.y, c.minHeight);
    EXPECT_LE(-e.min.y, c.maxHeight);
  }
}

TEST(ModelMakerTest, ActorsCarryTheirRigPointsAndTheNamedParts) {
  const fs::path& run = datatest::BuiltRun();
  for (const char* actor : {"actors/quillaven", "actors/witch"}) {
    SCOPED_TRACE(actor);
    const modeltext::Model m = LoadModel(run, actor);
    ASSERT_TRUE(m.problems.empty());
    for (const char* node : {"Effect_wand", "Effect_wand1", "Effect_leftEye", "Effect_rightEye"}) {
      const modeltext::Node* n = m.Find(node);
      ASSERT_TRUE(n) << node;
      EXPECT_FALSE(n->mesh) << node;
    }
    std::set<std::string> parts;
    int meshes = 0;
    for (const auto& n : m.nodes) {
      if (!n.mesh) continue;
      ++meshes;
      EXPECT_FALSE(n.deformers.empty()) << n.name << " is not skinned";
      for (const auto& c : n.clusters) parts.insert(c.name);
    }
    EXPECT_EQ(meshes, 1);
    for (const char* part : {"hair", "clothes", "eyes", "wand", "wand_a_crystal"}) EXPECT_TRUE(parts.count(part)) << part;
    // Standing on the ground, about as tall as the board is wide once the script scales it.
    const Extent e = MeshExtent(m);
    EXPECT_NEAR(e.min.y, 0.0, 0.1);
    EXPECT_GT(e.max.y, 16.0);
    EXPECT_LT(e.max.y, 22.0);
  }
}

// Runs the maker on one description text in dir; true when it succeeds.
bool Make(const datatest::TempFolder& dir, const std::string& text) {
  std::ofstream(dir.Path() / "d.txt", std::ios::binary | std::ios::trunc) << text;
  const std::string command = datatest::Tool("modelmaker") + " --out " + datatest::Quote((dir.Path() / "run").string()) +
                              " " + datatest::Quote((dir.Path() / "d.txt").string()) + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST(ModelMakerTest, WritesOutwardFacesBlendedWeightsAndEasedKeys) {
  datatest::TempFolder dir;
  ASSERT_TRUE(Make(dir,
                   "output Data/Models/t.z3dt\n"
                   "bone Root Scene_Root 0 0 0\n"
                   "bone Tip Root 0 2 0\n"
                   "mesh m\n"
                   "cluster c t/tex\n"
                   "box 0 0 0 2 2 2 uv 0 0 0.5 0.5 bone Root\n"
                   "cylinder 0 2 0 1 2 seg 8 blend Root Tip y 1 3\n"
                   "output Data/Models/t.zant\n"
                   "frames 4\n"
                   "turn 0 Tip 0 0 0\n"
                   "turn 4 Tip 0 0 90\n"
                   "move 4 Root 0 1 0\n"
                   "output Data/Models/t_linear.zant\n"
                   "frames 4\n"
                   "linear\n"
                   "turn 0 Tip 0 0 0\n"
                   "turn 4 Tip 0 0 90\n"));
  const fs::path models = dir.Path() / "run/Data/Models";
  const modeltext::Model m = modeltext::ReadModel(modeltext::ReadFile((models / "t.z3dt").string()));
  for (const std::string& p : m.problems) ADD_FAILURE() << p;
  const modeltext::Node* mesh = m.Find("m");
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->deformers, (std::vector<std::string>{"Root", "Tip"}));
  ASSERT_EQ(mesh->clusters.size(), 1u);
  EXPECT_EQ(mesh->clusters[0].texture, "Textures/t/tex.ztx");
  // The box: four corners a face, every face pointing away from its centre, its texture taken
  // from the top-left quarter (the file counts v upwards).
  const size_t boxVertices = 24;
  ASSERT_GT(mesh->vertices.size(), boxVertices);
  for (size_t t = 0; t < 12; ++t) {
    const auto& tri = mesh->triangles[t];
    const Vec3 a = mesh->vertices[size_t(tri[0])], b = mesh->vertices[size_t(tri[1])], c = mesh->vertices[size_t(tri[2])];
    const Vec3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    EXPECT_GT(Dot(Cross(Sub(b, a), Sub(c, a)), centre), 0.0) << "triangle " << t;
  }
  for (size_t i = 0; i < boxVertices; ++i) {
    EXPECT_TRUE(mesh->uvs[i][0] <= 0.5 && mesh->uvs[i][1] >= 0.5) << i;
    EXPECT_EQ(mesh->weights[i], (std::vector<double>{1, 0}));
  }
  // The cylinder blends from Root at y = 1 to Tip at y = 3, halfway at its middle.
  for (size_t i = boxVertices; i < mesh->vertices.size(); ++i) {
    const double y = mesh->vertices[i].y, tip = mesh->weights[i][1];
    if (y < 1.01) {
      EXPECT_NEAR(tip, 0.0, 1e-4);
    } else if (y > 2.99) {
      EXPECT_NEAR(tip, 1.0, 1e-4);
    }
  }
  // Keys: every node at every frame; a track without a key at frame 0 holds its first key; eased
  // keys start slowly, linear ones go at one pace.
  const modeltext::Animation eased = modeltext::ReadAnimation(modeltext::ReadFile((models / "t.zant").string()));
  const modeltext::Animation linear = modeltext::ReadAnimation(modeltext::ReadFile((models / "t_linear.zant").string()));
  for (const auto* a : {&eased, &linear}) {
    for (const std::string& p : a->problems) ADD_FAILURE() << p;
    ASSERT_EQ(a->tracks.size(), 3u);
    EXPECT_EQ(a->lastFrame, 4);
  }
  EXPECT_NEAR(eased.tracks[0].positions[0].y, 1.0, 1e-4);
  EXPECT_NEAR(eased.tracks[1].positions[2].y, 2.0, 1e-4);
  EXPECT_NEAR(eased.tracks[1].rotations[1].z, 90 * (1 - std::cos(M_PI / 4)) / 2, 1e-3);
  EXPECT_NEAR(eased.tracks[1].rotations[2].z, 45.0, 1e-3);
  EXPECT_NEAR(linear.tracks[1].rotations[1].z, 22.5, 1e-3);
}

// A turned profile closed at both ends, a two-sided outline, and poses keyed by name: the same
// tracks as the turn and move lines they stand for.
TEST(ModelMakerTest, TurnsProfilesFillsOutlinesOnBothSidesAndKeysPoses) {
  datatest::TempFolder dir;
  ASSERT_TRUE(Make(dir,
                   "output Data/Models/p.z3dt\n"
                   "bone Root Scene_Root 0 0 0\n"
                   "bone Arm Root 1 0 0\n"
                   "mesh m\n"
                   "cluster robe tex\n"
                   "lathe 0 0 0 0 -1 2 -1 1 1 0 1.5 seg 8 bone Root\n"
                   "cluster wings_alpha tex\n"
                   "sheet 0 5 0 0 0 2 1 1 2 -1 2 -2 1 bone Arm\n"
                   "pose up turn Arm 0 0 45 Root 10 0 0\n"
                   "pose up move Root 0 1 0\n"
                   "output Data/Models/p.zant\n"
                   "frames 4\n"
                   "key 0 up\n"
                   "turn 4 Arm 0 0 0 Root 0 0 0\n"));
  const fs::path models = dir.Path() / "run/Data/Models";
  const modeltext::Model m = modeltext::ReadModel(modeltext::ReadFile((models / "p.z3dt").string()));
  for (const std::string& p : m.problems) ADD_FAILURE() << p;
  const modeltext::Node* mesh = m.Find("m");
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->clusters.size(), 2u);
  // The profile's rings: 4 points of 9 vertices, the top and bottom pinched shut; every face of
  // the turned shape points away from the axis or along it at the ends.
  const size_t lathe = 4 * 9;
  ASSERT_EQ(mesh->vertices.size(), lathe + 2 * 6);
  for (size_t i = 0; i < lathe; ++i) {
    const Vec3 p = mesh->vertices[i], n = mesh->normals[i];
    EXPECT_GE(n.x * p.x + n.z * p.z + n.y * (p.y - 0.2), -1e-3) << "vertex " << i;
  }
  EXPECT_NEAR(mesh->vertices[0].y, -1.0, 1e-4);
  EXPECT_NEAR(mesh->vertices[lathe - 1].y, 1.5, 1e-4);
  // The outline: a front and a back fan of 5 triangles each, facing +z and -z.
  size_t front = 0, back = 0;
  for (const auto& tri : mesh->triangles) {
    if (size_t(tri[0]) < lathe) continue;
    const Vec3 a = mesh->vertices[size_t(tri[0])], b = mesh->vertices[size_t(tri[1])], c = mesh->vertices[size_t(tri[2])];
    const double z = Cross(Sub(b, a), Sub(c, a)).z;
    front += z > 0, back += z < 0;
  }
  EXPECT_EQ(front, 5u);
  EXPECT_EQ(back, 5u);
  for (size_t i = lathe; i < mesh->vertices.size(); ++i) EXPECT_EQ(mesh->weights[i], (std::vector<double>{0, 1}));
  // The pose keys frame 0 of both nodes, turns and offset alike.
  const modeltext::Animation a = modeltext::ReadAnimation(modeltext::ReadFile((models / "p.zant").string()));
  for (const std::string& p : a.problems) ADD_FAILURE() << p;
  ASSERT_EQ(a.tracks.size(), 3u);
  EXPECT_NEAR(a.tracks[1].rotations[0].z, 45.0, 1e-3);
  EXPECT_NEAR(a.tracks[0].rotations[0].x, 10.0, 1e-3);
  EXPECT_NEAR(a.tracks[0].positions[0].y, 1.0, 1e-4);
  EXPECT_NEAR(a.tracks[0].positions[4].y, 1.0, 1e-4);  // no later key: held
  EXPECT_NEAR(a.tracks[1].rotations[4].z, 0.0, 1e-3);
}

TEST(ModelMakerTest, RefusesDescriptionsTheLoadersCouldNotRead) {
  const std::string head = "output Data/Models/a.z3dt\nbone B Scene_Root 0 0 0\nmesh m\ncluster c tex\n";
  std::string clusters = "output Data/Models/a.z3dt\nmesh m\n";
  for (int i = 0; i < 32; ++i) clusters += "cluster c" + std::to_string(i) + " tex\nquad 0 0 0 1 1\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no model output", "mesh m\ncluster c tex\nquad 0 0 0 1 1\n"},
      {"output outside Data/Models", "output Data/a.z3dt\nmesh m\ncluster c tex\nquad 0 0 0 1 1\n"},
      {"animation first", "output Data/Models/a.zant\n"},
      {"unknown parent", "output Data/Models/a.z3dt\nbone B Nowhere 0 0 0\nmesh m\ncluster c tex\nquad 0 0 0 1 1\n"},
      {"a node named like the model's root", "output Data/Models/a.z3dt\nbone Scene_Root Scene_Root 0 0 0\n"},
      {"a node twice", head + "quad 0 0 0 1 1\nmesh B\n"},
      {"a comma in a name", "output Data/Models/a.z3dt\nmesh m,n\ncluster c tex\nquad 0 0 0 1 1\n"},
      {"a quote in a cluster name", "output Data/Models/a.z3dt\nmesh m\ncluster c\"d tex\nquad 0 0 0 1 1\n"},
      {"a name of 128 bytes", "output Data/Models/a.z3dt\nmesh " + std::string(128, 'n') + "\ncluster c tex\nquad 0 0 0 1 1\n"},
      {"a texture path over 127 bytes", "output Data/Models/a.z3dt\nmesh m\ncluster c " + std::string(120, 't') + "\nquad 0 0 0 1 1\n"},
      {"32 named clusters", clusters},
      {"more than 65,536 vertices", head + "sphere 0 0 0 1 1 1 seg 256 rings 256 bone B\n"},
      {"a shape before any cluster", "output Data/Models/a.z3dt\nmesh m\nquad 0 0 0 1 1\n"},
      {"a cluster without triangles", head + "quad 0 0 0 1 1 bone B\ncluster d tex\n"},
      {"skinned and unskinned shapes in one mesh", head + "quad 0 0 0 1 1 bone B\nquad 0 1 0 1 1\n"},
      {"a mesh node as a bone", head + "quad 0 0 0 1 1 bone m\n"},
      {"a shape of no size", head + "box 0 0 0 1 0 1 bone B\n"},
      {"an unknown option", head + "quad 0 0 0 1 1 shiny\n"},
      {"a key of an unknown node", head + "quad 0 0 0 1 1 bone B\noutput Data/Models/a.zant\nframes 2\nturn 0 X 0 0 0\n"},
      {"a key past the last frame", head + "quad 0 0 0 1 1 bone B\noutput Data/Models/a.zant\nframes 2\nturn 3 B 0 0 0\n"},
      {"an animation without frames", head + "quad 0 0 0 1 1 bone B\noutput Data/Models/a.zant\n"},
      {"a bone after the first animation", head + "quad 0 0 0 1 1 bone B\noutput Data/Models/a.zant\nframes 2\nbone C B 0 0 0\n"},
      {"an unknown line", head + "pyramid 0 0 0 1 1\n"},
      {"a profile of one point", head + "lathe 0 0 0 1 0 bone B\n"},
      {"an outline of two points", head + "sheet 0 0 0 0 0 1 1 bone B\n"},
      {"an outline of no size", head + "sheet 0 0 0 0 0 1 0 2 0 bone B\n"},
      {"a pose of an unknown node", head + "quad 0 0 0 1 1 bone B\npose p turn X 0 0 0\n"},
      {"a pose naming a node twice", head + "quad 0 0 0 1 1 bone B\npose p turn B 0 0 0 B 1 0 0\n"},
      {"a key of an unknown pose", head + "quad 0 0 0 1 1 bone B\noutput Data/Models/a.zant\nframes 2\nkey 0 p\n"},
  };
  for (const Case& c : cases) {
    datatest::TempFolder dir;
    EXPECT_FALSE(Make(dir, c.text)) << c.what;
    EXPECT_FALSE(fs::exists(dir.Path() / "run")) << c.what << ": something was written";
  }
}

}  // namespace
