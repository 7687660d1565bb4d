// The host calls of the WebAssembly platform layer (web_platform.cpp), as an
// emscripten JavaScript library.
//
// They go to Module.soucetHost, the object whoever starts the module
// supplies: open(name), read(handle, dest), write(handle, bytes),
// close(handle), exit(code), and optionally fileType(handle).  read may
// answer a thenable instead of a count (see soucet_host_read).  Every answer
// is checked and brought to the program's numbering here, and nothing the
// host throws reaches the program: a host call that throws, or answers
// something that is not one of its answers, is a general device failure
// (code 31), as an error the POSIX build cannot name is.
mergeInto(LibraryManager.library, {
  $soucetHostCall__deps: ['$ERRNO_CODES'],
  $soucetHostCall: function(method, args) {
    var host = Module['soucetHost'];
    if (!host || typeof host[method] !== 'function') {
      return undefined;
    }
    try {
      return host[method].apply(host, args);
    } catch (e) {
      return undefined;
    }
  },

  // A handle >= 3, or the negative code.
  soucet_host_open__deps: ['$soucetHostCall'],
  soucet_host_open: function(name, length) {
    var text = '';
    for (var i = 0; i < length; ++i) {
      text += String.fromCharCode(HEAPU16[(name >> 1) + i]);
    }
    var handle = soucetHostCall('open', [text]);
    if (Number.isInteger(handle) && (handle >= 3 || handle < 0) && handle <= 0x7FFFFFFF &&
        handle >= -0x7FFFFFFF) {
      return handle;
    }
    return -31;
  },

  // The count delivered, at most `size`; or the negative code.
  soucet_host_read__deps: ['$soucetHostCall', '$soucetReadAnswer',
#if ASYNCIFY
    '$Asyncify',
#endif
  ],
  soucet_host_read: function(handle, buffer, size) {
#if ASYNCIFY
    // A host that has not got the bytes yet answers a thenable: the program
    // waits for it (its stack unwound, the worker free for messages) and
    // goes on with its answer.  Coming back in, the call is made again and
    // hands over the answer without asking the host twice.  The run goes on
    // inside the call that settles the thenable, so whatever ends it (the
    // exit, a crash) comes out of that call: a host of its own thenable,
    // settled from its own code, sees it there.
    if (Asyncify.state === Asyncify.State.Rewinding) {
      return Asyncify.handleSleep(null);
    }
#endif
    var count = soucetHostCall('read', [handle, HEAPU8.subarray(buffer, buffer + size)]);
#if ASYNCIFY
    if (count && typeof count.then === 'function') {
      return Asyncify.handleSleep(function(wakeUp) {
        try {
          count.then(function(later) { wakeUp(soucetReadAnswer(later, size)); },
                     function() { wakeUp(-31); });
        } catch (e) {
          wakeUp(-31);
        }
      });
    }
#endif
    return soucetReadAnswer(count, size);
  },
  $soucetReadAnswer: function(count, size) {
    if (Number.isInteger(count) && count <= size && count >= -0x7FFFFFFF) {
      return count;
    }
    return -31;
  },

  // 1 when the host took every byte; else the negative code (a host that
  // answers false names no cause).
  soucet_host_write__deps: ['$soucetHostCall'],
  soucet_host_write: function(handle, bytes, size) {
    var answer = soucetHostCall('write', [handle, HEAPU8.subarray(bytes, bytes + size)]);
    return answer === true ? 1 : Number.isInteger(answer) && answer < 0 ? answer : -31;
  },

  soucet_host_close__deps: ['$soucetHostCall'],
  soucet_host_close: function(handle) {
    var answer = soucetHostCall('close', [handle]);
    return answer === true ? 1 : Number.isInteger(answer) && answer < 0 ? answer : -31;
  },

  // What a handle is connected to: 0 unknown, 1 a file, 2 a terminal, 3 a
  // pipe.  A host that does not say (the page) is a pipe: the report goes to
  // it in blocks.
  soucet_host_file_type__deps: ['$soucetHostCall'],
  soucet_host_file_type: function(handle) {
    var host = Module['soucetHost'];
    if (!host || typeof host['fileType'] !== 'function') {
      return 3;
    }
    var type = soucetHostCall('fileType', [handle]);
    return Number.isInteger(type) && type >= 0 && type <= 3 ? type : 0;
  },

  soucet_host_exit__deps: ['$soucetHostCall'],
  soucet_host_exit: function(code) {
    soucetHostCall('exit', [code]);
  },
});
