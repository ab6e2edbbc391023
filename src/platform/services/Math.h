// Small value types shared by the runtime and the components.
// Units: positions in world units (metres in 3D scenes, canvas pixels for UI),
// rotations as unit quaternions, colours as 0..1 floats.
#pragma once

#include <cmath>

namespace horror {

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2, Vec2) = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vec3, Vec3) = default;
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(sqrMagnitude()); }
};

// Unit quaternion (x, y, z, w); the identity is (0, 0, 0, 1).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(Quat, Quat) = default;
  // Hamilton product: applying b, then a.
  friend Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  static Quat fromAxisAngle(Vec3 axis, float radians) {
    float s = std::sin(radians / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2)};
  }
  // Euler angles in degrees, applied about z, then x, then y (the scene's convention:
  // roll, then pitch, then yaw).
  static Quat fromEuler(float xDeg, float yDeg, float zDeg) {
    constexpr float k = 3.14159265358979f / 180.0f;
    return fromAxisAngle({0, 1, 0}, yDeg * k) * fromAxisAngle({1, 0, 0}, xDeg * k) *
           fromAxisAngle({0, 0, 1}, zDeg * k);
  }
  Quat conjugate() const { return {-x, -y, -z, w}; }
  // The vector v turned by this rotation.
  Vec3 rotate(Vec3 v) const {
    Quat p{v.x, v.y, v.z, 0};
    Quat r = *this * p * conjugate();
    return {r.x, r.y, r.z};
  }
};

// Colour with alpha, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Color, Color) = default;
};

// Axis-aligned rectangle on the 720 x 1280 reference canvas: x, y of the top-left
// corner, width and height, in canvas pixels, y growing downwards.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(Rect, Rect) = default;
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
};

inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

}  // namespace horror
