// The canvas's pixels per CSS pixel, which SDL sizes its drawing buffer by: the screen's
// own ratio, but no finer than the game's 720-pixel-wide design and never above 2. A phone
// at ratio 3 would otherwise draw 2.25 to 3 times the pixels the game has detail for,
// and the software and mobile GPUs the page meets spend their frame on it.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__proxy: 'sync',
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function() {
    var screen = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1;
    var width = (typeof innerWidth == 'number' && innerWidth) || 720;
    return Math.max(1, Math.min(screen, 2, 720 / width));
  },
});
