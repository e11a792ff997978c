// The functions that the WebAssembly module imports from quarn.js, declared
// to Emscripten's linker (which otherwise refuses an undefined symbol). The
// module is linked without Emscripten's JavaScript: quarn.js provides them.
mergeInto(LibraryManager.library, {
  quarnPanic: function (text, length) {},
});
