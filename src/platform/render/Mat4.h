// 4 x 4 matrices for the renderer, column-major (as OpenGL and WebGL take them).
// The world is left-handed as the scenes are: x right, y up, z forward; a camera
// looks along its own +z.
#pragma once

#include <cmath>

#include "platform/services/Math.h"

namespace horror {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[column * 4 + row]

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  friend Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
        r.at(row, c) = s;
      }
    return r;
  }
  Vec4 operator*(Vec4 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
  }
  Vec3 point(Vec3 p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    return {r.x, r.y, r.z};
  }

  static Mat4 rotation(Quat q) {
    Mat4 r;
    Vec3 x = q.rotate({1, 0, 0}), y = q.rotate({0, 1, 0}), z = q.rotate({0, 0, 1});
    r.at(0, 0) = x.x, r.at(1, 0) = x.y, r.at(2, 0) = x.z;
    r.at(0, 1) = y.x, r.at(1, 1) = y.y, r.at(2, 1) = y.z;
    r.at(0, 2) = z.x, r.at(1, 2) = z.y, r.at(2, 2) = z.z;
    return r;
  }
  // Scale, then rotation, then translation (an object's placement).
  static Mat4 trs(Vec3 t, Quat q, Vec3 s) {
    Mat4 r = rotation(q);
    for (int row = 0; row < 3; ++row) r.at(row, 0) *= s.x, r.at(row, 1) *= s.y, r.at(row, 2) *= s.z;
    r.at(0, 3) = t.x, r.at(1, 3) = t.y, r.at(2, 3) = t.z;
    return r;
  }
  // World to camera space of a camera at `eye` turned by `q` (no scale).
  static Mat4 view(Vec3 eye, Quat q) {
    Mat4 r = rotation(q.conjugate());
    Vec3 t = q.conjugate().rotate(eye);
    r.at(0, 3) = -t.x, r.at(1, 3) = -t.y, r.at(2, 3) = -t.z;
    return r;
  }
  // Camera space (z forward) to clip space: depth near..far to -1..1, w = z.
  static Mat4 perspective(float fovYDeg, float aspect, float near, float far) {
    float t = std::tan(fovYDeg * 3.14159265f / 360.0f);
    Mat4 r;
    r.at(0, 0) = 1 / (aspect * t);
    r.at(1, 1) = 1 / t;
    r.at(2, 2) = (far + near) / (far - near);
    r.at(2, 3) = -2 * far * near / (far - near);
    r.at(3, 2) = 1;
    r.at(3, 3) = 0;
    return r;
  }
  static Mat4 orthographic(float halfW, float halfH, float near, float far) {
    Mat4 r;
    r.at(0, 0) = 1 / halfW;
    r.at(1, 1) = 1 / halfH;
    r.at(2, 2) = 2 / (far - near);
    r.at(2, 3) = -(far + near) / (far - near);
    return r;
  }
  // Columns 0..2 of the upper 3 x 3, inverted and transposed (normals under non-uniform scale).
  static Mat4 normalMatrix(Quat q, Vec3 s) {
    auto inv = [](float v) { return v == 0 ? 0.0f : 1 / v; };
    return trs({}, q, {inv(s.x), inv(s.y), inv(s.z)});
  }
};

}  // namespace horror
