// Where the game's 9:16 canvas lies in the window (or the page's drawing buffer), and
// the area around it that the window's shape leaves: the bands of a tall phone screen
// or of a wide window, which the renderer fills with the scene's background.
#pragma once

#include "platform/backends/gles/GlesDevice.h"
#include "platform/render/Mat4.h"
#include "platform/services/Math.h"

namespace horror {

// Canvas to window: window = offset + canvas * scale (window pixels).
struct CanvasView {
  float scale = 1;
  float offsetX = 0, offsetY = 0;
  // The window pixels the canvas is centred in, from the top left (the screen of a phone
  // or the window beside its panel); 0: the canvas alone.
  float areaWidth = 0, areaHeight = 0;
  Vec2 toWindow(Vec2 c) const { return {offsetX + c.x * scale, offsetY + c.y * scale}; }
  Vec2 toCanvas(Vec2 w) const { return {(w.x - offsetX) / scale, (w.y - offsetY) / scale}; }

  PixelRect canvasPixels() const;  // the canvas, rounded to window pixels
  PixelRect areaPixels() const;    // the area (the canvas's pixels when there is none)
  bool beyondCanvas() const;       // the area is larger than the canvas
  // A canvas rectangle stretched out to the area's edges (canvas units).
  Rect toAreaEdges(Rect r) const;
  // Carries clip coordinates drawn into the canvas's viewport to the area's viewport,
  // where they land on the same pixels.
  Mat4 canvasToArea() const;
};

}  // namespace horror
