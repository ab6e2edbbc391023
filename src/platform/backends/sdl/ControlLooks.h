// The looks the renderer gives what a scene draws without a picture of its own (the
// controls' panels and edges, the placeholder) and its light, shared by its two files:
// SdlRenderer.cpp (the frame, the world, pictures and text) and SdlRendererControls.cpp
// (the UI controls and the story's dialogs).
#pragma once

#include "platform/services/Math.h"

namespace horror::looks {

inline Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Looks of controls that the scene gives no picture of their own.
constexpr Color kPanel{0.10f, 0.10f, 0.12f, 0.92f};
constexpr Color kEdge{0.62f, 0.62f, 0.66f, 1};
constexpr Color kAccent{0.72f, 0.12f, 0.12f, 1};
constexpr Color kPlaceholder{0.55f, 0.55f, 0.58f, 1};
// The tint of a control that is not interactable, and of one held down.
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1};

// The escape room's light: a dim ambient, and each light's colour times its intensity times this.
constexpr Color kAmbient{0.22f, 0.22f, 0.25f, 1};
constexpr float kLightGain = 2.5f;

constexpr int kInputFontSize = 36;
constexpr int kSayFontSize = 36;

}  // namespace horror::looks
