/**
 * quarn: bit-exact geometry in real projective 3-space, for JavaScript and
 * TypeScript.
 *
 * The C++ library compiled to WebAssembly, with the same names. Every
 * operation computes the same bits as native quarn on every platform, in
 * node (18 and newer) and in every browser with WebAssembly SIMD: sums in a
 * fixed order, every operation rounded on its own, no fused multiply-add,
 * and quarn's own correctly rounded cosine, sine, arc cosine and arc
 * tangent. The module is ready when the import has finished (it initialises
 * with a top-level `await`).
 *
 * Points ({@link HomVec4}) and transforms ({@link PGL4}) are small
 * JavaScript objects: nothing needs to be freed. Point clouds for the batch
 * operations are `Float64Array`s of 4N numbers, point i at [4i, 4i + 4);
 * each call copies them into the module's memory and the results back, or
 * works on them in place when they lie in a {@link Workspace}.
 *
 * Identical bits: every result that is a number, and every boolean and
 * enumerator, is the same as native quarn's. Every NaN the module computes
 * is the canonical quiet NaN 0x7ff8000000000000, as natively, and
 * coordinates in `Float64Array`s travel as bit patterns; a JavaScript
 * engine may still change a NaN's bits in a number, for instance when it
 * stores one in a plain array.
 *
 * Errors: a wrong type (a string for a number, an array for a point, an
 * `Int32Array` for a cloud) throws a `TypeError`; a wrong length, an index
 * out of range or an `out` array that overlaps an input throws a
 * `RangeError`; both before any work is done. Degenerate input is no error:
 * it gets the operation's documented fallback value.
 *
 * @packageDocumentation
 */

/** The library's version, "major.minor.patch", the same as the package's. */
export declare const version: string;

/**
 * A weight (w coordinate) whose magnitude is strictly below this counts as
 * zero when dehomogenising: the point lies at infinity (1e-6).
 */
export declare const W_EPS: number;

/** Radius of the reference planet etheria in kilometres: 5838.4. */
export declare const R_ETERIA_KM: number;

/**
 * The four standard affine charts of RP^3. Chart U_c holds the points whose
 * coordinate c is not zero; dividing by c maps it onto ordinary 3-space.
 */
export declare const AffineCard: {
  /** w != 0: the ordinary points, (x/w, y/w, z/w). */
  readonly UW: 0;
  /** x != 0. */
  readonly UX: 1;
  /** y != 0. */
  readonly UY: 2;
  /** z != 0. */
  readonly UZ: 3;
};
/** One of the values of {@link AffineCard}. */
export type AffineCard = (typeof AffineCard)[keyof typeof AffineCard];

/** Anything with the four coordinates of a point: a {@link HomVec4} or a plain object. */
export interface HomVec4Like {
  readonly x: number;
  readonly y: number;
  readonly z: number;
  readonly w: number;
}

/**
 * Anything with the sixteen elements of a transform, column after column: a
 * {@link PGL4} or a plain object with such a `data`.
 */
export interface PGL4Like {
  readonly data: ArrayLike<number>;
}

/** Where a point result can go: a {@link HomVec4} or any object with writable coordinates. */
export interface HomVec4Out {
  x: number;
  y: number;
  z: number;
  w: number;
}

/** Where a matrix result can go: a {@link PGL4} or any object whose `data` is 16 doubles. */
export interface PGL4Out {
  readonly data: Float64Array;
}

/**
 * The arrays the package makes: a `Float64Array` over an ordinary
 * `ArrayBuffer` (`Float64Array<ArrayBuffer>` in TypeScript 5.7 and newer,
 * so that a result goes to `new Blob([...])` or `postMessage`; plain
 * `Float64Array` in older TypeScript).
 */
export type Float64Result = ReturnType<typeof Float64Array.of>;
/** A `Float32Array` over an ordinary `ArrayBuffer`, as {@link Float64Result}. */
export type Float32Result = ReturnType<typeof Float32Array.of>;
/** An `Int8Array` over an ordinary `ArrayBuffer`, as {@link Float64Result}. */
export type Int8Result = ReturnType<typeof Int8Array.of>;
/** A `Uint8Array` over an ordinary `ArrayBuffer`, as {@link Float64Result}. */
export type Uint8Result = ReturnType<typeof Uint8Array.of>;

/**
 * A point of real projective 3-space: four homogeneous coordinates.
 *
 * p and every non-zero multiple of p (negative ones included) are the same
 * projective point; (x, y, z, 1) is the ordinary point (x, y, z), and
 * (x, y, z, 0) the point at infinity in direction (x, y, z). Any four numbers
 * are accepted, zeros, infinities and NaN included; nothing is kept
 * normalised. The methods take any {@link HomVec4Like} as their argument and
 * return new points, or write into an `out` given last. Iterating a point
 * yields x, y, z, w.
 */
export declare class HomVec4 implements HomVec4Like, Iterable<number> {
  /** First coordinate. */
  x: number;
  /** Second coordinate. */
  y: number;
  /** Third coordinate. */
  z: number;
  /** Weight: 1 for an ordinary point, 0 for a point at infinity. */
  w: number;

  /**
   * The point with these coordinates, taken verbatim.
   * @throws TypeError when a coordinate is not a number.
   */
  constructor(x: number, y: number, z: number, w: number);

  /** The point with these coordinates, taken verbatim: `new HomVec4(x, y, z, w)`. */
  static init(x: number, y: number, z: number, w: number): HomVec4;

  /**
   * The ordinary point with Cartesian coordinates c.
   * @param c  (x, y, z), three numbers.
   * @returns  (c[0], c[1], c[2], 1).
   * @throws RangeError when c does not hold three elements.
   */
  static fromCartesian(c: ArrayLike<number>): HomVec4;

  /**
   * The point of four numbers of an array, from `offset` on (a three.js or
   * gl-matrix vec4, an interleaved buffer).
   * @throws RangeError when the array holds no four numbers from offset on.
   */
  static fromArray(array: ArrayLike<number>, offset?: number): HomVec4;

  /** [x, y, z, w]. */
  toArray(): [number, number, number, number];

  /** x, y, z, w in turn: `[...p]`, `Float64Array.from(p)`. */
  [Symbol.iterator](): Iterator<number>;

  /** A new point with the same coordinates. */
  clone(): HomVec4;

  /** Takes source's coordinates. @returns this. */
  copy(source: HomVec4Like): this;

  /**
   * Whether b has exactly these coordinates, each compared as Object.is
   * does: -0 differs from +0 and NaN equals NaN (whatever its bits, which a
   * number need not keep). Two results of quarn are equal here exactly when
   * they are native quarn's same bits. No tolerance: isSamePoint() compares
   * up to scale.
   */
  equals(b: HomVec4Like): boolean;

  /**
   * Dehomogenises: the Cartesian coordinates of the point.
   * @returns (x/w, y/w, z/w), three true divisions, when |w| >= W_EPS. When
   *   |w| < W_EPS the point lies at infinity and its direction (x/n, y/n, z/n)
   *   with n = norm() (w included) is returned instead, or (0, 0, 0) when n
   *   is strictly below 1e-15. A NaN w fails the test and divides by w.
   */
  cartesian3(): [number, number, number];

  /**
   * Euclidean length of the 4-vector, w included: the square root of
   * ((x*x + y*y) + z*z) + w*w, summed in that order, correctly rounded.
   */
  norm(): number;

  /**
   * The representative of unit length: (x/n, y/n, z/n, w/n) with n = norm(),
   * four true divisions; (0, 0, 0, 1) when n is strictly below 1e-15.
   * @param out  where the result goes; a new point when omitted.
   */
  normalize(): HomVec4;
  normalize<T extends HomVec4Out>(out: T): T;

  /** Euclidean dot product, ((x*b.x + y*b.y) + z*b.z) + w*b.w, in this order. */
  dot(b: HomVec4Like): number;

  /**
   * Equality up to scale: whether this point and b are the same projective
   * point, sign included or not.
   * @param tol  tolerance on the cosine, and the smallest accepted norm;
   *   typically 1e-12.
   * @returns true when |dot(b)| / (norm() * b.norm()) > 1 - tol, strictly;
   *   false when either norm is strictly below tol, or the cosine is NaN.
   */
  isSamePoint(b: HomVec4Like, tol: number): boolean;

  /**
   * isSamePoint() against -b: the same answer as isSamePoint(b, tol), since
   * p and -p are one projective point.
   */
  isAntipodalTo(b: HomVec4Like, tol: number): boolean;

  /**
   * The affine chart best suited to dehomogenise the point: the one of the
   * coordinate of largest magnitude; ties go to the earlier coordinate in the
   * order w, x, y, z (so the zero vector gives UW), and a NaN coordinate never
   * wins (all four NaN give UZ).
   */
  pickBestCard(): AffineCard;
}

/** What {@link PGL4.inverseReport} returns: the inverse and how its iteration ended. */
export interface InverseReport {
  /** Bit for bit `inverse(delta, max_iter)`. */
  inverse: PGL4;
  /** Iterations run, at most max_iter. */
  iterations: number;
  /** The largest |element of (M + delta*I)X - I|, NaN elements ignored. */
  residual: number;
  /** residual < 1e-12 and no element of (M + delta*I)X - I is NaN. */
  converged: boolean;
}

/**
 * A projective transform: a 4x4 matrix acting on points as column vectors.
 *
 * Storage is column-major: element (row, col) is `data[col * 4 + row]`.
 * `PGL4.mul(a, b)` is a*b and, applied to a point, acts with b first. Any 16
 * numbers are a valid PGL4; every non-zero multiple of a matrix is the same
 * transform. The methods take any {@link PGL4Like} as their argument and
 * return new matrices, or write into an `out` given last (which may be an
 * argument itself: every operand is read before the result is written).
 *
 * mul, apply, transpose, det, adjugate and closedFormInverse run in plain
 * JavaScript, in the C++ kernel's order of operations (so with its bits);
 * the rest call the WebAssembly module.
 */
export declare class PGL4 implements PGL4Like, PGL4Out {
  /** The 16 elements, column after column: element (row, col) is data[col * 4 + row]. */
  data: Float64Result;

  /**
   * A matrix of the given elements in storage order (copied), or of zeros.
   * @throws RangeError when data does not hold 16 elements.
   */
  constructor(data?: ArrayLike<number>);

  /** The identity transform, diag(1, 1, 1, 1). */
  static identity(): PGL4;
  static identity<T extends PGL4Out>(out: T): T;

  /**
   * The 16 values verbatim, in storage order: values[col * 4 + row] is
   * element (row, col). A `Float64Array` is copied bit for bit.
   */
  static init(values: ArrayLike<number>): PGL4;

  /** The matrix as written on paper: m[row][col] is element (row, col). */
  static fromRowMajor(m: ArrayLike<ArrayLike<number>>): PGL4;

  /**
   * The 16 numbers of an array from `offset` on, in storage order (a
   * gl-matrix mat4, three.js's Matrix4.elements).
   * @throws RangeError when the array holds no 16 numbers from offset on.
   */
  static fromArray(array: ArrayLike<number>, offset?: number): PGL4;

  /** The 16 elements in storage order, as a plain array. */
  toArray(): number[];

  /** A new matrix with the same elements (bit for bit). */
  clone(): PGL4;

  /** Takes source's elements. @returns this. */
  copy(source: PGL4Like): this;

  /**
   * Whether b has exactly these elements, each compared as Object.is does:
   * -0 differs from +0 and NaN equals NaN. No tolerance.
   */
  equals(b: PGL4Like): boolean;

  /**
   * Element (row, col).
   * @throws RangeError when an index is not 0, 1, 2 or 3.
   */
  get(row: number, col: number): number;

  /**
   * Writes element (row, col); the only operation that changes a PGL4 in place.
   * @throws RangeError when an index is not 0, 1, 2 or 3.
   */
  set(row: number, col: number, val: number): void;

  /**
   * The image of the point v: M*v, neither dehomogenised nor normalised. Row
   * r is (((0 + m(r,0)*v.x) + m(r,1)*v.y) + m(r,2)*v.z) + m(r,3)*v.w.
   * @param out  where the image goes; a new point when omitted.
   */
  apply(v: HomVec4Like): HomVec4;
  apply<T extends HomVec4Out>(v: HomVec4Like, out: T): T;

  /**
   * The matrix product a*b: the transform that applies b first, then a.
   * Element (i, j) is the sum of a(i, k) * b(k, j) over k = 0..3 in order,
   * starting from +0.
   * @param out  where the product goes; a new matrix when omitted. May be a
   *   or b.
   */
  static mul(a: PGL4Like, b: PGL4Like): PGL4;
  static mul<T extends PGL4Out>(a: PGL4Like, b: PGL4Like, out: T): T;

  /** The transpose: rows become columns, exactly. */
  transpose(): PGL4;
  transpose<T extends PGL4Out>(out: T): T;

  /**
   * The determinant, by cofactor expansion along row 0 in a fixed order (NaN
   * when an element is NaN, or from inf - inf).
   */
  det(): number;

  /**
   * The same transform scaled to determinant +1 or -1: every element times
   * the correctly rounded |det()|^(-1/4). A determinant of magnitude strictly
   * below 1e-15 returns the matrix unchanged; a NaN determinant makes every
   * element NaN.
   */
  normalizeDet(): PGL4;
  normalizeDet<T extends PGL4Out>(out: T): T;

  /**
   * Newton–Schulz approximation of the inverse of the regularised matrix
   * M + delta*I (not of M, unless delta is 0). Starts from
   * X0 = (M + delta*I)^T / |M + delta*I|_F^2 and repeats
   * X <- X(2I - (M + delta*I)X) until every element of (M + delta*I)X - I is
   * below 1e-12 in magnitude or max_iter iterations are spent.
   * @param delta     added to each diagonal element once; 1e-10 makes a
   *   singular M invertible at the price of a bias of order delta. Default
   *   0: M itself.
   * @param max_iter  iteration limit, an integer in [0, 2^32 - 1]; 0 returns
   *   X0. Default 100, which covers condition numbers up to about 1e14
   *   (the iterations needed grow with the logarithm of the condition
   *   number, about 10 for a well-conditioned matrix).
   * @param out  where the inverse goes; a new matrix when omitted.
   * @returns the last iterate, converged or not (see inverseReport()); NaN
   *   everywhere when M + delta*I is zero or holds a NaN.
   * @throws RangeError when max_iter is not such an integer.
   */
  inverse(delta?: number, max_iter?: number): PGL4;
  inverse<T extends PGL4Out>(delta: number | undefined, max_iter: number | undefined, out: T): T;

  /**
   * inverse(delta, max_iter), bit for bit, with how the iteration ended
   * (the same defaults).
   */
  inverseReport(delta?: number, max_iter?: number): InverseReport;

  /**
   * The classical adjoint, which for a projective transform is its inverse
   * transform, with no division: element (row, col) is the cofactor of
   * element (col, row). Defined for every matrix.
   */
  adjugate(): PGL4;
  adjugate<T extends PGL4Out>(out: T): T;

  /**
   * The inverse in closed form: every element of adjugate() divided by
   * det(). A determinant of magnitude strictly below 1e-15 returns the
   * matrix unchanged; a NaN determinant makes every element NaN.
   */
  closedFormInverse(): PGL4;
  closedFormInverse<T extends PGL4Out>(out: T): T;
}

/** Translation by (tx, ty, tz); into `out` when given. */
export declare function pglTranslate(tx: number, ty: number, tz: number): PGL4;
export declare function pglTranslate<T extends PGL4Out>(
  tx: number, ty: number, tz: number, out: T): T;

/** Scaling of the axes by (sx, sy, sz); w is kept. Into `out` when given. */
export declare function pglScale(sx: number, sy: number, sz: number): PGL4;
export declare function pglScale<T extends PGL4Out>(sx: number, sy: number, sz: number, out: T): T;

/**
 * Rotation about the z axis by `angle` radians, turning the x axis towards
 * the y axis: rows (c, -s, 0, 0), (s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1)
 * with the correctly rounded c = cos(angle) and s = sin(angle). Into `out`
 * when given.
 */
export declare function pglRotateZ(angle: number): PGL4;
export declare function pglRotateZ<T extends PGL4Out>(angle: number, out: T): T;

// ---- The builders of transforms -------------------------------------------------
//
// The names and argument orders of C++ (quarn/kernel/transforms.hpp), the
// conventions of glm and gl-matrix: points are column vectors, view space is
// right-handed with the camera looking down -z, positive angles turn by the
// right-hand rule. Every result is a fixed sequence of IEEE operations and
// correctly rounded sines, cosines and arc cosines: native quarn's bits.
// Matrices are in gl-matrix's column-major layout (PGL4.data).

/**
 * A quaternion w + x i + y j + z k, scalar first as in C++'s QuaternionWXYZ
 * and glm. gl-matrix's quat and scipy are scalar last, [x, y, z, w].
 */
export interface QuaternionWXYZ {
  w: number;
  x: number;
  y: number;
  z: number;
}

/** Three angles in radians, in the order of the function's name. */
export interface EulerAngles {
  first: number;
  second: number;
  third: number;
}

/** What {@link decomposeAffine} found. */
export declare const TrsStatus: {
  /** m is T R S up to rounding: pglCompose gives it back. */
  readonly trs: 0;
  /** Affine with shear: translation and scale are m's, the rotation a near one. */
  readonly sheared: 1;
  /** Row 3 is not (0, 0, 0, w) with w != 0: every number is NaN. */
  readonly projective: 2;
  /** The 3x3 block is singular: every number is NaN. */
  readonly singular: 3;
  /** An element is NaN or infinite: every number is NaN. */
  readonly nonfinite: 4;
};

/** One of the values of {@link TrsStatus}. */
export type TrsStatus = (typeof TrsStatus)[keyof typeof TrsStatus];

/** An affine transform's translation, rotation and scale. */
export interface TrsDecomposition {
  tx: number;
  ty: number;
  tz: number;
  /** The unit rotation, w >= 0, as quaternionFromRotation gives it. */
  rotation: QuaternionWXYZ;
  /** The scale factors; negative when the determinant is. */
  sx: number;
  sy: number;
  sz: number;
  status: TrsStatus;
}

/**
 * Rotation about the x axis by `angle` radians (y turns towards z): rows
 * (1, 0, 0, 0), (0, c, -s, 0), (0, s, c, 0), (0, 0, 0, 1). gl-matrix's
 * mat4.fromXRotation.
 */
export declare function pglRotateX(angle: number): PGL4;

/**
 * Rotation about the y axis by `angle` radians (z turns towards x): rows
 * (c, 0, s, 0), (0, 1, 0, 0), (-s, 0, c, 0), (0, 0, 0, 1).
 */
export declare function pglRotateY(angle: number): PGL4;

/**
 * Rotation by `angle` radians about the axis (ax, ay, az) through the
 * origin, normalised inside (gl-matrix's mat4.fromRotation). The identity
 * for an axis shorter than 1e-15; NaN elements for a NaN or infinite
 * argument.
 */
export declare function pglRotateAxis(ax: number, ay: number, az: number, angle: number): PGL4;

/**
 * The rotation of the quaternion (w, x, y, z), scalar first, normalised
 * inside (gl-matrix's mat4.fromQuat takes [x, y, z, w]). The identity for a
 * quaternion shorter than 1e-15; NaN elements for a NaN or infinite one.
 */
export declare function pglFromQuaternion(w: number, x: number, y: number, z: number): PGL4;

/**
 * The unit quaternion of the rotation in m's upper-left 3x3 block, with
 * w >= 0 (gl-matrix's mat4.getRotation, scalar first here); NaN for a NaN
 * or infinite element.
 */
export declare function quaternionFromRotation(m: PGL4Like): QuaternionWXYZ;

/**
 * Spherical linear interpolation along the shorter arc from a (t = 0) to b
 * (t = 1), both normalised first; a unit quaternion (gl-matrix's
 * quat.slerp). NaN for a NaN or infinite argument or a quaternion shorter
 * than 1e-15.
 */
export declare function quaternionSlerp(a: QuaternionWXYZ, b: QuaternionWXYZ, t: number):
  QuaternionWXYZ;

/**
 * Intrinsic z-y'-x'' angles: Rz(yaw) Ry(pitch) Rx(roll), scipy's
 * from_euler("ZYX", [yaw, pitch, roll]).
 */
export declare function pglEulerZYXIntrinsic(yaw: number, pitch: number, roll: number): PGL4;

/**
 * Extrinsic angles about the fixed z, y, x axes, z first: Rx(c) Ry(b) Rz(a),
 * scipy's from_euler("zyx", [a, b, c]).
 */
export declare function pglEulerZYXExtrinsic(a: number, b: number, c: number): PGL4;

/**
 * The angles of pglEulerZYXIntrinsic for m's upper-left block, as scipy's
 * as_euler("ZYX"): first and third in [-pi, pi], second in [-pi/2, pi/2];
 * in gimbal lock the third is 0.
 */
export declare function eulerZYXIntrinsic(m: PGL4Like): EulerAngles;

/** The angles of pglEulerZYXExtrinsic, as scipy's as_euler("zyx"). */
export declare function eulerZYXExtrinsic(m: PGL4Like): EulerAngles;

/**
 * The OpenGL perspective projection (glm's perspectiveRH_NO, gl-matrix's
 * mat4.perspectiveNO): fovy the vertical field of view in radians, in
 * (0, pi); aspect width / height; depth from near to far maps to [-1, 1];
 * far may be Infinity. A matrix of NaN for degenerate parameters.
 */
export declare function pglPerspective(fovy: number, aspect: number, near: number, far: number):
  PGL4;

/** pglPerspective with depth to [0, 1] (perspectiveRH_ZO, mat4.perspectiveZO). */
export declare function pglPerspectiveZO(fovy: number, aspect: number, near: number,
  far: number): PGL4;

/** glm's frustumRH_NO (gl-matrix's mat4.frustum); far may be Infinity. */
export declare function pglFrustum(left: number, right: number, bottom: number, top: number,
  near: number, far: number): PGL4;

/** glm's frustumRH_ZO: pglFrustum with depth to [0, 1]. */
export declare function pglFrustumZO(left: number, right: number, bottom: number, top: number,
  near: number, far: number): PGL4;

/** glm's orthoRH_NO (gl-matrix's mat4.orthoNO). */
export declare function pglOrthographic(left: number, right: number, bottom: number,
  top: number, near: number, far: number): PGL4;

/** glm's orthoRH_ZO (gl-matrix's mat4.orthoZO). */
export declare function pglOrthographicZO(left: number, right: number, bottom: number,
  top: number, near: number, far: number): PGL4;

/**
 * The view matrix of a camera at eye looking at center (gluLookAt,
 * gl-matrix's mat4.lookAt): eye to the origin, the viewing direction to -z.
 * NaN elements when eye = center, up is parallel to the viewing direction,
 * or an argument is NaN or infinite.
 */
export declare function pglLookAt(eyeX: number, eyeY: number, eyeZ: number, centerX: number,
  centerY: number, centerZ: number, upX: number, upY: number, upZ: number): PGL4;

/**
 * T R S: scale first, then rotate (normalised as in pglFromQuaternion), then
 * translate (gl-matrix's mat4.fromRotationTranslationScale).
 */
export declare function pglCompose(tx: number, ty: number, tz: number, rotation: QuaternionWXYZ,
  sx: number, sy: number, sz: number): PGL4;

/** An affine transform taken apart into T R S: the inverse of pglCompose. */
export declare function decomposeAffine(m: PGL4Like): TrsDecomposition;

/**
 * A transform from its matrix as written on paper, m[row][col], checked:
 * where C++ refuses to compile a singular matrix, this throws.
 * @throws RangeError when an element is not finite or the determinant is 0
 *   or not finite.
 */
export declare function pglFromHomogeneous(m: ArrayLike<ArrayLike<number>>): PGL4;

/**
 * Fubini–Study distance: the angle between the lines through the origin
 * spanned by a and b, acos(min(|a.b| / (|a| |b|), 1)), in radians, in
 * [0, pi/2]. Independent of the scale and sign of either representative.
 * 0 when either norm is strictly below 1e-15 or the ratio is NaN (an
 * infinite coordinate); a NaN coordinate gives NaN.
 */
export declare function fsDistance(a: HomVec4Like, b: HomVec4Like): number;

/**
 * Batch fsDistance: out[i] = fsDistance(point i of a, point i of b), with
 * the scalar function's bits.
 * @param a,b  two clouds of N points each (4N numbers).
 * @param out  N numbers; a new array when omitted. Must not overlap a or b.
 * @returns out.
 * @throws TypeError when a cloud or out is not a Float64Array.
 * @throws RangeError when a length is wrong, the clouds differ in length, or
 *   out overlaps a or b.
 */
export declare function fsDistance(
  a: Float64Array, b: Float64Array): Float64Result;
export declare function fsDistance<T extends Float64Array>(
  a: Float64Array, b: Float64Array, out: T): T;

/**
 * The coordinate W of a surface distance on a sphere, W = cos(s / (2R)),
 * with the correctly rounded cosine: 1 at the pole, 0 on the equator, -1 at
 * the antipode. A radius of 0, an infinite distance or NaN gives NaN.
 * @param s_meters  distance along the surface from the pole, in metres.
 * @param R_meters  radius of the sphere, in metres.
 */
export declare function wFromDistance(s_meters: number, R_meters: number): number;

/**
 * The inverse of wFromDistance(): (2R) * acos(W clamped to [-1, 1]), in
 * metres, in [0, 2 pi R]. W > 1 and NaN give 0; W < -1 gives 2 pi R.
 */
export declare function sFromW(W: number, R_meters: number): number;

/**
 * Approximate 1/sqrt(x) without square root or division: a bit-pattern
 * estimate and three Newton–Raphson steps; relative error below 3.2e-11 for
 * every positive finite x. x <= 0 and +inf give +0; NaN gives NaN.
 */
export declare function cordicInvSqrt(x: number): number;

/**
 * The 4-lane single-precision vector of the fast path: lanes 0 to 3 in the
 * roles x, y, z, w. A `Float32Array` of length 4.
 */
export type SimdVec4 = Float32Array;

/** A 4-lane vector from its lanes, each rounded to single precision. */
export declare function f32x4(x: number, y: number, z: number, w: number): SimdVec4;

/**
 * Single-precision dot product over all four lanes: ((p0 + p1) + p2) + p3
 * with p = a * b lane by lane, each operation rounded to single precision.
 * @throws TypeError when a or b is not a Float32Array; RangeError when its
 *   length is not 4.
 */
export declare function simdDot4(a: SimdVec4, b: SimdVec4): number;

/**
 * v divided lane by lane by sqrt(simdDot4(v, v)), in single precision; a
 * squared length strictly below 1e-15 gives (0, 0, 0, 1).
 */
export declare function simdNormalize3(v: SimdVec4): SimdVec4;

/** The resonance of a matrix, J = A - A^T, element by element in storage order. */
export declare function computeResonance(a: PGL4Like): PGL4;

/**
 * A regularised projector onto the null space of jc: I - ((J^T X) J) with X
 * the Newton–Schulz inverse (at most 8 iterations) of J J^T + delta I.
 * @param delta  the regularisation, such as 1e-8.
 */
export declare function computeProjector(jc: PGL4Like, delta: number): PGL4;

/**
 * A deformed product: element i is PGL4.mul(x, y).data[i] +
 * (epsilon * x.data[i]) * y.data[i].
 */
export declare function deformedTensorProduct(x: PGL4Like, y: PGL4Like, epsilon: number): PGL4;

/** Which side of the open equatorial band |W| < 0.01 a distance lies on. */
export declare const TrajectoryClass: {
  /** W >= 0.01: the pole's side. */
  readonly normal: 0;
  /** |W| < 0.01: within the band around the equator. */
  readonly equatorial: 1;
  /** W <= -0.01, or W is NaN: the antipode's side. */
  readonly antipodal: 2;
};
/** One of the values of {@link TrajectoryClass}. */
export type TrajectoryClass = (typeof TrajectoryClass)[keyof typeof TrajectoryClass];

/** The nine fields of a {@link PlanetScale}, all numbers. */
export interface PlanetScaleFields {
  /** r, in metres. */
  radius: number;
  /** Carried constant, read by no operation. */
  gravity: number;
  /** Carried constant, 9/7; read by no operation. */
  k_aniso: number;
  /** Carried constant, read by no operation. */
  f_phi: number;
  /** Carried constant, read by no operation. */
  f_chi: number;
  /** Carried constant, (1 + sqrt 5) / 2; read by no operation. */
  golden_ratio: number;
  /** 2r, in metres: divisor and multiplier of the W mapping. */
  two_r: number;
  /** 2 pi r, in metres: the distance at which W = -1. */
  circumference: number;
  /** pi r, in metres: the distance at which W = 0. */
  half_circumference: number;
}

/**
 * One spherical planet. A surface distance s (metres from the pole) maps to
 * W = cos(s / 2r): 1 at the pole, 0 at the equator (s = pi r), -1 at the
 * antipode (s = 2 pi r). Only two_r is read by the methods; all fields may
 * be set. etheria() is the one preset.
 */
export declare class PlanetScale implements PlanetScaleFields {
  radius: number;
  gravity: number;
  k_aniso: number;
  f_phi: number;
  f_chi: number;
  golden_ratio: number;
  two_r: number;
  circumference: number;
  half_circumference: number;

  /**
   * A planet with these nine fields.
   * @throws TypeError when a field is missing or not a number.
   */
  constructor(fields: PlanetScaleFields);

  /**
   * The preset planet etheria: radius 5838400 m, gravity 5.844, k_aniso 9/7,
   * f_phi 1.4e12, f_chi 18.7, golden_ratio 1.618033988749895, two_r
   * 11676800 m, circumference 36683749.0974373 m, half_circumference
   * 18341874.54871865 m.
   */
  static etheria(): PlanetScale;

  /** The transit angle, the same for every planet: pi * 1e-10. */
  static transitAngle(): number;

  /** {@link TrajectoryClass}, also reachable here as in C++. */
  static readonly TrajectoryClass: typeof TrajectoryClass;

  /**
   * The coordinate W of a surface distance: cos(s / two_r), correctly
   * rounded. An infinite or NaN s, or two_r = 0, gives NaN.
   * @param s  distance from the pole along the surface, in metres.
   */
  wFromDistance(s: number): number;

  /**
   * The surface distance from the pole at which the coordinate is w:
   * two_r * acos(w clamped to [-1, 1]), in metres. w > 1 and NaN give 0;
   * w < -1 gives pi * two_r.
   */
  distanceFromW(w: number): number;

  /**
   * The trajectory class of a surface distance: equatorial when |W| < 0.01,
   * else normal when W > 0, else antipodal (also for a NaN W).
   */
  trajectoryClass(s: number): TrajectoryClass;
}

/**
 * 0 up to an angle of 85 degrees (inclusive), then the square of the excess
 * angle in radians: d = ((theta_deg - 85) * pi) / 180, then d * d.
 * @param theta_deg  the angle, in degrees.
 */
export declare function nullFluidDensity(theta_deg: number): number;

/**
 * How far the normalised point lies from the W axis (0 degrees) towards the
 * Z axis (90 degrees): atan2(|z|, |w|) of point.normalize(), in degrees, in
 * [0, 90]. 45 when the normalised z and w are both below 1e-15 in magnitude.
 */
export declare function orderChaosAngle(point: HomVec4Like): number;

/** (c * dI) / d_sigma; 0 when |d_sigma| is strictly below 1e-15. */
export declare function operationalTime(c: number, dI: number, d_sigma: number): number;

/**
 * Memory of the WebAssembly module, handed out as `Float64Array`s.
 *
 * The batch operations copy ordinary arrays into the module's memory and
 * their results back, chunk by chunk. When all the arrays of a call lie in
 * one workspace (and each cloud starts on a multiple of 16 bytes, as every
 * array from alloc() does), they work on them where they are, with no copy:
 * over large clouds, apply runs about twice as fast. (Except fsDistance,
 * which is computed by the package's other module and copies them too.)
 *
 * A workspace is an instance of the module of its own, whose memory is grown
 * once, to the capacity, and never again: its arrays stay valid for as long
 * as they are referenced, and the memory goes with the last of them and the
 * workspace (there is nothing to free). Each workspace costs about 4 MiB
 * besides its capacity, so it is meant for large clouds.
 */
export declare class Workspace {
  private constructor();

  /**
   * A workspace for `capacity` numbers (8 bytes each).
   * @throws RangeError when capacity is not an integer in [0, 2^27].
   */
  static create(capacity: number): Promise<Workspace>;

  /**
   * The numbers alloc() can still hand out. An array starts on a multiple of
   * 16 bytes, so one may first skip a number.
   */
  readonly available: number;

  /**
   * `length` numbers of the workspace, zeros at first, as a `Float64Array`
   * over the workspace's memory.
   * @throws RangeError when they do not fit.
   */
  alloc(length: number): Float64Result;
}

/** The arrays of points that apply, normalize and cartesian3 take. */
export type VertexArray = Float64Array | Float32Array;

/**
 * Where the points lie in a {@link VertexArray}, in elements (not bytes):
 * point i is `size` numbers from `offset + i * stride` on, as in a three.js
 * BufferAttribute (`size` = itemSize) or InterleavedBufferAttribute
 * (`stride` = data.stride, `offset` = offset). The points run to the end of
 * the array; the last must fit whole (what follows it, less than a stride,
 * is left alone).
 */
export interface VertexLayout {
  /** 4 (x, y, z, w), the default, or 3 (x, y, z, with w = 1; apply only). */
  size?: 3 | 4;
  /** Elements from one point to the next; at least size, default size. */
  stride?: number;
  /** Elements before the first point; default 0. */
  offset?: number;
  /**
   * The layout of a separate `out` (not for in place, which keeps the
   * input's): its stride, default the result's size (packed)...
   */
  outStride?: number;
  /** ... and its first element; default 0. */
  outOffset?: number;
}

/**
 * Batch apply: point i of the result is m.apply(point i of points), with
 * the scalar operation's bits.
 *
 * Besides a Float64Array of xyzw points it takes a Float32Array, points of
 * three coordinates (w = 1; the image's w is then dropped, which is 1 for
 * an affine m) and a stride and offset ({@link VertexLayout}), so that a
 * vertex buffer is transformed where it lies. Every point is computed in
 * double (a float widens exactly) and every result rounded once into the
 * output's type.
 * @param m       the transform.
 * @param points  a cloud of N points (4N numbers), or any VertexArray in a
 *   layout.
 * @param out     where the results go: a new packed array of points' type
 *   when omitted; `points` itself (in place, in its layout); or another
 *   Float64Array or Float32Array, packed (exactly N points) or in
 *   layout.outStride and outOffset, which must not overlap points.
 * @param layout  where the points lie; omitted: packed xyzw.
 * @returns out.
 * @throws TypeError when points or out is not a Float64Array or
 *   Float32Array, or layout is no object.
 * @throws RangeError when the last point does not fit, out has another
 *   length, out overlaps points without being the same array, or the
 *   layout's numbers are not integers in range.
 */
export declare function apply(m: PGL4Like, points: Float64Array): Float64Result;
export declare function apply(
  m: PGL4Like, points: Float64Array, out: undefined, layout: VertexLayout): Float64Result;
export declare function apply(
  m: PGL4Like, points: Float32Array, out?: undefined, layout?: VertexLayout): Float32Result;
export declare function apply<T extends VertexArray>(
  m: PGL4Like, points: VertexArray, out: T, layout?: VertexLayout): T;

/**
 * Batch normalize: point i of the result is the normalised point i, with
 * the fallback (0, 0, 0, 1) for a norm below 1e-15. Takes Float32Arrays and
 * strided xyzw points as {@link apply} does (size 4 only).
 * @param out  4N numbers; a new array when omitted. May be `points` itself.
 * @throws as for {@link apply}.
 */
export declare function normalize(points: Float64Array): Float64Result;
export declare function normalize(
  points: Float64Array, out: undefined, layout: VertexLayout): Float64Result;
export declare function normalize(
  points: Float32Array, out?: undefined, layout?: VertexLayout): Float32Result;
export declare function normalize<T extends VertexArray>(
  points: VertexArray, out: T, layout?: VertexLayout): T;

/**
 * Batch cartesian3: numbers [3i, 3i + 3) of the result are the Cartesian
 * coordinates of point i, with the fallbacks of HomVec4.cartesian3(). Takes
 * Float32Arrays and strided xyzw points as {@link apply} does (size 4
 * only); the output is 3 numbers per point, packed unless layout.outStride
 * and outOffset place them.
 * @param out  3N numbers; a new array when omitted. Must not overlap points.
 * @throws as for {@link apply}.
 */
export declare function cartesian3(points: Float64Array): Float64Result;
export declare function cartesian3(
  points: Float64Array, out: undefined, layout: VertexLayout): Float64Result;
export declare function cartesian3(
  points: Float32Array, out?: undefined, layout?: VertexLayout): Float32Result;
export declare function cartesian3<T extends VertexArray>(
  points: VertexArray, out: T, layout?: VertexLayout): T;

/**
 * The last line of the native program quarn-digest, computed here: a
 * digest, as 16 hexadecimal digits, of the bits of every operation on a
 * fixed table of inputs (special values included). Equal to the native
 * program's on the same version: the proof that this engine computes
 * native quarn's bits. Takes a few hundred milliseconds. Asynchronous: the
 * digests are a WebAssembly module of their own (quarn-digest.wasm), which
 * the first call fetches and compiles, so that pages that never call
 * digest() never load it.
 */
export declare function digest(): Promise<string>;

// ---- Exact predicates -------------------------------------------------------------
//
// Each answer is the sign of the exact real value of the expression on the
// given doubles, never of a rounded one: the same as native quarn's on
// every platform. Infinite and NaN coordinates have no exact value: the
// answer for them is 0 (false for samePoint). The batch forms take clouds
// (Float64Arrays of 4N numbers) and single points (HomVec4Like), which are
// broadcast against the clouds' rows; they answer into an Int8Array of -1,
// 0 and +1 (a Uint8Array of 0 and 1 for samePoint), and copy the clouds
// through the module's memory chunk by chunk.

/** A point, or a cloud of N points (4N numbers) in a batch call. */
export type PointOrCloud = HomVec4Like | Float64Array;

/**
 * The orientation of four ordinary points given by their Cartesian
 * coordinates, as `orient` on (x, y, z, 1): -1 when d lies on the side of
 * the plane through a, b, c towards which (b - a) x (c - a) points, +1 on
 * the other side, 0 exactly when the four are coplanar. The sign of
 * Shewchuk's orient3d (the `robust-predicates` package's), the opposite of
 * CGAL's orientation. A filter in JavaScript decides most calls; only the
 * nearly and exactly coplanar ones cross into the module.
 * @throws TypeError when an argument is not a number.
 */
export declare function orient3d(
  ax: number, ay: number, az: number, bx: number, by: number, bz: number,
  cx: number, cy: number, cz: number, dx: number, dy: number, dz: number): -1 | 0 | 1;

/**
 * Whether e lies inside the sphere through a, b, c, d, for ordinary points
 * given by their Cartesian coordinates: `insphere` on (x, y, z, 1). Times
 * orient3d(a, b, c, d) it is +1 inside, 0 on the sphere, -1 outside: the
 * sign of Shewchuk's insphere.
 * @throws TypeError when an argument is not a number.
 */
export declare function insphere3d(
  ax: number, ay: number, az: number, bx: number, by: number, bz: number,
  cx: number, cy: number, cz: number, dx: number, dy: number, dz: number,
  ex: number, ey: number, ez: number): -1 | 0 | 1;

/**
 * The orientation of four points: the sign of det[a b c d], the 4x4 matrix
 * with columns a, b, c, d. 0 exactly when the four are coplanar (three on a
 * line or two the same included). Multiplying one point by -1 flips it. For
 * points with one weight w > 0 it is orient3d of their Cartesian points.
 * @throws TypeError when a point is not a HomVec4Like.
 */
export declare function orient(
  a: HomVec4Like, b: HomVec4Like, c: HomVec4Like, d: HomVec4Like): -1 | 0 | 1;
/**
 * Batch orient: out[i] = orient of row i of each argument (a single point
 * counts for every row).
 * @param out  N elements; a new array when omitted.
 * @throws TypeError when a cloud or out has the wrong type.
 * @throws RangeError when a cloud's length is not a multiple of 4, the
 *   clouds differ in length, or out has another length.
 */
export declare function orient(
  a: PointOrCloud, b: PointOrCloud, c: PointOrCloud, d: PointOrCloud,
  out?: Int8Array): Int8Result;

/**
 * Whether e lies inside the sphere through a, b, c, d: the sign of the 5x5
 * determinant of the lifted points (x w, y w, z w, x^2 + y^2 + z^2, w^2).
 * insphere * orient(a, b, c, d) is +1 inside, 0 on the sphere (or when the
 * five are coplanar), -1 outside; scaling a point by any k != 0 changes
 * nothing. Shewchuk's sign, the opposite of CGAL's side_of_oriented_sphere.
 * @throws TypeError when a point is not a HomVec4Like.
 */
export declare function insphere(
  a: HomVec4Like, b: HomVec4Like, c: HomVec4Like, d: HomVec4Like, e: HomVec4Like): -1 | 0 | 1;
/** Batch insphere, as for {@link orient}'s batch form. */
export declare function insphere(
  a: PointOrCloud, b: PointOrCloud, c: PointOrCloud, d: PointOrCloud, e: PointOrCloud,
  out?: Int8Array): Int8Result;

/**
 * orient under a symbolic perturbation (Simulation of Simplicity): never 0
 * for four different vectors (0 only when two are the same vector, or for
 * non-finite values). Where orient is not 0 it is orient times the sign of
 * the product of the weights. The perturbation is inspherePerturbed's: the
 * two answer for one set of points in general position, as a Delaunay
 * tetrahedralisation of degenerate input needs.
 */
export declare function orientPerturbed(
  a: HomVec4Like, b: HomVec4Like, c: HomVec4Like, d: HomVec4Like): -1 | 0 | 1;
/** Batch orientPerturbed, as for {@link orient}'s batch form. */
export declare function orientPerturbed(
  a: PointOrCloud, b: PointOrCloud, c: PointOrCloud, d: PointOrCloud,
  out?: Int8Array): Int8Result;

/**
 * insphere under orientPerturbed's perturbation: never 0 for five
 * different vectors; equal to insphere where that is not 0.
 */
export declare function inspherePerturbed(
  a: HomVec4Like, b: HomVec4Like, c: HomVec4Like, d: HomVec4Like, e: HomVec4Like): -1 | 0 | 1;
/** Batch inspherePerturbed, as for {@link orient}'s batch form. */
export declare function inspherePerturbed(
  a: PointOrCloud, b: PointOrCloud, c: PointOrCloud, d: PointOrCloud, e: PointOrCloud,
  out?: Int8Array): Int8Result;

/**
 * The side of a plane a point lies on: the sign of plane.x * point.x +
 * plane.y * point.y + plane.z * point.z + plane.w * point.w, for the plane
 * of the points with a x + b y + c z + d w = 0. 0 exactly on the plane.
 */
export declare function side(plane: HomVec4Like, point: HomVec4Like): -1 | 0 | 1;
/** Batch side, as for {@link orient}'s batch form (clouds of planes or points). */
export declare function side(
  plane: PointOrCloud, point: PointOrCloud, out?: Int8Array): Int8Result;

/**
 * Whether two vectors are the same point of RP^3, with no tolerance: true
 * exactly when neither is the zero vector and a = k b for a real k != 0,
 * negative k included.
 */
export declare function samePoint(a: HomVec4Like, b: HomVec4Like): boolean;
/** Batch samePoint: 1 or 0 per row, as for {@link orient}'s batch form. */
export declare function samePoint(
  a: PointOrCloud, b: PointOrCloud, out?: Uint8Array): Uint8Result;

/**
 * The sign of a transform's determinant, exactly: 0 exactly when it is
 * singular; orient of its four columns.
 */
export declare function detSign(m: PGL4Like): -1 | 0 | 1;
/**
 * Batch detSign: m holds N matrices of 16 numbers each, column after
 * column (as PGL4.data); out[i] is the sign of matrix i.
 * @throws RangeError when m.length is not a multiple of 16 or out has
 *   another length.
 */
export declare function detSign(m: Float64Array, out?: Int8Array): Int8Result;
