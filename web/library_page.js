// The page's hooks into the runtime's own JavaScript library.
mergeInto(LibraryManager.library, {
  // SDL sizes the canvas's backing store (and reads it back) by this ratio: the page's, which caps
  // the screen's (web/shell.html), rather than the screen's own.
  emscripten_get_device_pixel_ratio: function () {
    return Module.canvasPixelRatio ? Module.canvasPixelRatio() : (window.devicePixelRatio || 1);
  },
});
