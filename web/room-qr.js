// A room's QR code for phones (KxRoomQr.draw): the pad link drawn into a canvas black on white,
// with a quiet zone of 4 modules and each module a whole number of pixels, so that a camera
// reads it crisp. The modules come from the tree's own encoder, compiled for the page
// (qr-code.js), loaded on the first draw.
"use strict";

window.KxRoomQr = (() => {
  const quietModules = 4;
  let encoder;  // the promise of the loaded module, once asked for

  function loadEncoder() {
    if (!encoder) {
      encoder = new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = "qr-code.js";
        script.onload = () => resolve(window.kxQrCode());
        script.onerror = () => reject(new Error("qr-code.js did not load"));
        document.head.appendChild(script);
      });
      encoder.catch(() => (encoder = undefined));  // a later draw tries again
    }
    return encoder;
  }

  // The code of `text`'s UTF-8 bytes: { size, modules }, modules[y * size + x] 1 where dark;
  // null when the text is too long for a code.
  async function encode(text) {
    const qr = await loadEncoder();
    const bytes = new TextEncoder().encode(text);
    const textAt = qr._malloc(bytes.length + 1);
    const modulesAt = qr._malloc(qr._kx_qr_max_modules());
    try {
      qr.HEAPU8.set(bytes, textAt);
      const size = qr._kx_qr_modules(textAt, bytes.length, modulesAt);
      if (size === 0) return null;
      return { size, modules: qr.HEAPU8.slice(modulesAt, modulesAt + size * size) };
    } finally {
      qr._free(textAt);
      qr._free(modulesAt);
    }
  }

  // Draws `text`'s code into `canvas` as large as the canvas's width allows: the canvas
  // becomes the code's square with its quiet zone, a whole number of pixels a module (at
  // least 1). Resolves to that number; rejects when the text is too long for a code.
  async function draw(canvas, text) {
    const code = await encode(text);
    if (!code) throw new Error(`the text is too long for a QR code (${text.length} characters)`);
    const side = code.size + 2 * quietModules;
    const modulePixels = Math.max(1, Math.floor(canvas.width / side));
    canvas.width = side * modulePixels;
    canvas.height = side * modulePixels;
    const context = canvas.getContext("2d");
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.fillStyle = "#000000";
    for (let y = 0; y < code.size; ++y)
      for (let x = 0; x < code.size; ++x)
        if (code.modules[y * code.size + x])
          context.fillRect((x + quietModules) * modulePixels, (y + quietModules) * modulePixels,
            modulePixels, modulePixels);
    return modulePixels;
  }

  return { draw };
})();
