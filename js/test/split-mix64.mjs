// splitmix64 in BigInt arithmetic: the same stream as the C++ tests' and
// digest's generator, for inputs that are the same on every run. No node
// API here: the browser page imports it too.
export class SplitMix64 {
  constructor(seed) {
    this.state = BigInt.asUintN(64, BigInt(seed));
  }
  next() {
    this.state = BigInt.asUintN(64, this.state + 0x9e3779b97f4a7c15n);
    let z = this.state;
    z = BigInt.asUintN(64, (z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n);
    z = BigInt.asUintN(64, (z ^ (z >> 27n)) * 0x94d049bb133111ebn);
    return z ^ (z >> 31n);
  }
  // A double in [0, 1) with 53 random bits.
  unit() {
    return Number(this.next() >> 11n) * 2 ** -53;
  }
}
