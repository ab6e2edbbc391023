// What the world shows in one frame, worked out from the scene without any
// graphics library: the main camera's matrices and background, the meshes, the
// lights, the 2D sprites (in drawing order) and the particles, each with the
// rectangle it covers on the canvas. The desktop window and the browser build draw
// it; the matrices and rectangles are the Camera's own, as for taps and the dump.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/render/Mat4.h"
#include "platform/services/Math.h"

namespace horror {

class Camera;
class Engine;
class GameObject;
struct Asset;
struct MeshData;

struct MeshDraw {
  const GameObject* object = nullptr;
  std::string mesh;                // the name asked for
  const MeshData* data = nullptr;  // nullptr: no such mesh (drawn as a placeholder)
  Mat4 model, normal;
  Color color;
  const Asset* mainTexture = nullptr;
  const Asset* emission = nullptr;
  Color glow{0, 0, 0, 1};  // a lamp's own shine: the light on its object or parent
  Rect screen;
};

struct SpriteDraw {
  const GameObject* object = nullptr;
  const Asset* sprite = nullptr;
  Mat4 model;  // the unit quad stretched to the sprite's size
  Color color;
  int sortingOrder = 0;
  float depth = 0;  // distance along the camera's view
  Rect screen;
};

struct ParticleDraw {
  const GameObject* object = nullptr;
  std::vector<Vec3> positions;
  float radius = 0;
  Color color;
};

struct LightDraw {
  Vec3 position;
  Color color;
  float intensity = 0, range = 0;
};

// Without a main camera nothing of the world is drawn, only the background.
struct WorldFrame {
  const Camera* camera = nullptr;
  Mat4 viewProjection;
  Vec3 eye, forward;  // the camera's position and the direction it looks in
  Color background{0, 0, 0, 1};
  std::vector<MeshDraw> meshes;
  std::vector<LightDraw> lights;
  std::vector<SpriteDraw> sprites;  // back to front: sorting order, then depth
  std::vector<ParticleDraw> particles;

  static WorldFrame of(Engine& engine);
};

// Where a control is drawn: its canvas rectangle carried by the position, rotation
// and scale of its object and its parents (positions in canvas pixels, y up).
struct ControlPlacement {
  Vec2 centre;
  Vec2 size;
  float angle = 0;  // radians, counter-clockwise on screen
  bool turned() const { return angle != 0; }
  Rect bounds() const;  // the axis-aligned rectangle around the turned one
  void corners(Vec2 out[4]) const;  // top left, top right, bottom right, bottom left
};
ControlPlacement placeControl(const GameObject& o, Rect rect);

}  // namespace horror
