// Every OpenGL call of the game: OpenGL ES 3.0, the subset that WebGL 2 offers, so
// the same code draws in the desktop window (Mesa under Xvfb included) and in a
// browser. A small immediate API: clear, textures, lit and textured meshes with a
// depth buffer, particles, and 2D quads in window pixels. A GL context must be
// current on the calling thread for the life of the device.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/Mat4.h"
#include "platform/services/Math.h"

namespace horror {

struct MeshData;

struct GlTexture {
  unsigned id = 0;
  int width = 0, height = 0;
  bool holes = false;        // some texels are see-through (alpha below one half)
  bool translucent = false;  // some texels are not fully opaque
  explicit operator bool() const { return id != 0; }
};

// Window pixels, y down.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct PointLight {
  Vec3 position;
  Color color;  // times the intensity
  float range = 10;
};

class GlesDevice {
 public:
  static constexpr int kMaxLights = 4;

  GlesDevice() = default;
  ~GlesDevice();
  GlesDevice(const GlesDevice&) = delete;
  GlesDevice& operator=(const GlesDevice&) = delete;

  // Compiles the shaders and makes the buffers; an error message when it cannot.
  std::optional<std::string> init();

  // The whole drawable is cleared to `clear` (colour and depth).
  void beginFrame(int width, int height, Color clear);
  // Limits drawing to a rectangle (nullopt: the whole drawable).
  void scissor(std::optional<PixelRect> r);
  void fill(PixelRect r, Color c);
  // The area inside the scissor set to a colour, as if painted over black (a
  // clear costs a software rasteriser far less than a covering quad).
  void clearColor(Color c);  // a plain rectangle, nothing else clipped or blended specially

  GlTexture createTexture(const std::uint8_t* rgba, int width, int height, bool smooth = true);
  void destroyTexture(GlTexture& t);
  // Streams new texels into `t` (created, or re-created at another size, as needed);
  // the alpha is taken as opaque.
  void updateTexture(GlTexture& t, const std::uint8_t* rgba, int width, int height);

  // World drawing through a camera; meshes are depth-tested, sprites drawn in order on top.
  // `lit` false: colours as they are (a scene without lights); else ambient plus the lights.
  void beginWorld(PixelRect viewport, const Mat4& viewProjection, bool lit, Color ambient,
                  const std::vector<PointLight>& lights);
  void drawMesh(const MeshData& mesh, const Mat4& model, const Mat4& normal, Color color, const GlTexture* main,
                const GlTexture* emission, bool depthTest = true, bool shaded = true, Color glow = {0, 0, 0, 1});
  // Round dots of one colour facing the camera's -z side, in one draw.
  void drawParticles(const std::vector<Vec3>& centres, float radius, Color color);
  void endWorld();

  // A textured (or plain, with no texture) quad in window pixels; corners from the
  // top left clockwise, uv the texture's matching corners (v = 0 at its top). `weights`
  // (four, or null for ones): projective weights of the corners, for a picture drawn in
  // perspective.
  void quad(const Vec2 corners[4], const Vec2 uv[4], const GlTexture* texture, Color color,
            const float* weights = nullptr);
  void triangle(Vec2 a, Vec2 b, Vec2 c, Color color);

  // RGBA rows top to bottom of a window rectangle, from the frame being drawn.
  std::vector<std::uint8_t> readPixels(PixelRect r);

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int count = 0;
  };
  const GpuMesh& upload(const MeshData& m);
  int loc(unsigned program, const char* name);
  void use2D();

  int width_ = 0, height_ = 0;
  unsigned world_ = 0, cutout_ = 0, flat_ = 0;  // programs
  unsigned program_ = 0;                       // the world program in use
  unsigned quadVao_ = 0, quadVbo_ = 0, dotVao_ = 0, dotVbo_ = 0;
  GlTexture white_, dot_;
  std::map<const MeshData*, GpuMesh> meshes_;
  Mat4 viewProjection_;
  bool lit_ = false;
  std::vector<float> scratch_;
  std::map<std::pair<unsigned, std::string>, int> uniforms_;
};

}  // namespace horror
