// Reads the text forms of models (.z3dt) and animations (.zant) as the game's loaders will, and
// notes every place where a file breaks what those loaders rely on: CR LF line ends, numbers in
// the C locale with a fixed point, names that stay one argument and fit the binary form's
// 128-byte fields, section rows matching their counts, indices within the mesh, at most 31 named
// clusters and 65,536 vertices a mesh, "*PARENT" right after its node naming an earlier node or
// "Scene_Root", and two keys for every node at every frame of an animation.
#pragma once
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace modeltext {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// One "*CLUSTER" of a mesh. Its triangles are positions in the owning node's triangles list, not
// vertex indices.
struct Cluster {
  std::string name, texture;  // texture: the "*TEXTURE" text as written
  std::vector<int> triangles;
};

// A bone or mesh with the data of its sections. Bones keep only name, parent and neutral pose,
// since ReadModel refuses the other keywords for them. The lists hold accepted rows, so after a
// bad row they are shorter than the file's section.
struct Node {
  bool mesh = false;
  std::string name, parent;
  Vec3 neutralPos, neutralRot;
  std::vector<Vec3> vertices, normals;
  std::vector<std::array<double, 2>> uvs;
  std::vector<std::array<int, 3>> triangles;
  std::vector<Cluster> clusters;
  std::vector<std::string> deformers;
  // One row for each vertex, with one weight for each entry of deformers, in that order.
  std::vector<std::vector<double>> weights;
};

struct Model {
  std::vector<Node> nodes;
  std::vector<std::string> problems;
  // Gives the first node of that name. The pointer goes into nodes, so adding a node can
  // invalidate it.
  const Node* Find(const std::string& name) const {
    for (const Node& n : nodes)
      if (n.name == name) return &n;
    return nullptr;
  }
};

struct Track {
  bool mesh = false;
  std::string name;
  // Frame numbers run parallel to positions and rotations: posFrames[i] belongs to positions[i].
  std::vector<int> posFrames, rotFrames;
  std::vector<Vec3> positions, rotations;
};

struct Animation {
  std::vector<Track> tracks;
  // Stays -1 until ReadAnimation meets a key list that isn't empty; that list then sets the frame
  // the others must end at.
  int lastFrame = -1;
  std::vector<std::string> problems;
};

// Binary mode keeps the CR bytes that Lines checks for. A file that can't be opened gives an empty
// string, just as an empty file does.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool IsName(const std::string& s) {
  // 127 characters leave room for a terminating zero in a 128-byte field. A leading '*' would make
  // the name read as a keyword at the start of a row.
  return !s.empty() && s.size() <= 127 && s[0] != '*' && s.find_first_of(" \t,\"'") == std::string::npos;
}

// An optional minus, digits, and optionally a point with digits: no exponent, no locale comma.
inline bool IsNumber(const std::string& s, bool integer) {
  // The minus is skipped only when something follows it, so "-" alone fails in the loop as a
  // character that is no digit.
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  size_t digits = 0, point = std::string::npos;
  for (size_t j = i; j < s.size(); ++j) {
    if (s[j] >= '0' && s[j] <= '9') {
      ++digits;
    } else if (s[j] == '.' && point == std::string::npos && !integer) {
      point = j;
    } else {
      return false;
    }
  }
  // The point needs a digit on both sides. "-0.5" passes (i is 1, point is 2), while ".5", "-.5"
  // and "5." fail.
  return digits > 0 && (point == std::string::npos || (point > i && point + 1 < s.size()));
}

// The lines of a file that must end in CR LF throughout; a line ending otherwise is a problem.
inline std::vector<std::string> Lines(const std::string& bytes, std::vector<std::string>& problems) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    if (lf == std::string::npos) {
      problems.push_back("the last line has no CR LF");
      out.push_back(bytes.substr(start));
      break;
    }
    // The test for lf == start comes first, because bytes[lf - 1] would then belong to the line
    // before, or lie ahead of the text. The current line isn't in out yet, hence the + 1 for a
    // number counted from 1.
    if (lf == start || bytes[lf - 1] != '\r') problems.push_back("line " + std::to_string(out.size() + 1) + " ends in LF alone");
    std::string line = bytes.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // One CR has been taken off the end, so one found here is extra: "a\r\r\n" is reported, yet
    // the line is still kept for the reader.
    if (line.find('\r') != std::string::npos) problems.push_back("stray CR in line " + std::to_string(out.size() + 1));
    out.push_back(line);
    start = lf + 1;
  }
  return out;
}

// Splits at any run of white space, so no word is empty and w[0][0] can be read once w isn't
// empty. Tabs vanish here, which is why ReadModel looks for them in the raw line.
inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream ls(line);
  std::vector<std::string> w;
  for (std::string t; ls >> t;) w.push_back(t);
  return w;
}

// Goes through the file once, with section naming the list that rows go to, then checks references
// between lists. Faults are noted and reading goes on, so one call can report several.
inline Model ReadModel(const std::string& bytes) {
  Model m;
  auto problem = [&](size_t line, const std::string& what) { m.problems.push_back("line " + std::to_string(line) + ": " + what); };
  const std::vector<std::string> lines = Lines(bytes, m.problems);
  std::string section;
  size_t expected = 0, rows = 0;  // rows counted in the open section, and how many it must have
  std::string lastKeyword;
  auto closeSection = [&](size_t n) {
    // Clusters and deformers declare no row count, so only the other sections are compared with
    // expected.
    if (!section.empty() && section != "cluster" && section != "deformers" && rows != expected)
      problem(n, section + " has " + std::to_string(rows) + " rows, not " + std::to_string(expected));
    section.clear();
  };
  for (size_t n = 1; n <= lines.size(); ++n) {
    const std::string& line = lines[n - 1];
    if (line.find_first_of(",\t\"'") != std::string::npos) problem(n, "comma, tab or quote");
    const std::vector<std::string> w = Words(line);
    if (w.empty()) {
      problem(n, "empty line");
      continue;
    }
    // Fetched anew for each line, because adding a node can move the whole vector.
    Node* node = m.nodes.empty() ? nullptr : &m.nodes.back();
    if (w[0][0] != '*') {  // a row of the open section
      // Counted before the row is checked, so a malformed row is reported once as bad and not
      // again as a missing row.
      ++rows;
      if (!node || section.empty()) {
        problem(n, "row outside a section");
        continue;
      }
      if (section == "deformers") {
        if (w.size() != 1 || !IsName(w[0])) problem(n, "bad deformer row");
        node->deformers.push_back(w[0]);
        continue;
      }
      const bool integers = section == "triangles" || section == "cluster";
      // A weights row has one number for each deformer read so far, so "*DEFORMERS" must come
      // before "*WEIGHTS". Vertices, normals and triangles take three numbers.
      const size_t width = section == "uvs" ? 2 : section == "cluster" ? 1 : section == "weights" ? node->deformers.size() : 3;
      bool ok = w.size() == width;
      for (const std::string& s : w) ok = ok && IsNumber(s, integers);
      // Must come before the conversion below, as std::stod throws on text that is no number, and
      // v is indexed by the section's width.
      if (!ok) {
        problem(n, "bad " + section + " row '" + line + "'");
        continue;
      }
      std::vector<double> v;
      for (const std::string& s : w) v.push_back(std::stod(s));
      if (section == "vertices") node->vertices.push_back({v[0], v[1], v[2]});
      if (section == "normals") node->normals.push_back({v[0], v[1], v[2]});
      if (section == "uvs") node->uvs.push_back({v[0], v[1]});
      if (section == "triangles") node->triangles.push_back({int(v[0]), int(v[1]), int(v[2])});
      if (section == "cluster") node->clusters.back().triangles.push_back(int(v[0]));
      if (section == "weights") node->weights.push_back(v);
      continue;
    }
    const std::string& k = w[0];
    auto vec = [&](Vec3& out) {
      bool ok = w.size() == 4;
      for (size_t i = 1; ok && i < 4; ++i) ok = IsNumber(w[i], false);
      if (!ok) return problem(n, "bad " + k);
      out = {std::stod(w[1]), std::stod(w[2]), std::stod(w[3])};
    };
    // Closes the previous section while rows and expected still describe it; the branches below
    // may overwrite expected, and rows is reset at the end. A wrong count is thus reported at the
    // next keyword's line.
    closeSection(n);
    if (k == "*BONE" || k == "*MESH") {
      if (w.size() != 2 || !IsName(w[1]) || w[1] == "Scene_Root") problem(n, "bad node name");
      // Looked up before the new node is added, or it would find itself.
      if (w.size() == 2 && m.Find(w[1])) problem(n, "node " + w[1] + " twice");
      Node fresh;
      fresh.mesh = k == "*MESH";
      fresh.name = w.size() > 1 ? w[1] : "";
      // Added even when its name is bad, so that the lines after it go to this node and not to the
      // one before.
      m.nodes.push_back(fresh);
    } else if (!node) {
      problem(n, k + " before the first node");
    } else if (k == "*PARENT") {
      if (lastKeyword != "*BONE" && lastKeyword != "*MESH") problem(n, "*PARENT not right after its node");
      // The node is already in the list, so Find would accept it as its own parent; the last
      // comparison rules that out.
      if (w.size() != 2 || (w[1] != "Scene_Root" && !m.Find(w[1])) || w[1] == node->name)
        problem(n, "parent of " + node->name + " is not an earlier node");
      node->parent = w.size() > 1 ? w[1] : "";
    } else if (k == "*NEUTRALPOS") {
      vec(node->neutralPos);
    } else if (k == "*NEUTRALROT") {
      vec(node->neutralRot);
    } else if (!node->mesh) {
      problem(n, k + " in a node without mesh");
    } else if (k == "*VERTICES" || k == "*INDICES") {
      if (w.size() != 2 || !IsNumber(w[1], true)) {
        problem(n, "bad " + k);
        continue;
      }
      section = k == "*VERTICES" ? "vertices" : "triangles";
      expected = std::stoul(w[1]);
      if (section == "vertices" && expected > 65536) problem(n, "more than 65,536 vertices");
    } else if (k == "*NORMALS" || k == "*UVS" || k == "*WEIGHTS") {
      section = k == "*NORMALS" ? "normals" : k == "*UVS" ? "uvs" : "weights";
      // Taken from the vertices accepted so far, so "*VERTICES" must come first. Normals placed
      // ahead of it are expected to have 0 rows.
      expected = node->vertices.size();
    } else if (k == "*CLUSTER") {
      if (w.size() != 2 || !IsName(w[1])) problem(n, "bad cluster name");
      if (node->triangles.empty()) problem(n, "*CLUSTER before the triangles");
      node->clusters.push_back({w.size() > 1 ? w[1] : "", "", {}});
      if (node->clusters.size() > 31) problem(n, "more than 31 named clusters");
      section = "cluster";
    } else if (k == "*TEXTURE") {
      if (lastKeyword != "*CLUSTER") problem(n, "*TEXTURE not right after its cluster");
      const std::string t = w.size() == 2 ? w[1] : "";
      // 14 is the shortest form with a one-letter name: 9 for "Textures/", 1 for the name, 4 for
      // ".ztx". Testing the length first keeps t.size() - 4 from wrapping around.
      if (t.size() < 14 || t.size() > 127 || t.compare(0, 9, "Textures/") != 0 || t.compare(t.size() - 4, 4, ".ztx") != 0)
        problem(n, "texture not of the form Textures/<name>.ztx");
      if (!node->clusters.empty()) node->clusters.back().texture = t;
      section = "cluster";
    } else if (k == "*DEFORMERS") {
      section = "deformers";
    } else {
      problem(n, "unknown keyword " + k);
    }
    rows = 0;
    lastKeyword = k;
  }
  // The last section has no keyword after it to close it.
  closeSection(lines.size());
  // What the loader's tables and 16-bit indices need of each mesh.
  for (const Node& node : m.nodes) {
    if (!node.mesh) continue;
    // Counts how often clusters list each triangle; exactly once is right. A triangle left out is
    // reported as in 0 clusters, one listed twice as in 2.
    std::vector<int> uses(node.triangles.size(), 0);
    for (const Cluster& c : node.clusters)
      for (int t : c.triangles)
        if (t >= 0 && size_t(t) < uses.size()) ++uses[size_t(t)];
        else m.problems.push_back(node.name + ": cluster row beyond the triangles");
    for (int u : uses)
      if (u != 1) m.problems.push_back(node.name + ": a triangle in " + std::to_string(u) + " clusters");
    for (const auto& t : node.triangles)
      for (int i : t)
        if (i < 0 || size_t(i) >= node.vertices.size()) m.problems.push_back(node.name + ": index beyond the vertices");
    for (const std::string& d : node.deformers) {
      // Looked up after the whole file is read, so a deformer may name a bone that comes later,
      // unlike a parent.
      const Node* bone = m.Find(d);
      if (!bone || bone->mesh) m.problems.push_back(node.name + ": deformer " + d + " is no bone");
    }
  }
  return m;
}

// Collects the keys under the latest node line, then compares the frame lists of all tracks.
inline Animation ReadAnimation(const std::string& bytes) {
  Animation a;
  auto problem = [&](size_t line, const std::string& what) { a.problems.push_back("line " + std::to_string(line) + ": " + what); };
  const std::vector<std::string> lines = Lines(bytes, a.problems);
  for (size_t n = 1; n <= lines.size(); ++n) {
    const std::vector<std::string> w = Words(lines[n - 1]);
    if (w.empty()) {
      problem(n, "empty line");
      continue;
    }
    if (w[0] == "*BONE" || w[0] == "*MESH") {
      if (w.size() != 2 || !IsName(w[1])) problem(n, "bad node name");
      Track t;
      t.mesh = w[0] == "*MESH";
      t.name = w.size() > 1 ? w[1] : "";
      a.tracks.push_back(t);
      continue;
    }
    // The word count is tested before w[1] to w[4] are read, and the number forms before std::stod
    // and std::stoi convert them. A key ahead of the first node is a bad line too.
    if ((w[0] != "*LOCALPOS" && w[0] != "*LOCALROT") || a.tracks.empty() || w.size() != 5 || !IsNumber(w[1], true) ||
        !IsNumber(w[2], false) || !IsNumber(w[3], false) || !IsNumber(w[4], false)) {
      problem(n, "bad line '" + lines[n - 1] + "'");
      continue;
    }
    Track& t = a.tracks.back();
    const Vec3 v{std::stod(w[2]), std::stod(w[3]), std::stod(w[4])};
    (w[0] == "*LOCALPOS" ? t.posFrames : t.rotFrames).push_back(std::stoi(w[1]));
    (w[0] == "*LOCALPOS" ? t.positions : t.rotations).push_back(v);
  }
  // Every node keyed at every frame from 0 to the same last frame.
  for (const Track& t : a.tracks) {
    for (const auto* frames : {&t.posFrames, &t.rotFrames}) {
      // Each key out of place is reported: frames 0, 1, 3, 4 give two problems, for the 3 and the
      // 4.
      for (size_t i = 0; i < frames->size(); ++i)
        if ((*frames)[i] != int(i)) a.problems.push_back(t.name + ": frames not 0, 1, 2, ...");
      const int last = frames->empty() ? -1 : frames->back();
      if (a.lastFrame < 0) a.lastFrame = last;
      // Below 1 means fewer than two keys in a well-numbered list. With lastFrame at 2, a list 0,
      // 1 is reported as ending at frame 1.
      if (last != a.lastFrame || last < 1) a.problems.push_back(t.name + ": keys end at frame " + std::to_string(last));
    }
  }
  return a;
}

}  // namespace modeltext
