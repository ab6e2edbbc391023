/*
 * Draws with OpenGL ES 3 in two ways: lit or plain meshes and particles in a world pass, and flat
 * quads and triangles in frame pixels. init must succeed first, and beginFrame then records the
 * frame size. Rectangles arrive with y counted from the top, so the stored height turns them into
 * GL's bottom-up rows. A world pass runs beginWorld, drawMesh and drawParticles, then endWorld,
 * which restores the state the 2D calls rely on. The calls share program_, the program now in use,
 * so drawMesh can skip a needless switch, and the white texel white_, which stands in where a
 * picture is absent.
 */
#include "platform/backends/gles/GlesDevice.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/render/Primitives.h"

namespace horror {

namespace {

// Two-sided diffuse lighting, worked out at the vertices (the faces are fine grids):
// the room is seen from inside its boxes. Per vertex, a software rasteriser shades
// the frame's million pixels with a texture read and a multiply.
const char* kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat4 uNormal;
uniform int uLit;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec3 uLightPos[4];
uniform vec3 uLightColor[4];
uniform float uLightRange[4];
out vec3 vLight;
out vec2 vUv;
void main() {
  vLight = vec3(1.0);
  if (uLit == 1) {
    vec3 world = (uModel * vec4(aPos, 1.0)).xyz;
    vec3 n = mat3(uNormal) * aNormal;
    n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0);
    vLight = uAmbient;
    for (int i = 0; i < 4; ++i) {
      if (i >= uLightCount) break;
      vec3 d = uLightPos[i] - world;
      float dist = max(length(d), 1e-4);
      float fall = clamp(1.0 - dist / uLightRange[i], 0.0, 1.0);
      vLight += uLightColor[i] * abs(dot(n, d / dist)) * fall * fall;
    }
  }
  vUv = aUv;
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// Compiled twice: without CUTOUT for solid pictures, with it for pictures with
// holes. A shader that can discard keeps a software rasteriser from skipping hidden
// fragments before shading them (early depth test).
const char* kWorldFragment = R"(
precision mediump float;
in vec3 vLight;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uMain;
uniform sampler2D uEmission;
uniform int uHasEmission;
uniform vec3 uGlow;
out vec4 frag;
void main() {
  vec4 base = uColor * texture(uMain, vUv);
#ifdef CUTOUT
  // With depth, a see-through texel is a hole (a padlock's outline), not glass.
  if (base.a < 0.5) discard;
#endif
  vec3 rgb = base.rgb * vLight;
  if (uHasEmission == 1) rgb += texture(uEmission, vUv).rgb;
  rgb += uGlow;
  frag = vec4(rgb, base.a);
}
)";

// Turns pixels with y down into clip space with y up. In an 800 x 600 frame the point (400, 150)
// becomes (0, 0.5): the middle across, a quarter of the way down.
const char* kFlatVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec3 aUv;
uniform vec2 uScreen;
out vec3 vUv;
void main() {
  vUv = aUv;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* kFlatFragment = R"(#version 300 es
precision mediump float;
in vec3 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 frag;
// uv carries a projective weight: a picture on a plane seen in perspective is mapped
// without the bend that interpolating uv across its two triangles would give.
void main() { frag = uColor * texture(uTex, vUv.xy / vUv.z); }
)";

// Answers 0 on failure, after adding the compiler's message to `log`; the message is cut at 1023
// characters to leave room for the ending zero.
unsigned compile(unsigned kind, const char* src, std::string& log) {
  unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log += buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Both stages are compiled before either result is tested, so one failed start reports the errors
// of both. Answers 0 when a stage or the link fails.
unsigned program(const char* vs, const char* fs, std::string& log) {
  unsigned v = compile(GL_VERTEX_SHADER, vs, log), f = compile(GL_FRAGMENT_SHADER, fs, log);
  if (!v || !f) return 0;
  unsigned p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // A shader deleted while attached is only marked; GL frees it together with the program, so the
  // linked program stays usable.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    log += buf;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}


}  // namespace

int GlesDevice::loc(unsigned program, const char* name) {
  // Looked up once per program and name: a frame sets a few hundred uniforms.
  auto key = std::make_pair(program, std::string(name));
  // The program is part of the key because the same name may have a different location in world_
  // and cutout_. A name the program does not use gives -1, which is remembered too; GL ignores a
  // uniform set at -1.
  auto it = uniforms_.find(key);
  if (it != uniforms_.end()) return it->second;
  return uniforms_[key] = glGetUniformLocation(program, name);
}

// Needs the GL context still current, since each release is a GL call. Of the textures only white_
// and dot_ are released here; those createTexture gave to a caller are ended through
// destroyTexture.
GlesDevice::~GlesDevice() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  if (quadVao_) glDeleteVertexArrays(1, &quadVao_), glDeleteBuffers(1, &quadVbo_);
  if (dotVao_) glDeleteVertexArrays(1, &dotVao_), glDeleteBuffers(1, &dotVbo_);
  destroyTexture(white_);
  destroyTexture(dot_);
  if (world_) glDeleteProgram(world_);
  if (cutout_) glDeleteProgram(cutout_);
  if (flat_) glDeleteProgram(flat_);
}

// Answers nothing on success, otherwise the error text. The shaders come first because no drawing
// is possible without them.
std::optional<std::string> GlesDevice::init() {
  std::string log;
  // GLSL wants #version ahead of everything else, so the shared fragment source carries none and
  // each variant puts its own in front, with the CUTOUT define after it.
  const std::string solid = std::string("#version 300 es\n") + kWorldFragment;
  const std::string cutout = std::string("#version 300 es\n#define CUTOUT 1\n") + kWorldFragment;
  world_ = program(kWorldVertex, solid.c_str(), log);
  cutout_ = program(kWorldVertex, cutout.c_str(), log);
  flat_ = program(kFlatVertex, kFlatFragment, log);
  if (!world_ || !cutout_ || !flat_) return "shaders: " + log;
  // Sampling this texel gives 1 in each channel, so the shader's product of colour and texture is
  // the plain colour. Untextured drawing thus needs no shader of its own.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = createTexture(white, 1, 1, false);
  // A soft-edged disc for particles.
  const int n = 32;
  // Filled with 255 so the colour stays white up to the rim; the loop rewrites only the alpha
  // bytes.
  std::vector<std::uint8_t> disc(n * n * 4, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      // Texel centres are mapped to -1..1, and the distance to the rim is counted in texels (n / 2
      // = 16 per unit), which makes the fade one texel wide. At distance 0.97 from the centre,
      // 0.03 * 16 = 0.48 gives alpha 122; the middle clamps to 1 and the corners to 0.
      float a = std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * n / 2, 0.0f, 1.0f);
      disc[(y * n + x) * 4 + 3] = static_cast<std::uint8_t>(a * 255);
    }
  dot_ = createTexture(disc.data(), n, n, true);
  for (auto* vao : {&quadVao_, &dotVao_}) {
    unsigned* vbo = vao == &quadVao_ ? &quadVbo_ : &dotVbo_;
    glGenVertexArrays(1, vao);
    glGenBuffers(1, vbo);
    glBindVertexArray(*vao);
    // glVertexAttribPointer records the buffer bound at that moment in the vertex array, so this
    // must come before the pointers are set. Later draws replace only the buffer's contents.
    glBindBuffer(GL_ARRAY_BUFFER, *vbo);
    if (vao == &quadVao_) {
      glEnableVertexAttribArray(0);
      // Five floats per vertex: x and y in pixels, then u * weight, v * weight and the weight
      // itself, as quad and triangle write them.
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    } else {
      // Same layout as meshes: position, normal, uv.
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
    }
  }
  glBindVertexArray(0);
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) return "GL error " + std::to_string(err) + " while setting up";
  return std::nullopt;
}

// Starts a frame and keeps its size for the later flips and for the 2D shader's scale.
void GlesDevice::beginFrame(int width, int height, Color clear) {
  width_ = width, height_ = height;
  glViewport(0, 0, width, height);
  // glClear obeys the scissor and the depth mask, so a scissor left from the last frame would
  // leave old pixels outside it.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage adds up: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 =
  // 0.75, where the colour factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Limits drawing to `r`, and clears as well; no value lifts the limit.
void GlesDevice::scissor(std::optional<PixelRect> r) {
  if (!r) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  // GL counts y from the bottom to the rectangle's lower edge: in a frame 600 high, y 10 and h 100
  // give 490. GL refuses negative sizes, so they become 0 and nothing is drawn.
  glScissor(r->x, height_ - r->y - r->h, std::max(0, r->w), std::max(0, r->h));
}

void GlesDevice::fill(PixelRect r, Color c) {
  Vec2 corners[4] = {{float(r.x), float(r.y)}, {float(r.x + r.w), float(r.y)}, {float(r.x + r.w), float(r.y + r.h)},
                     {float(r.x), float(r.y + r.h)}};
  Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad(corners, uv, nullptr, c);
}

// Overwrites the colour, within the scissor if one is set, as if `c` were laid over black: (1,
// 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0) with alpha 1. Depth is untouched.
void GlesDevice::clearColor(Color c) {
  float a = std::clamp(c.a, 0.0f, 1.0f);
  glClearColor(c.r * a, c.g * a, c.b * a, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Copies the pixels into a new texture, which the caller must end with destroyTexture. Without
// pixels or with an empty size it answers an empty texture, which the drawing calls replace by
// white_.
GlTexture GlesDevice::createTexture(const std::uint8_t* rgba, int width, int height, bool smooth) {
  GlTexture t;
  if (width <= 0 || height <= 0 || !rgba) return t;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t.width = width, t.height = height;
  // Walks the alpha bytes (3, 7, 11 and so on). The limit of 128 matches the shader's discard
  // below 0.5: 127 / 255 is 0.498, 128 / 255 is 0.502. An alpha of 200 counts as translucent but
  // not as a hole, so drawMesh keeps blending on without choosing cutout_.
  for (std::size_t i = 3; i < static_cast<std::size_t>(width) * height * 4; i += 4)
    t.holes = t.holes || rgba[i] < 128, t.translucent = t.translucent || rgba[i] < 255;
  return t;
}

// Without a usable picture the texture keeps what it shows. A new size means a new texture, and
// that one is smooth whatever the old one was.
void GlesDevice::updateTexture(GlTexture& t, const std::uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) return;
  if (!t || t.width != width || t.height != height) {
    destroyTexture(t);
    t = createTexture(rgba, width, height, true);
    return;
  }
  // Same size: the storage stays, only the texels change (a camera's frame every frame).
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void GlesDevice::destroyTexture(GlTexture& t) {
  if (t.id) glDeleteTextures(1, &t.id);
  // The reset drops the deleted name, so a second call does nothing and a later draw falls back to
  // white_.
  t = {};
}

// Sends a mesh to the GPU on its first draw and finds it by address afterwards. The mesh must
// therefore keep its address and its contents while this device draws it: a changed vertex would
// not be sent again.
const GlesDevice::GpuMesh& GlesDevice::upload(const MeshData& m) {
  auto it = meshes_.find(&m);
  if (it != meshes_.end()) return it->second;
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshData::Vertex)),
               m.vertices.data(), GL_STATIC_DRAW);
  // The index buffer binding belongs to the vertex array, so it is made while g.vao is bound, and
  // the array is unbound before other code can bind an index buffer. Indices are 16 bits wide, as
  // glDrawElements is told in drawMesh.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint16_t)),
               m.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(MeshData::Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, uv)));
  glBindVertexArray(0);
  g.count = static_cast<int>(m.indices.size());
  return meshes_[&m] = g;
}

void GlesDevice::beginWorld(PixelRect vp, const Mat4& viewProjection, bool lit, Color ambient,
                            const std::vector<PointLight>& lights) {
  viewProjection_ = viewProjection;
  glViewport(vp.x, height_ - vp.y - vp.h, vp.w, vp.h);
  lit_ = lit;
  // Lights past the first kMaxLights in the list are left out, so the caller's order decides which
  // ones count.
  int n = std::min<int>(kMaxLights, static_cast<int>(lights.size()));
  // Uniforms are stored per program, so both variants get the same values. world_ comes last and
  // so stays in use, which is what program_ states after the loop.
  for (unsigned prog : {cutout_, world_}) {
    glUseProgram(prog);
    glUniform1i(loc(prog, "uMain"), 0);
    glUniform1i(loc(prog, "uEmission"), 1);
    glUniform3f(loc(prog, "uAmbient"), ambient.r, ambient.g, ambient.b);
    glUniform1i(loc(prog, "uLightCount"), n);
    for (int i = 0; i < n; ++i) {
      std::string k = "[" + std::to_string(i) + "]";
      const PointLight& l = lights[static_cast<std::size_t>(i)];
      glUniform3f(loc(prog, ("uLightPos" + k).c_str()), l.position.x, l.position.y, l.position.z);
      glUniform3f(loc(prog, ("uLightColor" + k).c_str()), l.color.r, l.color.g, l.color.b);
      // The shader divides by the range; the lower bound keeps a range of 0 from dividing by zero.
      glUniform1f(loc(prog, ("uLightRange" + k).c_str()), std::max(l.range, 1e-3f));
    }
  }
  program_ = world_;
  // Each world pass starts with fresh depth over the colour already drawn, so an earlier pass
  // cannot hide this one.
  glClear(GL_DEPTH_BUFFER_BIT);
}

// Belongs between beginWorld and endWorld: it uses the view, lights and current program that
// beginWorld set.
void GlesDevice::drawMesh(const MeshData& mesh, const Mat4& model, const Mat4& normal, Color color,
                          const GlTexture* main, const GlTexture* emission, bool depthTest, bool shaded, Color glow) {
  const GpuMesh& g = upload(mesh);
  if (depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    // With the test off GL does not write depth either, so such a mesh hides nothing drawn after
    // it.
    glDisable(GL_DEPTH_TEST);
  }
  // Holes only where depth is written: without it a clear texel is simply blended away.
  unsigned prog = depthTest && main && main->holes ? cutout_ : world_;
  if (prog != program_) glUseProgram(program_ = prog);
  // Solid things replace what is behind them: blending would read the frame for nothing.
  bool solid = depthTest && color.a >= 1 && !(main && main->translucent);
  if (solid) glDisable(GL_BLEND);
  else glEnable(GL_BLEND);
  Mat4 mvp = viewProjection_ * model;
  glUniformMatrix4fv(loc(prog, "uMvp"), 1, GL_FALSE, mvp.m);
  glUniformMatrix4fv(loc(prog, "uModel"), 1, GL_FALSE, model.m);
  glUniformMatrix4fv(loc(prog, "uNormal"), 1, GL_FALSE, normal.m);
  glUniform4f(loc(prog, "uColor"), color.r, color.g, color.b, color.a);
  // Unless both the pass is lit and the mesh is shaded, the shader takes full light and shows the
  // colour as it is.
  glUniform1i(loc(prog, "uLit"), lit_ && shaded ? 1 : 0);
  glUniform3f(loc(prog, "uGlow"), glow.r, glow.g, glow.b);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, main && *main ? main->id : white_.id);
  glUniform1i(loc(prog, "uHasEmission"), emission && *emission ? 1 : 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, emission && *emission ? emission->id : white_.id);
  // createTexture and updateTexture bind on whichever unit is active, so unit 0 is made active
  // again.
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_SHORT, nullptr);
  glBindVertexArray(0);
}

// Draws one square of two triangles per centre, lying in the world's xy plane and not turned
// towards the viewer, with the soft disc as its picture.
void GlesDevice::drawParticles(const std::vector<Vec3>& centres, float radius, Color color) {
  if (centres.empty()) return;
  scratch_.clear();
  const float corner[6][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (Vec3 c : centres)
    for (auto& k : corner) {
      // Position, normal, uv. For centre (2, 3, 0) and radius 0.5 the first corner is (1.5, 3.5,
      // 0) with uv (0, 0), the picture's top left.
      float v[8] = {c.x + k[0] * radius, c.y + k[1] * radius, c.z, 0, 0, -1, (k[0] + 1) / 2, (1 - k[1]) / 2};
      scratch_.insert(scratch_.end(), v, v + 8);
    }
  // Particles go over what is already drawn, whatever its depth. Blending must be switched on
  // again because a solid mesh drawn before may have left it off, and the disc's rim would turn
  // square.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  if (program_ != world_) glUseProgram(program_ = world_);
  Mat4 identity;
  // The centres are already world positions, so the view projection alone places them.
  glUniformMatrix4fv(loc(world_, "uMvp"), 1, GL_FALSE, viewProjection_.m);
  glUniformMatrix4fv(loc(world_, "uModel"), 1, GL_FALSE, identity.m);
  glUniformMatrix4fv(loc(world_, "uNormal"), 1, GL_FALSE, identity.m);
  glUniform4f(loc(world_, "uColor"), color.r, color.g, color.b, color.a);
  glUniform1i(loc(world_, "uHasEmission"), 0);
  glUniform3f(loc(world_, "uGlow"), 0, 0, 0);
  glUniform1i(loc(world_, "uLit"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, dot_.id);
  glBindVertexArray(dotVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dotVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(centres.size() * 6));
  glBindVertexArray(0);
}

// Undoes what the world pass changed. use2D does not touch blending or the viewport, so without
// this call 2D drawing could lose its transparency or land inside the world's rectangle.
void GlesDevice::endWorld() {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glViewport(0, 0, width_, height_);
}

void GlesDevice::use2D() {
  glUseProgram(program_ = flat_);
  // At least 1, because the shader divides by the screen size.
  glUniform2f(loc(flat_, "uScreen"), static_cast<float>(std::max(1, width_)), static_cast<float>(std::max(1, height_)));
  glUniform1i(loc(flat_, "uTex"), 0);
  glDisable(GL_DEPTH_TEST);
}

// Corners go round the outline, since the two triangles share the diagonal from 0 to 2. `weights`
// holds one value per corner, or is null for a flat picture.
void GlesDevice::quad(const Vec2 corners[4], const Vec2 uv[4], const GlTexture* texture, Color color,
                      const float* weights) {
  use2D();
  glUniform4f(loc(flat_, "uColor"), color.r, color.g, color.b, color.a);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture && *texture ? texture->id : white_.id);
  float v[6 * 5];
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    int k = order[i];
    // Halfway between u 0 with weight 1 and u 1 with weight 2, the shader gets 1 / 1.5 = 0.67
    // rather than 0.5. Equal weights cancel out and give the plain mapping.
    float q = weights ? weights[k] : 1.0f;
    v[i * 5 + 0] = corners[k].x, v[i * 5 + 1] = corners[k].y;
    v[i * 5 + 2] = uv[k].x * q, v[i * 5 + 3] = uv[k].y * q, v[i * 5 + 4] = q;
  }
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

void GlesDevice::triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
  use2D();
  glUniform4f(loc(flat_, "uColor"), color.r, color.g, color.b, color.a);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, white_.id);
  // Shares the quad's vertex layout and buffer. The uv does not matter on a single white texel,
  // but the weight must not be 0 because the shader divides by it.
  float v[15] = {a.x, a.y, 0, 0, 1, b.x, b.y, 0, 0, 1, c.x, c.y, 0, 0, 1};
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

// Answers RGBA bytes with the top row first, or an empty list when the rectangle is empty or GL
// reports an error.
std::vector<std::uint8_t> GlesDevice::readPixels(PixelRect r) {
  std::vector<std::uint8_t> out;
  if (r.w <= 0 || r.h <= 0) return out;
  std::vector<std::uint8_t> up(static_cast<std::size_t>(r.w) * r.h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(r.x, height_ - r.y - r.h, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  // GL keeps an error until it is asked for, so one left by an earlier call also ends the read
  // here.
  if (glGetError() != GL_NO_ERROR) return out;
  out.resize(up.size());
  const std::size_t row = static_cast<std::size_t>(r.w) * 4;
  // GL delivers the bottom row first. With three rows, row 0 of the answer is row 2 of what was
  // read.
  for (int y = 0; y < r.h; ++y)
    std::copy_n(&up[static_cast<std::size_t>(r.h - 1 - y) * row], row, &out[static_cast<std::size_t>(y) * row]);
  return out;
}

}  // namespace horror
