// What the page tests put into the page they test, shared by the page's and
// the site's tests.  Each function runs in the page (given to a session's js),
// so it may use nothing of node's.

// In the page: delays each read of a piece of a chosen file by `ms` (0: none)
// where the page reads it (a whole piece at a time).
function slowReads(ms) {
  if (!window.slowReadsMs && !ms) return;
  if (window.slowReadsMs === undefined) {
    const slice = Blob.prototype.slice;
    const later = () => new Promise((resolve) => setTimeout(resolve, window.slowReadsMs));
    Blob.prototype.slice = function (...args) {
      const blob = slice.apply(this, args);
      if (!(this instanceof File) || !window.slowReadsMs) return blob;
      const arrayBuffer = blob.arrayBuffer.bind(blob);
      blob.arrayBuffer = () => later().then(arrayBuffer);
      return blob;
    };
  }
  window.slowReadsMs = ms;
}

module.exports = { slowReads };
