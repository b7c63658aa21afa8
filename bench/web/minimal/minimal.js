// What the minimal pages share: a black canvas placed as the page places the program's
// picture (the largest 4:3 box the viewport holds, each pixel repeated by whole factors on the
// canvas, which the browser filters linearly to the box), the player's colours, and the
// page's pace: the VGA cursor's blink and the game's frame.
"use strict";
/* exported minimalScreen, blinkMs, frameMs, playerColours */

const blinkMs = 8000 / 70.086;  // 8 frames of the VGA's text mode
const frameMs = 25;
const playerColours = ["#00aa00", "#00aaaa", "#aa0000", "#aa00aa"];

// The canvas for a picture of `width` x `height` pixels, cleared to black; gives its 2D context
// and the whole factors each picture pixel is repeated by.
function minimalScreen(width, height) {
  const ratio = window.devicePixelRatio || 1;
  const space = { width: Math.round(innerWidth * ratio), height: Math.round(innerHeight * ratio) };
  const box = space.width * 3 <= space.height * 4
    ? { width: space.width, height: Math.floor((space.width * 3) / 4) }
    : { width: Math.floor((space.height * 4) / 3), height: space.height };
  const scaleX = Math.max(1, Math.floor(box.width / width));
  const scaleY = Math.max(1, Math.floor(box.height / height));
  const canvas = document.getElementById("screen");
  canvas.width = width * scaleX;
  canvas.height = height * scaleY;
  canvas.style.width = box.width / ratio + "px";
  canvas.style.height = box.height / ratio + "px";
  const context = canvas.getContext("2d");
  context.imageSmoothingEnabled = false;
  context.fillStyle = "#000";
  context.fillRect(0, 0, canvas.width, canvas.height);
  return { context, scaleX, scaleY };
}
