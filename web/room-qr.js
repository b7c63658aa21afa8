// A room's QR code for phones (KxRoomQr.draw): the pad link drawn into a canvas black on white,
// with a quiet zone of 4 modules and each module a whole number of pixels, so that a camera
// reads it crisp. The modules come from the qrcode-generator library (qrcode-generator.js,
// copied into the site by the build), loaded on the first draw: byte mode, error correction
// level M, the smallest version that holds the text, at most version 10 (a small code reads
// best off a screen), as the programs' own codes (net/qr_code.h).
"use strict";

window.KxRoomQr = (() => {
  const quietModules = 4;
  const maxVersion = 10;
  let library;  // the promise of the loaded library, once asked for

  function loadLibrary() {
    if (!library) {
      library = new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = "qrcode-generator.js";
        script.onload = () => resolve(window.qrcode);
        script.onerror = () => reject(new Error("qrcode-generator.js did not load"));
        document.head.appendChild(script);
      });
      library.catch(() => (library = undefined));  // a later draw tries again
    }
    return library;
  }

  // The code of `text`'s UTF-8 bytes: { size, dark(x, y) }; null when the text is too long for
  // a code of at most version 10.
  async function encode(text) {
    const qrcode = await loadLibrary();
    // The library's byte mode takes each character's low 8 bits: the UTF-8 bytes as characters.
    const utf8 = new TextEncoder().encode(text);
    const bytes = Array.from(utf8, (byte) => String.fromCharCode(byte)).join("");
    const code = qrcode(0, "M");  // version 0: the smallest that holds the text
    code.addData(bytes, "Byte");
    try {
      code.make();
    } catch {
      return null;  // too long for any version
    }
    const size = code.getModuleCount();
    if (size > 17 + 4 * maxVersion) return null;
    return { size, dark: (x, y) => code.isDark(y, x) };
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
        if (code.dark(x, y))
          context.fillRect((x + quietModules) * modulePixels, (y + quietModules) * modulePixels,
            modulePixels, modulePixels);
    return modulePixels;
  }

  return { draw };
})();
