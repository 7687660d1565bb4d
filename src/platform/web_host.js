// The host calls of the WebAssembly platform layer (web_platform.cpp,
// web_observations.cpp), as an emscripten JavaScript library.
//
// They go to Module.soucetHost, the object whoever starts the module
// supplies.  Every answer is checked and brought to the program's numbering
// here, and nothing the host throws reaches the program: a host call that
// throws, or answers something that is not one of its answers, is a general
// device failure (code 31), as an error the POSIX build cannot name is.
//
// The host API.  Codes are the program's own numbering (2 not found, 5 access
// denied, 31 a device failure, ...), given negative.  Every Uint8Array,
// Int32Array or Float64Array the program hands over is a view of its memory,
// valid only during the call: copy what you keep (slice()).
//
//   open(name)          the measurement file: a handle >= 3, or a negative
//                       code (the program then writes its missing-file line)
//   read(handle, dest)  fills dest from dest[0] and answers the count (0 at
//                       the end of the data), or a negative code.  For a file
//                       opened by name, dest is a large piece (256 KiB): one
//                       read serves many of the program's 128-byte reads, and
//                       the program asks again only when it has used up all
//                       that was given.  Answering less is always allowed;
//                       the program asks again.  For standard input (handle
//                       0: the pause, a person's Enter) dest is 128 bytes;
//                       answering 0 ends the pause at once.  A host that has
//                       not got the bytes yet may answer a thenable instead,
//                       settled later with the answer (see soucet_host_read).
//   write(handle, bytes)  handle 1 standard output (the report), 2 standard
//                       error (the failure report).  true when every byte was
//                       taken, or a negative code (false: code 31).  The
//                       program writes the report in 128-byte blocks, a line
//                       at a time on a terminal, and its end when the run
//                       ends; where writeAhead allows, many blocks come in one
//                       write of up to 256 KiB.
//   close(handle)       true, or a negative code
//   exit(code)          the process ends with this exit code; nothing is
//                       called after it
// and optionally:
//   fileType(handle)    0 unknown (writes fail with code 105), 1 a file, 2 a
//                       terminal (every line is written at its end), 3 a pipe.
//                       A host without it is a pipe.
//   writeAhead(handle)  how many bytes of the handle's 128-byte blocks the
//                       program may gather and write later in one piece: a
//                       number of bytes (Infinity for any) such that every
//                       write the host would have answered true within them is
//                       answered true later as well, and the first that would
//                       have failed, fails.  Asked whenever a gathering begins.
//                       0, or a host without it: every block is written at
//                       once, as the program makes it.  A host whose writes
//                       never fail answers Infinity.
//   observe(batch)      what the run knows as it goes, in batches (below).  A
//                       host without it is told nothing, and nothing is
//                       prepared for it.
//
// The batches.  Each entry the program reads (each pass of its loop, one
// report line each) is in exactly one batch, in order.  A batch comes when
// 16,384 entries or 1,024 bad entries have gathered, before every read from
// the host (so each read of the file's next piece, and the pause, finds the
// host knowing every entry so far), and a last one right before exit.  At a
// read and at exit the report's bytes written so far have been handed over
// as well, but for what the program's own 128-byte buffer still holds (the
// tail of the report leaves at the end).
//   batch.firstLine   the report line (1 the first) of values[0]
//   batch.values      Float64Array: each entry's value as the program stored
//                     it (the double it read, not rounded for the echo), or
//                     NaN for a bad entry (the program never stores a NaN)
//   batch.entries     entries so far, this batch's among them
//   batch.badEntries  bad entries so far
//   batch.reportBytes the report's bytes so far.  While the state is
//                     'running', those of every line up to and including
//                     the line of the batch's last entry, so that the line
//                     of the next entry (firstLine + values.length) begins
//                     there; after it, every byte written so far (in the
//                     last batch, the whole report).  The bytes themselves
//                     come in the host's writes, perhaps later.
//   batch.bad         this batch's bad entries, a typed array a field:
//     count           how many
//     line[i]         its report line (Float64Array)
//     entry[i]        its number as the report shows it (Int32Array; it
//                     counts the loop's passes, not the file's lines)
//     code[i]         what made it bad (Int32Array): 106 the token is no
//                     number; any other, the read failed with that code
//                     (the token, if any, may still be shown: flags 4)
//     refusal[i]      why the token is no number (Uint8Array), from the
//                     program's own reading of it:
//                       0  none: no token refused (code says why)
//                       1  a decimal comma ("1,5"); flags 1: value[i] is the
//                          value with a full stop, flags 2: which would stop
//                          the program with an overflow
//                       2  letters ("abc", "12kg", "INF", "1e5x")
//                       3  a hexadecimal form ("0x1F")
//                       4  a sign without digits ("-")
//                       5  two signs ("--5", "+-5", "1e+-5")
//                       6  an exponent without digits ("1e", "1e+", "2Ex")
//                       7  the UTF-8 byte-order mark at its start
//                       8  a byte of 128 or more ("12€")
//                       9  a second full stop, or one in the exponent ("1.2.3")
//                       10 a sign after digits ("5-", "1-2")
//                       11 another character ("$10", "10%", "12:30")
//                       12 too long: 64 bytes, the most the program reads of
//                          a value, ending where more is needed ("1...1e")
//     position[i]     1-based index in the token of the byte that does not
//                     fit, its length + 1 when it ends where more is needed
//     character[i]    the byte there (0 when it ends there)
//     flags[i]        1 value[i] known, 2 it would overflow, 4 a read failed
//                     inside the token (its bytes are those before), 8 the
//                     token is 64 bytes and more may follow them
//     value[i]        Float64Array, see refusal 1
//     length[i]       the token's length, 0 to 64
//     bytes           Uint8Array, 64 a bad entry: entry i's token is
//                     bytes.subarray(64 * i, 64 * i + length[i])
//   batch.state       'running', 'missing-file' (the missing-file line is
//                     written), 'summed-up' (the total line is written),
//                     'failed' (a failure report is on standard error)
//   batch.total       the total as the program stored it ('summed-up')
//   batch.failure     {className, ioCode, address} ('failed'): the failure
//                     report's class, its I/O code (0 for other classes) and
//                     its address
//   batch.last        true in the last batch, with batch.exitCode
mergeInto(LibraryManager.library, {
  $soucetHostCall__deps: ["$ERRNO_CODES"],
  $soucetHostCall: function (method, args) {
    const host = Module["soucetHost"];
    if (!host || typeof host[method] !== "function") {
      return undefined;
    }
    try {
      return host[method].apply(host, args);
    } catch (e) {
      return undefined;
    }
  },

  // A handle >= 3, or the negative code.
  soucet_host_open__deps: ["$soucetHostCall"],
  soucet_host_open: function (name, length) {
    let text = "";
    for (let i = 0; i < length; ++i) {
      text += String.fromCharCode(HEAPU16[(name >> 1) + i]);
    }
    const handle = soucetHostCall("open", [text]);
    if (
      Number.isInteger(handle) &&
      (handle >= 3 || handle < 0) &&
      handle <= 0x7fffffff &&
      handle >= -0x7fffffff
    ) {
      return handle;
    }
    return -31;
  },

  // The count delivered, at most `size`; or the negative code.
  // ASYNCIFY is the build's setting, read as the build takes up this
  // library: only a build with asyncify has Asyncify (the suites' has not).
  soucet_host_read__deps: ["$soucetHostCall", "$soucetReadAnswer"].concat(
    ASYNCIFY ? ["$Asyncify"] : [],
  ),
  soucet_host_read: function (handle, buffer, size) {
    const waits = typeof Asyncify !== "undefined";
    // A host that has not got the bytes yet answers a thenable: the program
    // waits for it (its stack unwound, the worker free for messages) and
    // goes on with its answer.  Coming back in, the call is made again and
    // hands over the answer without asking the host twice.  The run goes on
    // inside the call that settles the thenable, so whatever ends it (the
    // exit, a crash) comes out of that call: a host of its own thenable,
    // settled from its own code, sees it there.  Without asyncify a
    // thenable is no answer.
    if (waits && Asyncify.state === Asyncify.State.Rewinding) {
      return Asyncify.handleSleep(null);
    }
    const count = soucetHostCall("read", [handle, HEAPU8.subarray(buffer, buffer + size)]);
    if (waits && count && typeof count.then === "function") {
      return Asyncify.handleSleep(function (wakeUp) {
        try {
          count.then(
            function (later) {
              wakeUp(soucetReadAnswer(later, size));
            },
            function () {
              wakeUp(-31);
            },
          );
        } catch (e) {
          wakeUp(-31);
        }
      });
    }
    return soucetReadAnswer(count, size);
  },
  $soucetReadAnswer: function (count, size) {
    if (Number.isInteger(count) && count <= size && count >= -0x7fffffff) {
      return count;
    }
    return -31;
  },

  // 1 when the host took every byte; else the negative code (a host that
  // answers false names no cause).
  soucet_host_write__deps: ["$soucetHostCall"],
  soucet_host_write: function (handle, bytes, size) {
    const answer = soucetHostCall("write", [handle, HEAPU8.subarray(bytes, bytes + size)]);
    return answer === true ? 1 : Number.isInteger(answer) && answer < 0 ? answer : -31;
  },

  // The bytes that may be gathered, up to 2^31 - 1; 0 for none, and for any
  // answer that is not a number of bytes.
  soucet_host_write_ahead__deps: ["$soucetHostCall"],
  soucet_host_write_ahead: function (handle) {
    const bytes = soucetHostCall("writeAhead", [handle]);
    return typeof bytes === "number" && bytes > 0 ? Math.min(bytes, 0x7fffffff) | 0 : 0;
  },

  soucet_host_close__deps: ["$soucetHostCall"],
  soucet_host_close: function (handle) {
    const answer = soucetHostCall("close", [handle]);
    return answer === true ? 1 : Number.isInteger(answer) && answer < 0 ? answer : -31;
  },

  // What a handle is connected to: 0 unknown, 1 a file, 2 a terminal, 3 a
  // pipe.  A host that does not say (the page) is a pipe: the report goes to
  // it in blocks.
  soucet_host_file_type__deps: ["$soucetHostCall"],
  soucet_host_file_type: function (handle) {
    const host = Module["soucetHost"];
    if (!host || typeof host["fileType"] !== "function") {
      return 3;
    }
    const type = soucetHostCall("fileType", [handle]);
    return Number.isInteger(type) && type >= 0 && type <= 3 ? type : 0;
  },

  soucet_host_listens: function () {
    const host = Module["soucetHost"];
    return host && typeof host["observe"] === "function" ? 1 : 0;
  },

  // A batch, from the layout of web_observations.cpp's Batch.  What the
  // host does with it changes nothing in the run.
  soucet_host_observe__deps: ["$soucetHostCall"],
  soucet_host_observe: function (p) {
    const f = p >> 3,
      w = p >> 2;
    const count = HEAPU32[w + 9],
      badCount = HEAPU32[w + 10],
      state = HEAP32[w + 11];
    const values = HEAPU32[w + 8] >> 3;
    const column64 = function (k) {
      const a = HEAPU32[w + k] >> 3;
      return HEAPF64.subarray(a, a + badCount);
    };
    const column32 = function (k) {
      const a = HEAPU32[w + k] >> 2;
      return HEAP32.subarray(a, a + badCount);
    };
    const column8 = function (k, n) {
      const a = HEAPU32[w + k];
      return HEAPU8.subarray(a, a + n);
    };
    const batch = {
      firstLine: HEAPF64[f],
      values: HEAPF64.subarray(values, values + count),
      entries: HEAPF64[f + 1],
      badEntries: HEAPF64[f + 2],
      reportBytes: HEAPF64[f + 14],
      bad: {
        count: badCount,
        line: column64(18),
        value: column64(19),
        entry: column32(20),
        code: column32(21),
        refusal: column8(22, badCount),
        position: column8(23, badCount),
        character: column8(24, badCount),
        flags: column8(25, badCount),
        length: column8(26, badCount),
        bytes: column8(27, 64 * badCount),
      },
      state: ["running", "missing-file", "summed-up", "failed"][state] || "running",
      last: HEAP32[w + 12] !== 0,
    };
    if (state === 2) {
      batch.total = HEAPF64[f + 3];
    }
    if (state === 3) {
      const name = HEAPU32[w + 16] >> 1;
      let className = "";
      for (let i = 0; i < HEAPU32[w + 17]; ++i) {
        className += String.fromCharCode(HEAPU16[name + i]);
      }
      batch.failure = { className, ioCode: HEAP32[w + 14], address: HEAPU32[w + 15] };
    }
    if (batch.last) {
      batch.exitCode = HEAP32[w + 13];
    }
    soucetHostCall("observe", [batch]);
  },

  soucet_host_exit__deps: ["$soucetHostCall"],
  soucet_host_exit: function (code) {
    soucetHostCall("exit", [code]);
  },
});
