// Bytes gathered in buffers of one size and passed on a buffer at a time:
// a buffer is passed on when it is full, or when flushed.  Whoever takes a
// buffer may hand it back once done with it (takeBack), to be filled again:
// so few buffers are made, and little is left for the browser's garbage
// collector, which otherwise lets tens of megabytes of spent buffers wait.
export class Chunker {
  // `pass(buffer, length)`: a Uint8Array of `size` bytes, the first
  // `length` of them gathered.
  constructor(size, pass) {
    this.size = size;
    this.pass = pass;
    this.spare = [];
    this.buf = null; // the buffer being filled
    this.n = 0; // bytes in it
    this.passed = 0; // bytes passed on before it
  }

  // Bytes gathered so far.
  get total() {
    return this.passed + this.n;
  }

  // Appends the bytes, across as many buffers as they fill.
  add(bytes) {
    let from = 0;
    while (from < bytes.length) {
      this.ready();
      const n = Math.min(bytes.length - from, this.size - this.n);
      this.buf.set(bytes.subarray(from, from + n), this.n);
      this.n += n;
      from += n;
      if (this.n === this.size) this.flush();
    }
  }

  // Room for `n` bytes (at most `size`) in one buffer: where they begin in
  // this.buf, which is passed on first when they would not fit.
  reserve(n) {
    if (n > this.size) throw new RangeError(`${n} bytes do not fit in a buffer of ${this.size}`);
    if (this.n + n > this.size) this.flush();
    this.ready();
    const at = this.n;
    this.n += n;
    return at;
  }

  ready() {
    if (!this.buf) this.buf = this.spare.pop() || new Uint8Array(this.size);
  }

  // Passes on what the current buffer holds, if anything.
  flush() {
    if (this.n === 0) return;
    const buf = this.buf;
    const n = this.n;
    this.buf = null;
    this.n = 0;
    this.passed += n;
    this.pass(buf, n);
  }

  // A buffer passed on, back to be filled again (an ArrayBuffer or a
  // Uint8Array over all of one); one of another size is left alone.
  takeBack(buffer) {
    const bytes = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
    if (
      bytes.byteOffset === 0 &&
      bytes.byteLength === this.size &&
      bytes.buffer.byteLength === this.size
    ) {
      this.spare.push(bytes);
    }
  }

  // No buffer kept for later.
  forget() {
    this.spare = [];
  }
}
