// ESLint over the tree's JavaScript (make lint): the page's scripts (web/), the browser tests
// (tests/web/), the page's benchmark (bench/web/, its minimal pages' script too) and the relay
// benchmark's peer (bench/network/node_relay/). ESLint's recommended rules only: they find
// real faults (names never defined or never used, unreachable code, a duplicate key or case)
// and say nothing of layout, which the files keep by hand as the C++ keeps its own.
"use strict";

const js = require("@eslint/js");
const globals = require("globals");

// The names the page's scripts (index.html loads them one by one, as classic scripts) give
// one another: each script's own, and the program's module that page.js sets up for
// emscripten's code.
const pageNames = {
  kxSettingsStore: "readonly",  // settings-store.js
  startPad: "readonly",  // pad.js
  KxRoomQr: "readonly",  // room-qr.js
  Module: "readonly",  // page.js, as window.Module
};
// The names a browser test adds to the page it drives (tests/web/lib.js).
const testNames = { kxFakePads: "readonly" };

module.exports = [
  js.configs.recommended,
  {
    // A catch that ignores what it caught still names it, for the reader.
    rules: { "no-unused-vars": ["error", { caughtErrors: "none" }] },
  },
  {
    files: ["web/**/*.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.browser, ...pageNames } },
  },
  {
    // pad.js defines startPad itself, as a function of the script (/* exported */ there).
    files: ["web/pad.js"],
    languageOptions: { globals: { startPad: "off" } },
  },
  {
    // Both the page's script that registers the service worker and the worker itself.
    files: ["web/isolation-worker.js"],
    languageOptions: { globals: { ...globals.browser, ...globals.serviceworker } },
  },
  {
    // Node's test runner and benchmark scripts, CommonJS; the functions they hand to
    // page.evaluate run in the page, so the page's names are known too.
    files: ["tests/web/**/*.js", "bench/web/**/*.js"],
    languageOptions: {
      sourceType: "commonjs",
      globals: { ...globals.node, ...globals.browser, ...pageNames, ...testNames },
    },
  },
  {
    // The benchmark's minimal pages share one classic script, their inline ones use it.
    files: ["bench/web/minimal/**/*.js"],
    languageOptions: { sourceType: "script", globals: globals.browser },
  },
  {
    // The relay benchmark's peer, a relay on node.
    files: ["bench/network/**/*.js"],
    languageOptions: { sourceType: "commonjs", globals: globals.node },
  },
  {
    // This file itself.
    files: ["eslint.config.js"],
    languageOptions: { sourceType: "commonjs", globals: globals.node },
  },
  {
    ignores: ["**/node_modules/", "build*/"],
  },
];
