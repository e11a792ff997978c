// The batch operations' kernels for WebAssembly with its 128-bit SIMD
// (compiled with -msimd128, which defines __wasm_simd128__): two lanes per
// instruction. WebAssembly has no run-time choice of instruction set; the
// build decides, and batch.cpp's portable path calls these kernels when they
// are compiled in.
//
// Per lane they perform the scalar operation's steps: the same products, the
// same sums in the same order, each operation rounded on its own (WebAssembly
// has no fused multiply-add unless asked for one). WebAssembly leaves the
// sign and payload of a NaN result to the engine, so NaN results are made
// the canonical quiet NaN, as the scalar operation does.
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

#include <cstddef>

namespace quarn_kernel::detail::batch_wasm_simd {

void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
  // Rows 0, 1 and rows 2, 3 of each column, kept in registers for the whole
  // loop; each row sum starts at +0.0 and adds its terms in column order, as
  // PGL4::apply does.
  const double* c = m.data.data();
  const v128_t c0l = wasm_v128_load(c + 0);
  const v128_t c0h = wasm_v128_load(c + 2);
  const v128_t c1l = wasm_v128_load(c + 4);
  const v128_t c1h = wasm_v128_load(c + 6);
  const v128_t c2l = wasm_v128_load(c + 8);
  const v128_t c2h = wasm_v128_load(c + 10);
  const v128_t c3l = wasm_v128_load(c + 12);
  const v128_t c3h = wasm_v128_load(c + 14);
  const v128_t zero = wasm_f64x2_const(0.0, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const v128_t xy = wasm_v128_load(&in[i].x);
    const v128_t zw = wasm_v128_load(&in[i].z);
    const v128_t vx = wasm_i64x2_shuffle(xy, xy, 0, 0);
    const v128_t vy = wasm_i64x2_shuffle(xy, xy, 1, 1);
    const v128_t vz = wasm_i64x2_shuffle(zw, zw, 0, 0);
    const v128_t vw = wasm_i64x2_shuffle(zw, zw, 1, 1);
    v128_t lo = wasm_f64x2_add(zero, wasm_f64x2_mul(c0l, vx));
    v128_t hi = wasm_f64x2_add(zero, wasm_f64x2_mul(c0h, vx));
    lo = wasm_f64x2_add(lo, wasm_f64x2_mul(c1l, vy));
    hi = wasm_f64x2_add(hi, wasm_f64x2_mul(c1h, vy));
    lo = wasm_f64x2_add(lo, wasm_f64x2_mul(c2l, vz));
    hi = wasm_f64x2_add(hi, wasm_f64x2_mul(c2h, vz));
    lo = wasm_f64x2_add(lo, wasm_f64x2_mul(c3l, vw));
    hi = wasm_f64x2_add(hi, wasm_f64x2_mul(c3h, vw));
    wasm_v128_store(&out[i].x, lo);
    wasm_v128_store(&out[i].z, hi);
    // One test of the four rows; the replacement, out of line, only for a NaN.
    const v128_t nan = wasm_v128_or(wasm_f64x2_ne(lo, lo), wasm_f64x2_ne(hi, hi));
    if (rarely(wasm_v128_any_true(nan))) {
      replaceNaNs(&out[i].x, 4);
    }
  }
}

}  // namespace quarn_kernel::detail::batch_wasm_simd

#endif  // __wasm_simd128__
