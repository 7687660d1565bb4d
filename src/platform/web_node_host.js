// The host of the node command-line form (build-web/soucet.js): the program
// run by node behaves as the console program does.  mereni.txt is opened in
// the current directory, the report goes to standard output, the failure
// report to standard error, and the pause reads standard input, all through
// node's synchronous file calls on the process's own descriptors.  Errors
// come as node's names for the causes (ENOENT, EACCES, ...) and are given
// the codes the POSIX build gives the same causes, from its own table.
Module['soucetHost'] = (function() {
  var fs = require('fs');

  // The negative program code of a node error.  A name this build's C
  // library does not know becomes errno 0, which the table gives the code
  // of a general device failure.
  function failure(e) {
    var errnoValue = e && typeof e.code === 'string' && ERRNO_CODES.hasOwnProperty(e.code) ?
        ERRNO_CODES[e.code] : 0;
    return -Module['_soucet_code_from_errno'](errnoValue);
  }

  // A descriptor left non-blocking by whoever started node has no data or
  // room yet: wait a little, as a blocking call would.
  var pause = new Int32Array(new SharedArrayBuffer(4));
  function mustWait(e) {
    if (e && e.code === 'EAGAIN') {
      Atomics.wait(pause, 0, 0, 10);
      return true;
    }
    return e && e.code === 'EINTR';
  }

  return {
    open: function(name) {
      var fd;
      try {
        fd = fs.openSync(name, 'r');
      } catch (e) {
        return failure(e);
      }
      try {
        if (fs.fstatSync(fd).isDirectory()) {
          fs.closeSync(fd);
          return failure({code: 'EISDIR'});
        }
      } catch (e) {
        // Whether it is a directory is found out by the first read instead.
      }
      return fd;
    },
    read: function(handle, dest) {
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
    write: function(handle, bytes) {
      var done = 0;
      while (done < bytes.length) {
        var put;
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
          return failure({code: 'EIO'});
        }
        done += put;
      }
      return true;
    },
    close: function(handle) {
      try {
        fs.closeSync(handle);
      } catch (e) {
        if (e.code !== 'EINTR') {
          return failure(e);
        }
      }
      return true;
    },
    fileType: function(handle) {
      try {
        var info = fs.fstatSync(handle);
        return info.isCharacterDevice() ? 2 : info.isFIFO() || info.isSocket() ? 3 : 1;
      } catch (e) {
        return 0;
      }
    },
    // Every byte has been written synchronously: nothing is left to flush.
    exit: function(code) {
      process.exit(code);
    },
  };
})();
