// The JavaScript rules of make lint (mk/lint.mk), one set for every file:
// ESLint's recommended rules, and block-scoped names only (const where a
// name is never assigned again).  How the code is laid out is Prettier's
// part (.prettierrc.json); ESLint says nothing about it.  Which files are
// checked is make lint's list, not this file's.
"use strict";
const js = require("@eslint/js");
const globals = require("globals");

// The names an emscripten build defines around the code it is handed: the
// module object, its views of the WebAssembly memory, the runtime pieces a
// library asks for by its __deps, and the library's own entries, which call
// one another by name.
const emscripten = {
  Module: "writable",
  mergeInto: "readonly",
  LibraryManager: "readonly",
  ERRNO_CODES: "readonly",
  Asyncify: "readonly",
  HEAP8: "readonly",
  HEAPU8: "readonly",
  HEAP16: "readonly",
  HEAPU16: "readonly",
  HEAP32: "readonly",
  HEAPU32: "readonly",
  HEAPF64: "readonly",
  soucetHostCall: "readonly",
  soucetReadAnswer: "readonly",
  ASYNCIFY: "readonly",
};

module.exports = [
  js.configs.recommended,
  {
    languageOptions: {
      ecmaVersion: 2022,
      globals: { ...globals.node },
    },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      "no-var": "error",
      "prefer-const": "error",
      "no-unused-vars": ["error", { caughtErrors: "none" }],
    },
  },
  {
    // node's scripts are CommonJS (.mjs files are ES modules).
    files: ["**/*.js"],
    languageOptions: { sourceType: "commonjs" },
  },
  {
    // Emscripten's pieces of the WebAssembly build: a library of host calls
    // for the browser and node alike, and the node form's host.
    files: ["src/platform/*.js"],
    languageOptions: {
      sourceType: "script",
      globals: { ...globals.browser, ...globals.node, ...emscripten },
    },
  },
  {
    // The page, and its worker: ES modules (web/package.json), put into
    // one page when it is assembled.
    files: ["web/**/*.js"],
    languageOptions: {
      sourceType: "module",
      globals: { ...globals.browser, ...globals.worker },
    },
  },
  {
    // The site's service worker: a classic script, as a service worker is
    // registered.
    files: ["web/site/sw.js"],
    languageOptions: {
      sourceType: "script",
      globals: { ...globals.serviceworker },
    },
  },
  {
    // The page's tests run in node and hand functions to the browsers.
    files: ["tests/web/**/*.js", "tests/web/**/*.mjs"],
    languageOptions: {
      globals: { ...globals.node, ...globals.browser },
    },
  },
];
