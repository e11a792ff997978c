// The loader of quarn's WebAssembly modules (quarn.wasm, and
// quarn-elementary.wasm and quarn-digest.wasm, which only some pages load):
// the imports that every instance gets, and the compilation of a module from
// its file beside the package or, where that cannot be fetched, from its
// embedded base64 copy. Internal to the package: quarn.js is its API.

// The imports of one instance: the panic hook, the C library's note that the
// memory has grown (the views are renewed where it can happen), and the few
// WASI calls it refers to (for the library's default panic message, unused
// once quarnInit has installed the hook). `instanceMemory` gives the
// instance's memory.
function importsFor(instanceMemory) {
  const bytes = (at, length) => new Uint8Array(instanceMemory().buffer, at, length);
  return {
    env: {
      quarnPanic(text, length) {
        throw new Error(`quarn: panic: ${new TextDecoder().decode(bytes(text, length))}`);
      },
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, iovsLength, written) {
        const view = new DataView(instanceMemory().buffer);
        let text = "";
        let total = 0;
        for (let i = 0; i < iovsLength; ++i) {
          const base = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          text += new TextDecoder().decode(bytes(base, length));
          total += length;
        }
        if (text.trim() !== "") {
          console.error(text.trimEnd());
        }
        view.setUint32(written, total, true);
        return 0;
      },
      fd_close() {
        return 0;
      },
      fd_seek() {
        return 70; // ESPIPE: the module has no files
      },
      proc_exit(code) {
        throw new Error(`quarn: the WebAssembly module exited with status ${code}`);
      },
    },
  };
}

function decodeBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) {
    bytes[i] = raw.charCodeAt(i);
  }
  return bytes;
}

// A WebAssembly module of the package: the file at `url` (beside the
// importing file: the caller writes `new URL("./NAME.wasm", import.meta.url)`
// itself, so that bundlers that emit the file as an asset see it), compiled
// while it downloads (browsers and workers, and bundlers that emit the file:
// webpack 5, Vite, Parcel), or read from disk (node, Deno, Bun); where
// neither works (a page opened from file://, a bundle without the file
// beside it, a server that does not have it), the copy that `embedded()`
// imports (NAME-wasm.js, loaded only then).
export async function compileModule(url, embedded) {
  try {
    if (url.protocol === "file:") {
      // A name in a variable, so that bundlers for browsers leave it alone.
      const files = "node:fs/promises";
      const { readFile } = await import(/* webpackIgnore: true */ /* @vite-ignore */ files);
      return await WebAssembly.compile(await readFile(url));
    }
    const response = await fetch(url);
    if (!response.ok) {
      throw new Error(`quarn: ${url} answered ${response.status}`);
    }
    if (typeof WebAssembly.compileStreaming === "function" &&
        response.headers.get("Content-Type") === "application/wasm") {
      return await WebAssembly.compileStreaming(response);
    }
    return await WebAssembly.compile(await response.arrayBuffer());
  } catch {
    const { default: text } = await embedded();
    return WebAssembly.compile(decodeBase64(text));
  }
}

// A ready instance of a compiled module; with `extraBytes`, its memory
// grown once by at least that much, from byte address `base` on.
export async function instantiate(compiled, extraBytes = 0) {
  let exports = null;
  const instance = await WebAssembly.instantiate(compiled, importsFor(() => exports.memory));
  exports = instance.exports;
  exports._initialize();
  exports.quarnInit();
  const base = extraBytes > 0 ? exports.memory.grow(Math.ceil(extraBytes / 65536)) * 65536 : 0;
  return { q: exports, base };
}

// Byte addresses in an instance's scratch area (64 doubles): two matrices,
// two points, and the result (up to a matrix and two more values); the
// predicates' five points are PA, PB, then PC, PD and PE in the result's
// room, which they do not use. Every instance of one module has them at the
// same addresses.
export function scratchOf(q) {
  const scratch = q.quarnScratch();
  return {
    MA: scratch,
    MB: scratch + 128,
    PA: scratch + 256,
    PB: scratch + 288,
    OUT: scratch + 320,
    PC: scratch + 320,
    PD: scratch + 352,
    PE: scratch + 384,
  };
}
