// The chart's series, reduced as the run goes: at most BUCKETS columns,
// each covering `width` entries (a power of two, doubled whenever the
// entries outgrow the columns), with the smallest and largest finite
// accepted value, the number of accepted values, of infinite ones and of
// bad entries.  The worker gathers it from the values as the program read
// them, a batch at a time (a bad entry is a NaN among them); the page draws
// it.
export const BUCKETS = 1024;

export class Series {
  constructor() {
    this.width = 1;
    this.used = 0;
    this.min = new Float64Array(BUCKETS).fill(Infinity);
    this.max = new Float64Array(BUCKETS).fill(-Infinity);
    this.values = new Uint32Array(BUCKETS);
    this.infinite = new Uint32Array(BUCKETS);
    this.bad = new Uint32Array(BUCKETS);
  }

  halve() {
    const half = BUCKETS / 2;
    for (let j = 0; j < half; j++) {
      const a = 2 * j;
      const b = a + 1;
      this.min[j] = Math.min(this.min[a], this.min[b]);
      this.max[j] = Math.max(this.max[a], this.max[b]);
      this.values[j] = this.values[a] + this.values[b];
      this.infinite[j] = this.infinite[a] + this.infinite[b];
      this.bad[j] = this.bad[a] + this.bad[b];
    }
    this.min.fill(Infinity, half);
    this.max.fill(-Infinity, half);
    this.values.fill(0, half);
    this.infinite.fill(0, half);
    this.bad.fill(0, half);
    this.width *= 2;
    this.used = Math.ceil(this.used / 2);
  }

  // The entries from `first` (from 0) on, with these values.
  add(first, values) {
    const n = values.length;
    while (first + n > BUCKETS * this.width) this.halve();
    for (let i = 0; i < n;) {
      const c = Math.floor((first + i) / this.width);
      const end = Math.min(n, (c + 1) * this.width - first);
      let lo = this.min[c];
      let hi = this.max[c];
      let accepted = 0;
      let infinite = 0;
      let bad = 0;
      for (; i < end; i++) {
        const v = values[i];
        if (v !== v) {
          bad++;
        } else {
          accepted++;
          if (v - v !== 0) infinite++;
          else {
            if (v < lo) lo = v;
            if (v > hi) hi = v;
          }
        }
      }
      this.min[c] = lo;
      this.max[c] = hi;
      this.values[c] += accepted;
      this.infinite[c] += infinite;
      this.bad[c] += bad;
      if (c >= this.used) this.used = c + 1;
    }
  }

  // The columns used, as copies (for a message to the page).
  snapshot() {
    const u = this.used;
    return {
      width: this.width,
      used: u,
      min: this.min.slice(0, u),
      max: this.max.slice(0, u),
      values: this.values.slice(0, u),
      infinite: this.infinite.slice(0, u),
      bad: this.bad.slice(0, u),
    };
  }
}
