// The instance of quarn-elementary.wasm: the operations that need the
// correctly rounded elementary functions (rotations, quaternions, Euler
// angles, projections and the other builders, the distances, the planet
// model), whose code and tables are most of the library's size. quarn.js
// calls them here. A module of its own, imported by quarn.js alone, so
// that a bundler (the package has no side effects) leaves it and its
// module out of a page that calls none of them. Internal to the package.

import { compileModule, instantiate, scratchOf } from "./quarn-loader.js";

const compiled = await compileModule(new URL("./quarn-elementary.wasm", import.meta.url),
                                     () => import("./quarn-elementary-wasm.js"));
const { q } = await instantiate(compiled);

// Its memory never grows (the module allocates nothing): the views stay.
export const elementary = {
  q,
  f64: new Float64Array(q.memory.buffer),
  ...scratchOf(q),
  CHUNK: q.quarnChunkPoints(),
  CHUNKS: [0, 1, 2].map((i) => q.quarnChunk(i)),
};
