// A small TypeScript user of the package: `tsc --noEmit --strict` must accept
// it against the installed package's declarations, and must reject each line
// marked @ts-expect-error (so the declarations are no looser than the API).
import * as quarn from "quarn";
import { AffineCard, HomVec4, PGL4, PlanetScale, TrajectoryClass } from "quarn";
import type { HomVec4Like, InverseReport, PGL4Like, SimdVec4 } from "quarn";

const move: PGL4 = PGL4.mul(quarn.pglTranslate(10, 20, 30), quarn.pglRotateZ(0.5));
const p: HomVec4 = move.apply(HomVec4.fromCartesian([1, 2, 3]));
const [x, y, z]: [number, number, number] = p.cartesian3();
const plain: HomVec4Like = { x, y, z, w: 1 };
const angle: number = quarn.fsDistance(p, plain);
const card: AffineCard = p.pickBestCard();
const isOrdinary: boolean = card === AffineCard.UW;

const report: InverseReport = quarn.pglScale(2, 3, 4).inverseReport(1e-10, 15);
const converged: boolean = report.converged;
const asData: PGL4Like = { data: [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] };
const product: PGL4 = PGL4.mul(asData, report.inverse);

const cloud = new Float64Array(4 * 100);
const moved: Float64Array = quarn.apply(move, cloud);
quarn.normalize(moved, moved);
const xyz: Float64Array = quarn.cartesian3(moved);
const distances: Float64Array = quarn.fsDistance(cloud, moved);

const workspace: quarn.Workspace = await quarn.Workspace.create(8 * 100);
const inPlace: Float64Array = workspace.alloc(4 * 100);
inPlace.set(cloud);
quarn.apply(move, inPlace, inPlace);
const left: number = workspace.available;

// Results are arrays over ordinary ArrayBuffers: they go into a Blob (in
// TypeScript 5.7 and newer, only a Float64Array<ArrayBuffer> does).
const blob = new Blob([quarn.apply(move, cloud), quarn.cartesian3(cloud), move.data,
  quarn.orient(cloud, p, p, p)]);
const alsoInPlace = workspace.alloc(4);
const blobToo = new Blob([alsoInPlace]);
// An out's own type comes back.
class Tagged extends Float64Array { tag = "mine"; }
const tagged: Tagged = quarn.apply(move, cloud, new Tagged(cloud.length));
const tag: string = tagged.tag;
const intoPoint: { x: number; y: number; z: number; w: number; label: string } =
  move.apply(p, { x: 0, y: 0, z: 0, w: 0, label: "image" });
const intoMatrix: PGL4 = PGL4.mul(move, move, new PGL4());
const intoSelf: PGL4 = move.transpose(move.clone());
const coordinates: number[] = [...p];
const same: boolean = p.equals(p.clone()) && move.equals(PGL4.fromArray(move.toArray()));
const inverseByDefault: PGL4 = move.inverse();
const fromBuffer: HomVec4 = HomVec4.fromArray(cloud, 4);
// Vertex buffers: a three.js position attribute in place, an interleaved
// buffer into a packed Float32Array for WebGL.
const positions = new Float32Array(3 * 100);
const movedInPlace: Float32Array = quarn.apply(move, positions, positions, { size: 3 });
const fresh32 = quarn.apply(move, positions, undefined, { size: 3 });
const blob32 = new Blob([fresh32]);
const interleaved = new Float32Array(8 * 100);
const packed: Float32Array = quarn.apply(move, interleaved, new Float32Array(300),
  { size: 3, stride: 8, offset: 0 });
const layout: quarn.VertexLayout = { size: 4, stride: 6, offset: 2 };
const xyz32: Float32Array = quarn.cartesian3(interleaved.subarray(0, 600), undefined, layout);
// @ts-expect-error three or four coordinates
quarn.apply(move, positions, undefined, { size: 2 });
// @ts-expect-error an out of matrices is no point
move.apply(p, new PGL4());

const planet = PlanetScale.etheria();
const cls: TrajectoryClass = planet.trajectoryClass(1e6);
const alsoNormal: boolean = cls === PlanetScale.TrajectoryClass.normal;
const lanes: SimdVec4 = quarn.simdNormalize3(quarn.f32x4(1, 2, 3, 4));
const digest: string = await quarn.digest();

const camera: PGL4 = PGL4.mul(quarn.pglPerspectiveZO(1.0, 16 / 9, 0.1, Infinity),
  quarn.pglLookAt(0, 2, 5, 0, 0, 0, 0, 1, 0));
const spin: quarn.QuaternionWXYZ = quarn.quaternionFromRotation(quarn.pglRotateAxis(1, 1, 0, 0.5));
const halfway: quarn.QuaternionWXYZ = quarn.quaternionSlerp(spin, { w: 1, x: 0, y: 0, z: 0 }, 0.5);
const angles: quarn.EulerAngles = quarn.eulerZYXIntrinsic(quarn.pglEulerZYXIntrinsic(0.1, 0.2, 0.3));
const parts: quarn.TrsDecomposition = quarn.decomposeAffine(quarn.pglCompose(1, 2, 3, halfway, 2, 2, 2));
const exact: boolean = parts.status === quarn.TrsStatus.trs;
// @ts-expect-error quaternions are {w, x, y, z}
quarn.pglCompose(1, 2, 3, [0, 0, 0, 1], 1, 1, 1);

const sign: -1 | 0 | 1 = quarn.orient3d(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1);
const inside: number = quarn.insphere(p, plain, p, plain, p) * quarn.orient(p, p, p, plain);
const signs: Int8Array = quarn.orientPerturbed(cloud, plain, p, cloud);
const sameRows: Uint8Array = quarn.samePoint(cloud, p);
const isSame: boolean = quarn.samePoint(p, plain);
const detSigns: Int8Array = quarn.detSign(new Float64Array(32));

// @ts-expect-error a scalar predicate gives a sign, not an array
const notArray: Int8Array = quarn.orient(p, p, p, p);
// @ts-expect-error orient3d takes twelve numbers
quarn.orient3d(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
// @ts-expect-error a point is no cloud
quarn.fsDistance(p, cloud);
// @ts-expect-error a scalar distance takes no out
quarn.fsDistance(p, p, new Float64Array(1));
// @ts-expect-error clouds are Float64Arrays, not arrays of numbers
quarn.apply(move, [1, 2, 3, 4]);
// @ts-expect-error four coordinates
new HomVec4(1, 2, 3);
// @ts-expect-error the enumerators are fixed
const wrongCard: AffineCard = 4;
// @ts-expect-error a planet has all nine fields
new PlanetScale({ radius: 1 });
// @ts-expect-error workspaces come from Workspace.create
new quarn.Workspace();

console.log(angle, isOrdinary, converged, product, xyz, distances, alsoNormal, lanes, digest,
  wrongCard, left, camera, angles, exact, sign, inside, signs, sameRows, isSame, detSigns, notArray,
  blob, blobToo, tag, intoPoint, intoMatrix, intoSelf, coordinates, same, inverseByDefault,
  fromBuffer, movedInPlace, blob32, packed, xyz32);
