// The host of the node command-line form (build-web/soucet.js): the program
// run by node behaves as the console program does.  mereni.txt is opened in
// the current directory, the report goes to standard output, the failure
// report to standard error, and the pause reads standard input, all through
// node's synchronous file calls on the process's own descriptors.  Errors
// come as node's names for the causes (ENOENT, EACCES, ...) and are given
// the codes the POSIX build gives the same causes, from its own table.
//
// The report's 128-byte blocks may be gathered and written in large pieces
// (writeAhead) only where that gives the outcome a write of each block
// would: never on a terminal (every line goes at its end) or a device,
// nothing before a write to the descriptor has succeeded (so a report that
// cannot be written at all fails at its first block, as the console
// program's does), on a pipe or a socket any amount once one has (a reader
// can go only at a time of its own, and a write after it has gone fails as
// one before would have, at whichever block the program had reached), and
// on a file no more than its file system has free, less a megabyte (so no
// gathered write meets a full disk that a block's write would not have met).
Module["soucetHost"] = (() => {
  const fs = require("fs");

  // The negative program code of a node error.  A name this build's C
  // library does not know becomes errno 0, which the table gives the code
  // of a general device failure.
  function failure(e) {
    const errnoValue =
      e && typeof e.code === "string" && Object.hasOwn(ERRNO_CODES, e.code)
        ? ERRNO_CODES[e.code]
        : 0;
    return -Module["_soucet_code_from_errno"](errnoValue);
  }

  // A descriptor left non-blocking by whoever started node has no data or
  // room yet: wait a little, as a blocking call would.
  const pause = new Int32Array(new SharedArrayBuffer(4));
  function mustWait(e) {
    if (e && e.code === "EAGAIN") {
      Atomics.wait(pause, 0, 0, 10);
      return true;
    }
    return e && e.code === "EINTR";
  }

  // Descriptors a write has succeeded on.
  const written = [];
  // Room kept free on a file's file system beyond what may be gathered.
  const fileRoomMargin = 1 << 20;

  return {
    open(name) {
      let fd;
      try {
        fd = fs.openSync(name, "r");
      } catch (e) {
        return failure(e);
      }
      try {
        if (fs.fstatSync(fd).isDirectory()) {
          fs.closeSync(fd);
          return failure({ code: "EISDIR" });
        }
      } catch (e) {
        // Whether it is a directory is found out by the first read instead.
      }
      return fd;
    },
    read(handle, dest) {
      for (;;) {
        try {
          return fs.readSync(handle, dest, 0, dest.length, null);
        } catch (e) {
          if (!mustWait(e)) {
            return failure(e);
          }
        }
      }
    },
    write(handle, bytes) {
      let done = 0;
      while (done < bytes.length) {
        let put;
        try {
          put = fs.writeSync(handle, bytes, done, bytes.length - done);
        } catch (e) {
          if (mustWait(e)) {
            continue;
          }
          return failure(e);
        }
        if (put <= 0) {
          // Nothing taken and no reason given: asking again could go on
          // for ever, and the bytes are not written.
          return failure({ code: "EIO" });
        }
        done += put;
      }
      written[handle] = true;
      return true;
    },
    writeAhead(handle) {
      if (!written[handle]) {
        return 0;
      }
      try {
        const info = fs.fstatSync(handle);
        if (info.isFIFO() || info.isSocket()) {
          return Infinity;
        }
        if (!info.isFile() || typeof fs.statfsSync !== "function") {
          return 0;
        }
        // The descriptor's file, wherever it is (Linux names it so).
        const room = fs.statfsSync("/proc/self/fd/" + handle);
        return Math.max(0, room.bavail * room.bsize - fileRoomMargin);
      } catch (e) {
        return 0;
      }
    },
    close(handle) {
      try {
        fs.closeSync(handle);
      } catch (e) {
        if (e.code !== "EINTR") {
          return failure(e);
        }
      }
      return true;
    },
    fileType(handle) {
      try {
        const info = fs.fstatSync(handle);
        return info.isCharacterDevice() ? 2 : info.isFIFO() || info.isSocket() ? 3 : 1;
      } catch (e) {
        return 0;
      }
    },
    // Every byte has been written synchronously: nothing is left to flush.
    exit(code) {
      process.exit(code);
    },
  };
})();
