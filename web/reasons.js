// A bad entry as the list shows it: its token's text, and the reason why
// it is no number in the page's words, from the worker's record of it
// (protocol.js).
import { FLAG, REFUSAL } from "./protocol.js";
import { t } from "./texts.js";

export const hexByte = (b) => "\\x" + b.toString(16).toUpperCase().padStart(2, "0");

// A bad entry's text as it is shown: its printable characters as they are
// (strings), a byte-order mark at its start named and every other byte as
// \xNN ({mark}), and {more: true} at the end of a token that may go on.
export function tokenParts(record) {
  const parts = [];
  const bytes = record.token;
  let i = 0;
  let text = "";
  const mark = (shown) => {
    if (text) parts.push(text);
    text = "";
    parts.push({ mark: shown });
  };
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    mark("BOM");
    i = 3;
  }
  for (; i < bytes.length; i++) {
    const b = bytes[i];
    if (b > 32 && b < 127) text += String.fromCharCode(b);
    else mark(hexByte(b));
  }
  if (text) parts.push(text);
  if (record.flags & FLAG.mayGoOn) parts.push({ more: true });
  return parts;
}

// The value with a full stop, as JavaScript writes a double: the shortest
// text that reads back as it; the infinities as the program prints them.
export function valueText(v) {
  if (v === Infinity) return "+Inf";
  if (v === -Infinity) return "-Inf";
  return Object.is(v, -0) ? "-0" : String(v);
}

// The character a UTF-8 sequence from bytes[at] makes, if it makes one.
export function utf8At(bytes, at) {
  for (let n = 2; n <= 4 && at + n <= bytes.length; n++) {
    try {
      const c = new TextDecoder("utf-8", { fatal: true }).decode(bytes.subarray(at, at + n));
      if ([...c].length === 1) return c;
    } catch (e) {
      // not n bytes long
    }
  }
  return "";
}

// Why the entry is bad, in the language in use, from its record.
export function reasonOf(record) {
  const [open, close] = t("quotes");
  const c = record.character;
  return t("reason", {
    refusal: record.refusal,
    code: record.code,
    position: record.position,
    character: c > 32 && c < 127 ? open + String.fromCharCode(c) + close : c ? hexByte(c) : "",
    value: record.flags & FLAG.hasValue ? valueText(record.value) : "",
    overflow: !!(record.flags & FLAG.valueOverflows),
    utf8: record.refusal === REFUSAL.byteAbove127 ? utf8At(record.token, record.position - 1) : "",
  });
}
