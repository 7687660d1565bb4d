// The page: picks a file, runs the program on it in a worker (a fresh one,
// so a fresh start of the program, for every run), and shows what the program
// wrote.  The page reads the file, a piece at a time as the worker asks for
// it (see worker.js for why the worker does not).  What the program writes
// is kept where it costs least (see Spool), never as one string; only the
// lines on screen are text.  What the page says about the run (the counts,
// the chart, the bad entries and why each is bad, where each line of the
// report begins) comes from what the program told the worker as it ran.
// WORKER_SOURCE (the program and worker.js) is put in front of this script
// when the page is assembled.
'use strict';
(() => {
  const PAGE_LINES = 10000;       // the most report lines on screen at once
  const LIST_PAGE = 1000;         // bad entries the list shows at once (as worker.js)
  const PIECE = 1 << 20;          // file bytes read and handed to the worker at a time
  const COPY_MAX = 32 << 20;      // larger reports are saved, not copied
  const $ = (id) => document.getElementById(id);

  const TEXT = {
    cs: {
      otherLang: 'English',
      title: 'Součet naměřených hodnot',
      intro: 'Vyberte soubor s naměřenými hodnotami. Program ho přečte, jako by se jmenoval mereni.txt, a ukáže stejný výstup jako v konzoli.',
      choose: 'Vybrat soubor…',
      dropHint: 'nebo soubor přetáhněte kamkoli na stránku.',
      privacy: 'Soubor se čte jen v tomto prohlížeči. Nic se neodesílá; stránka se k síti vůbec nepřipojuje.',
      cancel: 'Zrušit',
      runPending: 'Spustit',
      failureTitle: 'Program skončil chybou – hlášení o chybě',
      save: 'Uložit výstup',
      copy: 'Kopírovat výstup',
      chartTitle: 'Přijaté hodnoty po položkách',
      reportTitle: 'Výstup programu',
      badPrev: '‹ Předchozí chybný údaj',
      badNext: 'Další chybný údaj ›',
      badHint: 'V seznamu se pohybujte šipkami; Enter ukáže řádek ve výstupu.',
      badListLabel: 'Chybné údaje',
      pageFirst: '« Začátek',
      pagePrev: '‹ Předchozí část',
      pageNext: 'Další část ›',
      pageLast: 'Konec »',
      resultTitle: 'Výsledek',
      progressLabel: 'Průběh výpočtu',
      chartLabel: 'Graf přijatých hodnot po položkách',
      announceStart: (name) => `Počítám soubor ${name}.`,
      goToLine: 'Řádek:',
      go: 'Přejít',
      running: (name, pct) => `Počítám: ${name} – ${pct} %`,
      starting: (name) => `Spouštím program na souboru ${name}…`,
      pending: (name) => `Čeká soubor ${name}: právě běží jiný výpočet. Spustí se, až na něj kliknete; běžící výpočet se nepřeruší.`,
      dropMany: (name) => `Přetaženo více souborů; použit jen první: ${name}.`,
      verdictOk: 'Výstup je úplný.',
      verdictFailure: 'Program skončil chybou: výstup končí tam, kde chyba nastala, součet chybí.',
      verdictMissing: 'Program soubor nenašel.',
      verdictFault: (name, why) => `Soubor ${name} nešel přečíst celý: po výběru se změnil nebo byl smazán (nebo to není soubor)${why}. Výstup NENÍ úplný a neodpovídá souboru. Vyberte soubor znovu.`,
      verdictRefused: (why) => `Tento prohlížeč stránce nedovolil soubor přečíst${why}, a tak program neběžel. Otevřete stránku v jiném prohlížeči, nebo ji otevřete z webového serveru místo z disku.`,
      why: (reason) => ` (prohlížeč hlásí: ${reason})`,
      whyChanged: ' (velikost nebo čas změny souboru už nejsou jako při výběru)',
      whyShorter: ' (soubor je teď kratší než při výběru)',
      verdictCancelled: (done, size) => `Zrušeno. Výstup je NEÚPLNÝ: program zpracoval ${done} z ${size} bajtů souboru.`,
      verdictCrash: (msg) => `Vnitřní chyba stránky (${msg}). Výstup NENÍ úplný.`,
      exitLine: (name, size, code) => `Soubor: ${name} (${size} bajtů). Návratový kód programu: ${code}.`,
      noExit: '– (program neskončil)',
      noRun: '– (program neběžel)',
      stateComplete: '',
      statePartial: 'NEÚPLNÝ VÝSTUP – níže je jen to, co program stihl zapsat.',
      badCount: (n) => `Chybné údaje: ${n}. Řádky s nimi jsou zvýrazněny.`,
      badNone: 'Žádné chybné údaje.',
      badItem: (line, entry) => `řádek ${line} (údaj ${entry})`,
      badMore: (a, b, n) => `Seznam ukazuje chybné údaje ${a}–${b} z ${n}; k ostatním vedou tlačítka „Další / Předchozí chybný údaj“.`,
      quotes: ['„', '“'],
      // Why the program did not take the entry, from its own reading of it.
      reason: (w) => ({
        1: 'desetinná čárka: program bere jen desetinnou tečku' + (!w.value ? ''
          : w.overflow ? '; s tečkou by bylo číslo příliš velké a program by skončil chybou přetečení'
            : `; s tečkou by to bylo ${w.value}`),
        2: w.character ? `písmeno ${w.character} na ${w.position}. místě: číslo má jen číslice, znaménko, desetinnou tečku a exponent E`
          : 'písmena: číslo má jen číslice, znaménko, desetinnou tečku a exponent E',
        3: 'šestnáctkový zápis (0x…): program čte jen desítková čísla',
        4: 'jen znaménko, bez číslic',
        5: `dvě znaménka za sebou (${w.character} na ${w.position}. místě)`,
        6: 'exponent bez číslic: za E musí následovat číslice',
        7: 'na začátku je značka pořadí bajtů UTF-8 (BOM, bajty EF BB BF), kterou program nepřeskočí: uložte soubor bez BOM',
        8: `bajt ${w.character} na ${w.position}. místě není znak ASCII (písmeno s diakritikou, symbol měny a podobně)` +
          (w.utf8 ? `; v UTF-8 je to znak „${w.utf8}“` : ''),
        9: `druhá desetinná tečka nebo tečka v exponentu (na ${w.position}. místě)`,
        10: `znaménko ${w.character} za číslicemi (na ${w.position}. místě): znaménko patří jen na začátek nebo hned za E`,
        11: `znak ${w.character} na ${w.position}. místě do čísla nepatří`,
        12: 'příliš dlouhý údaj: program z hodnoty čte nejvýš 64 bajtů a těch 64 končí tam, kde číslo musí pokračovat',
      }[w.refusal] || (w.code !== 106 ? `soubor se tu nedal dál číst (chyba ${w.code})` : 'není to číslo')),
      overLong: 'delší než 64 bajtů, ukázáno prvních 64',
      badWhere: (k, n) => `chybný údaj ${k} z ${n}`,
      pageNote: (a, b, n) => `Výstup má ${n} řádků a je zobrazen po částech: teď řádky ${a}–${b}. Uložený výstup je celý.`,
      chartCaption: (total, n, bad, width) => `Součet: ${total}. Položek: ${n}, z toho chybných: ${bad}.` +
        (width > 1 ? ` Každý sloupec grafu zahrnuje ${width} položek a sahá od nejmenší do největší z jejich hodnot.` : ''),
      chartNoTotal: 'součet nebyl vypsán',
      chartEmpty: 'Žádné položky.',
      copied: 'Výstup je ve schránce.',
      copyFailed: 'Kopírování se nepovedlo; použijte Uložit výstup.',
      copyTooBig: 'Výstup je na schránku příliš velký; použijte Uložit výstup.',
      legendValues: 'hodnoty', legendBad: 'chybné údaje', legendInf: 'nekonečno',
    },
    en: {
      otherLang: 'Česky',
      title: 'Total of measured values',
      intro: 'Choose a file of measured values. The program reads it as if it were named mereni.txt and shows the same report as on the console.',
      choose: 'Choose a file…',
      dropHint: 'or drop a file anywhere on the page.',
      privacy: 'The file is read in this browser only. Nothing is sent anywhere; the page makes no network connection at all.',
      cancel: 'Cancel',
      runPending: 'Run',
      failureTitle: 'The program failed – failure report',
      save: 'Save report',
      copy: 'Copy report',
      chartTitle: 'Accepted values, entry by entry',
      reportTitle: 'The program\'s report',
      badPrev: '‹ Previous bad entry',
      badNext: 'Next bad entry ›',
      badHint: 'Move in the list with the arrow keys; Enter shows the line in the report.',
      badListLabel: 'Bad entries',
      pageFirst: '« Start',
      pagePrev: '‹ Previous part',
      pageNext: 'Next part ›',
      pageLast: 'End »',
      resultTitle: 'Result',
      progressLabel: 'Progress of the run',
      chartLabel: 'Chart of the accepted values, entry by entry',
      announceStart: (name) => `Running on ${name}.`,
      goToLine: 'Line:',
      go: 'Go',
      running: (name, pct) => `Running on ${name} – ${pct} %`,
      starting: (name) => `Starting the program on ${name}…`,
      pending: (name) => `${name} is waiting: another run is going on. It starts when you click Run; the current run is not interrupted.`,
      dropMany: (name) => `Several files dropped; only the first is used: ${name}.`,
      verdictOk: 'The report is complete.',
      verdictFailure: 'The program failed: the report stops where the failure happened and has no total.',
      verdictMissing: 'The program did not find the file.',
      verdictFault: (name, why) => `${name} could not be read to its end: it was changed or deleted after it was chosen (or it is not a file)${why}. The report is NOT complete and does not match the file. Choose the file again.`,
      verdictRefused: (why) => `This browser does not let the page read the file${why}, so the program did not run. Open the page in another browser, or from a web server instead of from disk.`,
      why: (reason) => ` (the browser says: ${reason})`,
      whyChanged: ' (its size or time of change is no longer what it was when it was chosen)',
      whyShorter: ' (the file is now shorter than when it was chosen)',
      verdictCancelled: (done, size) => `Cancelled. The report is INCOMPLETE: the program processed ${done} of ${size} bytes of the file.`,
      verdictCrash: (msg) => `Internal error of the page (${msg}). The report is NOT complete.`,
      exitLine: (name, size, code) => `File: ${name} (${size} bytes). The program's exit code: ${code}.`,
      noExit: '– (the program did not end)',
      noRun: '– (the program did not run)',
      stateComplete: '',
      statePartial: 'INCOMPLETE REPORT – below is only what the program had written.',
      badCount: (n) => `Bad entries: ${n}. Their lines are highlighted.`,
      badNone: 'No bad entries.',
      badItem: (line, entry) => `line ${line} (entry ${entry})`,
      badMore: (a, b, n) => `The list shows bad entries ${a}–${b} of ${n}; the Next / Previous bad entry buttons reach the others.`,
      quotes: ['“', '”'],
      reason: (w) => ({
        1: 'a decimal comma: the program takes only a full stop' + (!w.value ? ''
          : w.overflow ? '; with a full stop the number would be too large, and the program would stop with an overflow'
            : `; with a full stop it would be ${w.value}`),
        2: w.character ? `the letter ${w.character} at position ${w.position}: a number has only digits, a sign, a full stop and an exponent E`
          : 'letters: a number has only digits, a sign, a full stop and an exponent E',
        3: 'a hexadecimal form (0x…): the program reads decimal numbers only',
        4: 'a sign without digits',
        5: `two signs in a row (${w.character} at position ${w.position})`,
        6: 'an exponent without digits: E must be followed by digits',
        7: 'the UTF-8 byte-order mark (BOM, bytes EF BB BF) at the start, which the program does not skip: save the file without BOM',
        8: `byte ${w.character} at position ${w.position} is not an ASCII character (a letter with a diacritic, a currency sign or the like)` +
          (w.utf8 ? `; in UTF-8 it is the character “${w.utf8}”` : ''),
        9: `a second full stop, or one in the exponent (at position ${w.position})`,
        10: `the sign ${w.character} after digits (at position ${w.position}): a sign belongs only at the start or right after E`,
        11: `the character ${w.character} at position ${w.position} does not belong in a number`,
        12: 'too long: the program reads at most 64 bytes of a value, and those 64 end where the number must go on',
      }[w.refusal] || (w.code !== 106 ? `the file could not be read further here (error ${w.code})` : 'not a number')),
      overLong: 'longer than 64 bytes, the first 64 shown',
      badWhere: (k, n) => `bad entry ${k} of ${n}`,
      pageNote: (a, b, n) => `The report has ${n} lines and is shown in parts: now lines ${a}–${b}. A saved report is whole.`,
      chartCaption: (total, n, bad, width) => `Total: ${total}. Entries: ${n}, of them bad: ${bad}.` +
        (width > 1 ? ` Each column of the chart covers ${width} entries, from the smallest to the largest of their values.` : ''),
      chartNoTotal: 'no total was written',
      chartEmpty: 'No entries.',
      copied: 'The report is on the clipboard.',
      copyFailed: 'Copying failed; use Save report.',
      copyTooBig: 'The report is too large for the clipboard; use Save report.',
      legendValues: 'values', legendBad: 'bad entries', legendInf: 'infinity',
    },
  };
  // The language the browser says its user reads, of the page's two;
  // Czech where it names neither (Slovak readers read Czech).
  const preferredLanguage = () => {
    for (const tag of navigator.languages || [navigator.language || '']) {
      const primary = String(tag).toLowerCase().split('-')[0];
      if (primary === 'cs' || primary === 'sk') return 'cs';
      if (primary === 'en') return 'en';
    }
    return 'cs';
  };
  let lang = preferredLanguage();
  const t = (key, ...args) => {
    const v = TEXT[lang][key];
    return typeof v === 'function' ? v(...args) : v;
  };
  // Whole numbers grouped by thousands, as each language writes them (a
  // no-break space in Czech), the same in every browser.
  const num = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, lang === 'cs' ? '\u00A0' : ',');

  const workerUrl = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }));

  let run = null;         // the current or last run
  let pendingFile = null; // chosen while a run was going
  let notice = null;      // [key, ...args] of a one-off remark
  let finishedRuns = 0;   // shown on the body for whoever watches the page
  let runs = 0;           // runs started on this page

  // ---- Keeping what a run writes -------------------------------------------
  // A report may be larger than the memory the browser can spare (a file of
  // 1 GB gives one of 1.2 GB), so it is kept where it costs least: in the
  // browser's cache storage, on disk, where the browser lets the page keep
  // things there (it has a storage manager, and room for at least the
  // file's size); elsewhere, and for any piece the cache does not take (its
  // room run out), in Blobs of the browser's.  Either way it is kept in
  // pieces of SPOOL_PIECE bytes, and what is on disk costs the page only the
  // Blob of each piece.  (WebKitGTK as distributions ship it has the cache
  // but leaves the storage manager off, so there the pieces are Blobs, which
  // it keeps in memory; Safari has both.  A private window, and a browser
  // driven by tests, keeps its cache in memory, or has none.)
  const SPOOL_PIECE = 8 << 20;
  const SPOOL_BACKLOG = 24 << 20;  // waiting to be kept: the file's next piece waits too
  // Each page holds a lock of its own name while it is open; each run's
  // cache bears that name, so that a page opened later deletes what a
  // closed one left behind, and nothing of one still open.
  const PAGE_ID = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
  const CACHE_PREFIX = 'soucet-page/';
  const cachesReady = prepareCaches();

  async function prepareCaches() {
    try {
      if (!self.caches || !navigator.storage || !navigator.storage.estimate) return false;
      if (navigator.locks) {
        navigator.locks.request(CACHE_PREFIX + PAGE_ID, () => new Promise(() => {})).catch(() => {});
        const seen = await navigator.locks.query();
        const alive = new Set([...(seen.held || []), ...(seen.pending || [])].map((l) => l.name));
        for (const name of await caches.keys()) {
          const page = name.startsWith(CACHE_PREFIX) ? name.slice(0, name.lastIndexOf('/')) : null;
          if (page && page !== CACHE_PREFIX + PAGE_ID && !alive.has(page)) await caches.delete(name);
        }
      }
      return true;
    } catch (e) {
      return false;
    }
  }

  // The cache for a run on a file of `size` bytes, or null: Blobs then.
  async function runCache(name, size) {
    try {
      if (!(await cachesReady)) return null;
      const { quota = 0, usage = 0 } = await navigator.storage.estimate();
      if (quota - usage < size + (64 << 20)) return null;
      return await caches.open(name);
    } catch (e) {
      return null;
    }
  }

  // Bytes in order, kept in pieces; blob() is all of them, once kept.
  class Spool {
    constructor(cache, name) {
      this.cache = cache;
      this.base = `https://soucet.invalid/${name}/`;
      this.piece = null;
      this.n = 0;            // bytes in the piece being gathered
      this.size = 0;         // bytes added
      this.parts = [];       // a promise of each kept piece's Blob
      this.backlog = 0;      // bytes handed to the cache and not yet kept
      this.waiting = [];     // who waits for the backlog to shrink
      this.spare = [];       // pieces' buffers kept, to be filled again
    }
    add(bytes) {
      let from = 0;
      while (from < bytes.length) {
        if (!this.piece) this.piece = this.spare.pop() || new Uint8Array(SPOOL_PIECE);
        const n = Math.min(bytes.length - from, SPOOL_PIECE - this.n);
        this.piece.set(bytes.subarray(from, from + n), this.n);
        this.n += n;
        from += n;
        if (this.n === SPOOL_PIECE) this.keep();
      }
      this.size += bytes.length;
    }
    keep() {
      if (this.n === 0) return;
      const bytes = this.n === SPOOL_PIECE ? this.piece : this.piece.subarray(0, this.n);
      this.piece = null;
      this.n = 0;
      // A Blob and a Response take a copy of the bytes: the buffer is
      // filled again once the piece is kept.
      const spent = () => { if (bytes.length === SPOOL_PIECE) this.spare.push(bytes); };
      if (!this.cache) {
        this.parts.push(Promise.resolve(new Blob([bytes])));
        spent();
        return;
      }
      const url = this.base + this.parts.length;
      const cache = this.cache;
      this.backlog += bytes.length;
      this.parts.push(cache.put(url, new Response(bytes)).then(() => cache.match(url)).then((r) => r.blob()).catch(() => {
        // Not taken (the storage full, say): this piece and the rest are
        // kept in memory.
        this.cache = null;
        return new Blob([bytes]);
      }).finally(() => {
        spent();
        this.backlog -= bytes.length;
        if (this.backlog < SPOOL_BACKLOG) this.waiting.splice(0).forEach((go) => go());
      }));
    }
    // Resolves once there is room for more.
    room() {
      return this.backlog < SPOOL_BACKLOG ? Promise.resolve() : new Promise((go) => this.waiting.push(go));
    }
    async blob(type) {
      this.keep();
      const parts = await Promise.all(this.parts);
      this.spare = [];
      return new Blob(parts, type ? { type } : {});
    }
  }

  // ---- Runs ---------------------------------------------------------------
  // The file's size and time of change are taken the moment it is chosen:
  // the browser looks them up only when asked, and the worker compares them
  // with the file's at every piece it reads, so that a file changed or
  // deleted after it was chosen is never read as another (or an empty) one.
  function choose(file) {
    if (!file) return;
    const picked = { file, name: file.name, size: file.size, modified: file.lastModified };
    if (run && run.state !== 'done') {
      pendingFile = picked;
      render();
      return;
    }
    start(picked);
  }

  function start(picked) {
    pendingFile = null;
    if (run) dispose(run);
    const { file, size, modified } = picked;
    const r = {
      file, name: file.name, size, modified, state: 'running', outcome: null,
      known: null, places: [1, 0], badPages: [], badRecords: 0, err: [], code: null, fault: null, message: '',
      cacheName: CACHE_PREFIX + PAGE_ID + '/' + ++runs, report: null, badEntries: null, failure: null,
      lines: 0, totalLine: null, saveUrl: null, page: -1, listPage: -1, badCursor: -1, pagesRead: new Map(),
    };
    run = r;
    r.worker = new Worker(workerUrl);
    r.worker.onmessage = (e) => receive(r, e.data);
    r.worker.onerror = (e) => {
      e.preventDefault();
      finish(r, 'crash', { message: e.message || 'worker error' });
    };
    $('toolNote').textContent = '';
    document.body.dataset.run = 'running';
    render();
    announce(t('announceStart', r.name));
    Promise.all([readPiece(r, 0), runCache(r.cacheName, size)]).then(async ([got, cache]) => {
      r.out = new Spool(cache, r.cacheName + '/out');
      r.bad = new Spool(cache, r.cacheName + '/bad');
      if (r !== run || r.state !== 'running') return;
      if (got.error && !(await canReadBlobs())) {
        // Not this file: this browser lets the page read no file at all.
        finish(r, 'refused', { fault: { at: 0, ...got.error } });
        return;
      }
      const m = { t: 'start', size, piece: PIECE, first: got.buffer, length: got.length, error: got.error };
      r.worker.postMessage(m, got.buffer ? [got.buffer] : []);
    });
  }

  // The piece of the chosen file from `at`, as {buffer, length}, or {error}
  // with the browser's reason when it cannot be had as the file was when
  // chosen.  A browser that finds the file changed refuses to read it; one
  // that reads it as it is now gives fewer bytes when it has become shorter.
  // `spent` is a piece's buffer the worker has done with: where the browser
  // reads a file into a buffer it is given, it is filled again (fewer
  // buffers, less garbage waiting for the collector).
  async function readPiece(r, at, spent) {
    const want = Math.min(PIECE, r.size - at);
    const { file } = r;
    try {
      if (file.size !== r.size || file.lastModified !== r.modified) {
        return { error: { name: '', message: '', changed: true } };
      }
      const slice = file.slice(at, at + want);
      const got = spent && readsInto ? await readInto(slice, spent, want) : null;
      const buffer = got || await slice.arrayBuffer();
      const length = got ? got.length : buffer.byteLength;
      if (length !== want) return { error: { name: '', message: '', shorter: true } };
      return { buffer: got ? got.buffer : buffer, length };
    } catch (e) {
      return { error: { name: String((e && e.name) || 'Error'), message: String((e && e.message) || e) } };
    }
  }

  // Reads the Blob into `buffer` (a byte stream read into what it is given),
  // as {buffer, length}; null where the browser's Blob streams cannot.
  let readsInto = true;
  async function readInto(blob, buffer, want) {
    let reader;
    try {
      reader = blob.stream().getReader({ mode: 'byob' });
    } catch (e) {
      readsInto = false;
      return null;
    }
    let length = 0;
    while (length < want) {
      const { value, done } = await reader.read(new Uint8Array(buffer, length, want - length));
      if (done) break;
      buffer = value.buffer;
      length += value.byteLength;
    }
    reader.releaseLock();
    return { buffer, length };
  }

  // Whether this page may read a Blob at all: one made here, so that nothing
  // about the chosen file can be the cause.
  async function canReadBlobs() {
    try {
      const buffer = await new Blob([new Uint8Array([59])]).arrayBuffer();
      return buffer.byteLength === 1;
    } catch (e) {
      return false;
    }
  }

  function receive(r, m) {
    if (r !== run || r.state !== 'running') return;
    switch (m.t) {
      case 'need':
        // The report's keeping sets the pace: while it lags behind, the
        // program waits for the file's next piece.
        Promise.all([r.out.room(), r.bad.room()]).then(() => readPiece(r, m.at, m.spent)).then((got) => {
          if (r !== run || r.state !== 'running') return;
          r.worker.postMessage({ t: 'piece', at: m.at, ...got }, got.buffer ? [got.buffer] : []);
        });
        break;
      case 'out':
        r.out.add(new Uint8Array(m.buffer, 0, m.length));
        r.worker.postMessage({ t: 'spent', buffer: m.buffer }, [m.buffer]);
        break;
      case 'err': r.err.push(new Uint8Array(m.buffer, 0, m.length)); break;
      case 'bad':
        for (let i = 0; i < m.pages.length; i++) r.badPages.push(m.pages[i]);
        r.bad.add(new Uint8Array(m.buffer, 0, m.length));
        r.badRecords += m.count;
        r.worker.postMessage({ t: 'spent', kind: 'bad', buffer: m.buffer }, [m.buffer]);
        break;
      case 'progress': learn(r, m.known); showProgress(r); break;
      case 'exit': learn(r, m.known); r.code = m.code; finish(r, m.fault ? 'fault' : 'exit', m); break;
      case 'crash': learn(r, m.known); finish(r, m.fault ? 'fault' : 'crash', m); break;
    }
  }

  // What the worker passed on of the program's knowledge.
  function learn(r, known) {
    if (!known) return;
    for (let i = 0; i < known.places.length; i++) r.places.push(known.places[i]);
    r.known = known;
  }

  function cancel() {
    if (run && run.state === 'running') finish(run, 'cancelled', {});
  }

  // The run has ended, one way or another: what it wrote is put together
  // and shown.
  async function finish(r, outcome, m) {
    if (r.state !== 'running') return;
    r.worker.terminate();
    r.worker = null;
    r.state = 'ending';
    r.outcome = outcome;
    r.fault = m.fault || null;
    r.message = m.message || '';
    r.complete = outcome === 'exit';
    $('cancel').disabled = true;
    if (!r.out) {
      r.out = new Spool(null, '');
      r.bad = new Spool(null, '');
    }
    [r.report, r.badEntries] = await Promise.all([r.out.blob('text/plain'), r.bad.blob()]);
    r.failure = new Blob(r.err);
    await measureReport(r);
    r.state = 'done';
    if (r !== run) return;
    render();
    showResult(r);
    for (const callback of idleCallbacks) callback();
  }

  function dispose(r) {
    if (r.worker) r.worker.terminate();
    if (r.saveUrl) URL.revokeObjectURL(r.saveUrl);
    if (self.caches) caches.delete(r.cacheName).catch(() => {});
  }

  // ---- Where the report's lines are -------------------------------------------
  // The program told where its batches left the report: r.places holds
  // [line, offset] pairs, line `line` (1 the first) beginning at `offset`,
  // every few thousand lines.  Those beyond the bytes kept (a run cut short)
  // do not count.  The report's lines after the last place are counted here,
  // and the total line taken from them.
  async function measureReport(r) {
    const size = r.report.size;
    let k = r.places.length - 2;
    while (k > 0 && r.places[k + 1] > size) k -= 2;
    r.places.length = k + 2;
    const [line, offset] = r.places.slice(k, k + 2);
    let tail = new Uint8Array(0);
    try {
      if (offset < size) tail = new Uint8Array(await r.report.slice(offset).arrayBuffer());
    } catch (e) {
      // Kept, but not to be read back: the lines the places give are shown.
    }
    let ends = 0, last = -1;
    for (let at = tail.indexOf(10); at >= 0; at = tail.indexOf(10, at + 1)) {
      ends++;
      last = at;
    }
    r.lines = line - 1 + ends + (last + 1 < tail.length ? 1 : 0);
    r.totalLine = null;
    if (r.known && r.known.state === 'summed-up' && last > 0) {
      const before = tail.lastIndexOf(10, last - 1);
      r.totalLine = new TextDecoder().decode(tail.subarray(before + 1, last)).trim();
    }
  }

  // The place at or before line `line` (the largest place not after it).
  function placeBefore(r, line) {
    const p = r.places;
    let lo = 0, hi = p.length / 2 - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (p[2 * mid] <= line) lo = mid; else hi = mid - 1;
    }
    return [p[2 * lo], p[2 * lo + 1]];
  }

  // The offset where line `line` begins, or a later one, or the end.
  function offsetAfter(r, line) {
    const p = r.places;
    let lo = 0, hi = p.length / 2;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (p[2 * mid] < line) lo = mid + 1; else hi = mid;
    }
    return lo < p.length / 2 ? p[2 * lo + 1] : r.report.size;
  }

  // Lines `first` to `last` (from 1) of the report, as text without their
  // line ends; the last line of a report cut short may have none.
  async function reportLines(r, first, last) {
    const [from, fromOffset] = placeBefore(r, first);
    const text = await r.report.slice(fromOffset, offsetAfter(r, last + 1)).text();
    const lines = text.split('\n').slice(first - from, last - from + 1);
    return lines.map((line, i) => ({ text: line.endsWith('\r') ? line.slice(0, -1) : line,
      ended: first + i < r.lines || text.endsWith('\n') }));
  }

  // ---- The bad entries ------------------------------------------------------
  // Kept as the worker's records (worker.js, BadRecords); r.badPages holds
  // [offset, line] of the first record of each page of the list.
  const RECORD_HEAD = 29;
  // A record's flags and the refusal of a byte above ASCII, as the program
  // gives them (web_host.js).
  const HAS_VALUE = 1, VALUE_OVERFLOWS = 2, MAY_GO_ON = 8;
  const BYTE_ABOVE_127 = 8;
  async function listPage(r, q) {
    if (r.pagesRead.has(q)) return r.pagesRead.get(q);
    const from = r.badPages[2 * q];
    const to = 2 * q + 2 < r.badPages.length ? r.badPages[2 * q + 2] : r.badEntries.size;
    const bytes = new Uint8Array(await r.badEntries.slice(from, to).arrayBuffer());
    const v = new DataView(bytes.buffer);
    const records = [];
    for (let at = 0; at + RECORD_HEAD <= bytes.length;) {
      const length = bytes[at + 28];
      records.push({
        k: q * LIST_PAGE + records.length, line: v.getFloat64(at, true), value: v.getFloat64(at + 8, true),
        entry: v.getInt32(at + 16, true), code: v.getInt32(at + 20, true), refusal: bytes[at + 24],
        position: bytes[at + 25], character: bytes[at + 26], flags: bytes[at + 27],
        token: bytes.slice(at + RECORD_HEAD, at + RECORD_HEAD + length),
      });
      at += RECORD_HEAD + length;
    }
    // A few pages kept: those of the list and the part of the report shown.
    if (r.pagesRead.size >= 12) r.pagesRead.delete(r.pagesRead.keys().next().value);
    r.pagesRead.set(q, records);
    return records;
  }

  const listPages = (r) => r.badPages.length / 2;

  // The report lines from `first` to `last` that are bad entries.
  async function badLinesIn(r, first, last) {
    const found = new Set();
    const pages = listPages(r);
    let q = 0;
    while (q + 1 < pages && r.badPages[2 * (q + 1) + 1] <= first) q++;
    for (; q < pages && r.badPages[2 * q + 1] <= last; q++) {
      for (const record of await listPage(r, q)) {
        if (record.line >= first && record.line <= last) found.add(record.line);
      }
    }
    return found;
  }

  // A bad entry's text as it is shown: its printable characters as they
  // are, a byte-order mark at its start named, every other byte as \xNN.
  function tokenParts(record) {
    const parts = [];
    const bytes = record.token;
    let i = 0, text = '';
    const mark = (shown) => {
      if (text) parts.push(text);
      text = '';
      parts.push({ mark: shown });
    };
    if (bytes.length >= 3 && bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) {
      mark('BOM');
      i = 3;
    }
    for (; i < bytes.length; i++) {
      const b = bytes[i];
      if (b > 32 && b < 127) text += String.fromCharCode(b);
      else mark(hexByte(b));
    }
    if (text) parts.push(text);
    if (record.flags & MAY_GO_ON) parts.push({ more: true });
    return parts;
  }

  const hexByte = (b) => '\\x' + b.toString(16).toUpperCase().padStart(2, '0');

  // What the reason says, from the record.
  function reasonOf(record) {
    const [open, close] = t('quotes');
    const c = record.character;
    const w = {
      refusal: record.refusal, code: record.code, position: record.position,
      character: c > 32 && c < 127 ? open + String.fromCharCode(c) + close : c ? hexByte(c) : '',
      value: record.flags & HAS_VALUE ? valueText(record.value) : '', overflow: !!(record.flags & VALUE_OVERFLOWS),
      utf8: record.refusal === BYTE_ABOVE_127 ? utf8At(record.token, record.position - 1) : '',
    };
    return t('reason', w);
  }

  // The value with a full stop, as JavaScript writes a double: the shortest
  // text that reads back as it; the infinities as the program prints them.
  function valueText(v) {
    if (v === Infinity) return '+Inf';
    if (v === -Infinity) return '-Inf';
    return Object.is(v, -0) ? '-0' : String(v);
  }

  // The character a UTF-8 sequence from bytes[at] makes, if it makes one.
  function utf8At(bytes, at) {
    for (let n = 2; n <= 4 && at + n <= bytes.length; n++) {
      try {
        const c = new TextDecoder('utf-8', { fatal: true }).decode(bytes.subarray(at, at + n));
        if ([...c].length === 1) return c;
      } catch (e) {
        // not n bytes long
      }
    }
    return '';
  }

  // One item of the list: where the entry is, its text, why it is bad.
  function fillBadItem(a, record) {
    const [open, close] = t('quotes');
    a.textContent = t('badItem', num(record.line), num(record.entry)) + ': ';
    if (record.token.length) {
      const token = document.createElement('span');
      token.className = 'token data';
      token.append(open);
      for (const part of tokenParts(record)) {
        if (typeof part === 'string') token.append(part);
        else if (part.mark) {
          const b = document.createElement('span');
          b.className = 'byte';
          b.textContent = part.mark;
          token.append(b);
        } else {
          const more = document.createElement('span');
          more.textContent = '…';
          more.title = t('overLong');
          token.append(more);
        }
      }
      token.append(close);
      a.append(token, ' – ');
    }
    a.append(reasonOf(record));
  }

  // Shows page q of the list (LIST_PAGE entries).
  async function showListPage(r, q) {
    if (r.listPage === q) return;
    const records = await listPage(r, q);
    if (r !== run) return;
    const list = $('badList');
    list.textContent = '';
    for (const record of records) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '#L' + (record.line - 1);
      a.tabIndex = -1;
      a.dataset.k = record.k;
      a.dataset.line = record.line;
      fillBadItem(a, record);
      li.append(a);
      list.append(li);
    }
    list.start = q * LIST_PAGE + 1;
    const current = r.badCursor >= q * LIST_PAGE && r.badCursor < (q + 1) * LIST_PAGE ? r.badCursor - q * LIST_PAGE : 0;
    if (list.children[current]) list.children[current].firstChild.tabIndex = 0;
    r.listPage = q;
    renderBadMore(r);
  }

  function renderBadMore(r) {
    const many = r.badRecords > LIST_PAGE;
    $('badMore').hidden = !many;
    if (many && r.listPage >= 0) {
      const a = r.listPage * LIST_PAGE + 1, b = Math.min(r.badRecords, (r.listPage + 1) * LIST_PAGE);
      $('badMore').textContent = t('badMore', num(a), num(b), num(r.badRecords));
    }
  }

  // ---- Showing a run ------------------------------------------------------
  function showProgress(r) {
    const s = r.known;
    const p = $('progress');
    p.max = Math.max(1, r.size);
    p.value = s.delivered;
    $('status').textContent = t('running', r.name, Math.floor(100 * s.delivered / Math.max(1, r.size)));
  }

  function render() {
    document.documentElement.lang = lang;
    $('lang').textContent = t('otherLang');
    $('lang').lang = lang === 'cs' ? 'en' : 'cs';
    for (const el of document.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
    for (const el of document.querySelectorAll('[data-t-label]')) el.setAttribute('aria-label', t(el.dataset.tLabel));
    const running = !!run && run.state === 'running';
    const busy = !!run && run.state !== 'done';
    $('run').hidden = !run && !pendingFile;
    $('runBar').hidden = !busy;
    $('cancel').disabled = !running;
    if (busy) {
      if (run.known) showProgress(run);
      else {
        $('progress').removeAttribute('value');
        $('status').textContent = t('starting', run.name);
      }
    } else {
      $('status').textContent = '';
    }
    $('pending').hidden = !pendingFile;
    if (pendingFile) {
      $('pendingText').textContent = t('pending', pendingFile.name) + ' ';
      $('runPending').disabled = busy;
    }
    $('notice').hidden = !notice;
    if (notice) $('notice').textContent = t(...notice);
    if (run && run.state === 'done') renderResultText(run);
    else {
      $('result').hidden = true;
      $('failure').hidden = true;
    }
  }

  // What the program told of the run; nothing before its first word.
  function knownOf(r) {
    return r.known || { delivered: 0, entries: 0, badEntries: 0, state: 'running', total: null, series: null };
  }

  // The words about a finished run (redone when the language changes).
  function renderResultText(r) {
    const s = knownOf(r);
    const v = $('verdict');
    let verdict;
    if (r.outcome === 'fault') verdict = t('verdictFault', r.name, why(r.fault));
    else if (r.outcome === 'refused') verdict = t('verdictRefused', why(r.fault));
    else if (r.outcome === 'cancelled') verdict = t('verdictCancelled', num(s.delivered), num(r.size));
    else if (r.outcome === 'crash') verdict = t('verdictCrash', r.message);
    else if (r.failure.size > 0) verdict = t('verdictFailure');
    else if (s.state === 'missing-file') verdict = t('verdictMissing');
    else verdict = t('verdictOk');
    v.textContent = verdict;
    v.className = 'verdict ' + (r.complete && r.code === 0 ? 'ok' : 'bad');
    v.dataset.outcome = r.outcome;
    v.dataset.complete = String(r.complete);
    $('exitLine').textContent = t('exitLine', r.name, num(r.size),
      r.code !== null ? r.code : r.outcome === 'refused' ? t('noRun') : t('noExit'));
    $('exitLine').dataset.code = r.code === null ? '' : String(r.code);
    const rs = $('reportState');
    rs.textContent = r.complete ? t('stateComplete') : t('statePartial');
    rs.className = r.complete ? '' : 'partial';
    $('badCount').textContent = r.badRecords ? t('badCount', num(r.badRecords)) : t('badNone');
    renderBadMore(r);
    for (const a of $('badList').querySelectorAll('a')) {
      const q = Math.floor(Number(a.dataset.k) / LIST_PAGE);
      const record = r.pagesRead.has(q) && r.pagesRead.get(q)[Number(a.dataset.k) - q * LIST_PAGE];
      if (record) fillBadItem(a, record);
    }
    if (r.badCursor >= 0) showBadWhere(r);
    renderPageNote(r);
    $('chartCaption').textContent = s.entries === 0 && !s.badEntries ? t('chartEmpty')
      : t('chartCaption', r.totalLine === null ? t('chartNoTotal') : r.totalLine, num(s.entries), num(s.badEntries),
        s.series ? num(s.series.width) : 1);
    drawChart(r);
  }

  // The browser's reason why the file could not be read, as the verdict
  // gives it.
  function why(fault) {
    if (!fault) return '';
    if (fault.changed) return t('whyChanged');
    if (fault.shorter) return t('whyShorter');
    return t('why', fault.message ? `${fault.name}: ${fault.message}` : fault.name);
  }

  function renderPageNote(r) {
    const n = r.lines;
    const paged = n > PAGE_LINES;
    $('pageNav').hidden = !paged;
    if (paged && r.page >= 0) {
      const a = r.page * PAGE_LINES + 1, b = Math.min(n, (r.page + 1) * PAGE_LINES);
      $('pageNote').textContent = t('pageNote', num(a), num(b), num(n));
    }
  }

  async function showResult(r) {
    $('result').hidden = false;
    $('reportParts').hidden = r.outcome === 'refused';
    const failure = r.failure.size > 0;
    $('failure').hidden = !failure;
    if (failure) $('failureText').textContent = await r.failure.text();
    // One Tab stop for the whole list: the arrow keys move in it.
    $('badList').textContent = '';
    $('badNav').hidden = !r.badRecords;
    $('badWhere').textContent = '';
    if (r.badRecords) await showListPage(r, 0);
    if (r !== run) return;
    renderResultText(r);
    await showPage(r, 0);
    if (r !== run) return;
    $('report').dataset.state = r.complete ? 'complete' : 'partial';
    document.body.dataset.run = 'done';
    document.body.dataset.finished = String(++finishedRuns);
    announce($('verdict').textContent);
    // Where the run was followed from (Cancel, the file's choice) has gone
    // or has done its part: the verdict is where to go on from.
    const at = document.activeElement;
    if (!at || at === document.body || at === $('file') || $('run').contains(at)) $('verdict').focus();
  }

  function announce(text) {
    $('announce').textContent = text;
  }

  // The bad-entry list: an item chosen (clicked, or Enter) shows its line;
  // the arrow keys, Home and End move among the items.
  function badListClick(e) {
    const a = e.target.closest('a');
    if (!a || !run || run.state !== 'done') return;
    e.preventDefault();
    const r = run, k = Number(a.dataset.k);
    r.badCursor = k;
    rove(a);
    showBadWhere(r);
    goToLine(r, Number(a.dataset.line) - 1);
  }

  function badListKey(e) {
    const a = e.target.closest('a');
    if (!a) return;
    const items = $('badList').querySelectorAll('a');
    const k = Number(a.dataset.k) - Number(items[0].dataset.k), last = items.length - 1;
    const to = { ArrowDown: k + 1, ArrowUp: k - 1, Home: 0, End: last, PageDown: k + 10, PageUp: k - 10 }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    const next = items[Math.max(0, Math.min(last, to))];
    rove(next);
    next.focus();
  }

  // Which bad entry is the chosen one, of how many.
  function showBadWhere(r) {
    $('badWhere').textContent = t('badWhere', num(r.badCursor + 1), num(r.badRecords));
  }

  function rove(a) {
    for (const other of $('badList').querySelectorAll('a[tabindex="0"]')) other.tabIndex = -1;
    a.tabIndex = 0;
  }

  // The report's lines of part p: runs of lines as text, a bad-entry line as
  // an element of its own (highlighted), where the program wrote one.  Ten
  // thousand lines as so many elements cost the browser tens of megabytes.
  async function showPage(r, p) {
    const pages = Math.max(1, Math.ceil(r.lines / PAGE_LINES));
    p = Math.max(0, Math.min(p, pages - 1));
    if (r.page === p) return;
    const first = p * PAGE_LINES + 1, last = Math.min(r.lines, first + PAGE_LINES - 1);
    const [lines, bad] = r.lines ? await Promise.all([reportLines(r, first, last), badLinesIn(r, first, last)])
      : [[], new Set()];
    if (r !== run) return;
    const pre = $('report');
    pre.textContent = '';
    const numbers = document.createElement('span');
    numbers.id = 'lineNumbers';
    numbers.setAttribute('aria-hidden', 'true');
    numbers.dataset.numbers = lines.map((line, i) => first + i).join('\n');
    pre.append(numbers);
    r.runs = [];
    let text = '', runFirst = first;
    const endRun = (next) => {
      if (text) {
        const node = document.createTextNode(text);
        pre.append(node);
        r.runs.push({ node, first: runFirst });
      }
      text = '';
      runFirst = next;
    };
    lines.forEach((line, i) => {
      const shown = line.ended ? line.text + '\n' : line.text;
      if (!bad.has(first + i)) {
        text += shown;
        return;
      }
      endRun(first + i + 1);
      const span = document.createElement('span');
      span.textContent = shown;
      span.className = 'bad';
      span.id = 'L' + (first - 1 + i);
      pre.append(span);
    });
    endRun(0);
    r.page = p;
    renderPageNote(r);
  }

  // The element of line `index` (from 0) of the part shown: a line inside a
  // run of text is made one.
  function lineElement(r, index) {
    const found = document.getElementById('L' + index);
    if (found) return found;
    const line = index + 1;
    let k = r.runs.length - 1;
    while (k >= 0 && r.runs[k].first > line) k--;
    if (k < 0) return null;
    const { node, first } = r.runs[k];
    const text = node.data;
    let from = 0;
    for (let n = first; n < line; n++) {
      const end = text.indexOf('\n', from);
      if (end < 0) return null;
      from = end + 1;
    }
    if (from >= text.length) return null;
    const end = text.indexOf('\n', from);
    const rest = node.splitText(from);
    const after = end >= 0 && end + 1 < text.length ? rest.splitText(end + 1 - from) : null;
    const span = document.createElement('span');
    span.id = 'L' + index;
    rest.replaceWith(span);
    span.append(rest);
    r.runs.splice(k + 1, 0, ...(after ? [{ node: after, first: line + 1 }] : []));
    return span;
  }

  // Shows line `index` (from 0) of the report, marked.
  async function goToLine(r, index) {
    await showPage(r, Math.floor(index / PAGE_LINES));
    if (r !== run) return;
    const el = lineElement(r, index);
    if (!el) return;
    for (const old of document.querySelectorAll('#report .target')) old.classList.remove('target');
    el.classList.add('target');
    el.scrollIntoView({ block: 'center' });
  }

  // Bad entry `delta` after the chosen one (from none: the first, or the
  // last), its page of the list shown and its line.
  async function stepBad(delta) {
    const r = run;
    if (!r || r.state !== 'done' || !r.badRecords) return;
    const n = r.badRecords;
    const k = Math.max(0, Math.min(n - 1, r.badCursor < 0 ? (delta > 0 ? 0 : n - 1) : r.badCursor + delta));
    const q = Math.floor(k / LIST_PAGE);
    const record = (await listPage(r, q))[k - q * LIST_PAGE];
    if (!record || r !== run) return;
    r.badCursor = k;
    await showListPage(r, q);
    const item = $('badList').querySelector(`a[data-k="${k}"]`);
    if (item) rove(item);
    showBadWhere(r);
    await goToLine(r, record.line - 1);
  }

  // ---- The chart ------------------------------------------------------------
  function drawChart(r) {
    const canvas = $('chart');
    const series = r.known && r.known.series;
    const ratio = window.devicePixelRatio || 1;
    const cssW = canvas.clientWidth || 960, cssH = canvas.clientHeight || 240;
    canvas.width = Math.round(cssW * ratio);
    canvas.height = Math.round(cssH * ratio);
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, cssW, cssH);
    if (!series || series.used === 0) return;
    let lo = 0, hi = 0;
    for (let c = 0; c < series.used; c++) {
      if (series.min[c] < lo) lo = series.min[c];
      if (series.max[c] > hi) hi = series.max[c];
    }
    if (lo === hi) { lo -= 1; hi += 1; }
    g.font = '12px sans-serif';
    const label = (v) => (Math.abs(v) >= 1e7 ? v.toExponential(3) : v.toFixed(2));
    // The axis takes the room its longest label needs.
    const left = Math.ceil(Math.max(g.measureText(label(hi)).width, g.measureText(label(lo)).width,
      g.measureText('0.00').width)) + 12;
    const right = 10, top = 14, badBand = 14, bottom = 22 + badBand;
    const w = cssW - left - right, h = cssH - top - bottom;
    const y = (v) => top + h - (v - lo) / (hi - lo) * h;
    g.fillStyle = '#444';
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    g.fillText(label(hi), left - 6, y(hi));
    g.fillText(label(lo), left - 6, y(lo));
    if (lo < 0 && hi > 0 && y(0) - y(hi) > 14 && y(lo) - y(0) > 14) g.fillText('0.00', left - 6, y(0));
    g.strokeStyle = '#999';
    g.beginPath();
    g.moveTo(left, Math.round(y(0)) + 0.5);
    g.lineTo(left + w, Math.round(y(0)) + 0.5);
    g.stroke();
    const entries = r.known.entries;
    const span = Math.max(entries, 1);
    for (let c = 0; c < series.used; c++) {
      const x0 = left + (c * series.width) / span * w;
      const x1 = left + Math.min(span, (c + 1) * series.width) / span * w;
      const bw = Math.max(1, x1 - x0 - (x1 - x0 > 4 ? 1 : 0));
      if (series.min[c] <= series.max[c]) {
        // One entry a column: a bar from zero; more: the span of their values.
        const single = series.width === 1;
        // On whole pixels: rectangles of a fraction of a pixel's height are
        // blended, and a straight run of values shows steps of blur.
        const ya = Math.round(y(single ? Math.max(0, series.max[c]) : series.max[c]));
        const yb = Math.round(y(single ? Math.min(0, series.min[c]) : series.min[c]));
        g.fillStyle = '#2f5fa8';
        g.fillRect(x0, ya - 1, bw, Math.max(2, yb - ya + 2));
      }
      if (series.infinite[c]) {
        g.fillStyle = '#c77800';
        g.fillRect(x0, top - 8, bw, 6);
      }
      if (series.bad[c]) {
        g.fillStyle = '#b00020';
        g.fillRect(x0, top + h + 6, bw, badBand - 4);
      }
    }
    g.textAlign = 'left';
    g.textBaseline = 'alphabetic';
    g.fillStyle = '#444';
    g.fillText('1', left, cssH - 2);
    g.textAlign = 'right';
    g.fillText(num(entries), left + w, cssH - 2);
  }

  // ---- Saving and copying ---------------------------------------------------
  function save() {
    const r = run;
    if (!r || r.state !== 'done') return;
    const name = r.complete ? 'vystup.txt' : 'vystup-neuplny.txt';
    const download = () => {
      if (!r.saveUrl) r.saveUrl = URL.createObjectURL(r.report);
      const a = document.createElement('a');
      a.href = r.saveUrl;
      a.download = name;
      document.body.append(a);
      a.click();
      a.remove();
    };
    if (!saver || !saver(r.report, name, download)) download();
  }

  async function copy() {
    const r = run;
    if (!r || r.state !== 'done') return;
    const note = $('toolNote');
    if (r.report.size > COPY_MAX) { note.textContent = t('copyTooBig'); return; }
    const text = await r.report.text();
    try {
      await navigator.clipboard.writeText(text);
      note.textContent = t('copied');
      return;
    } catch (e) {
      // Some browsers allow the clipboard API only on https pages; the
      // older way works from a file as well.
    }
    const area = document.createElement('textarea');
    area.value = text;
    document.body.append(area);
    area.select();
    const ok = document.execCommand('copy');
    area.remove();
    note.textContent = ok ? t('copied') : t('copyFailed');
  }

  // ---- Wiring ---------------------------------------------------------------
  $('file').addEventListener('change', (e) => {
    const file = e.target.files[0];
    notice = null;
    choose(file);
    e.target.value = '';
  });
  let dragDepth = 0;
  document.addEventListener('dragenter', (e) => {
    e.preventDefault();
    dragDepth++;
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => {
    if (--dragDepth <= 0) { dragDepth = 0; document.body.classList.remove('dragging'); }
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    dragDepth = 0;
    document.body.classList.remove('dragging');
    const files = e.dataTransfer.files;
    if (!files || files.length === 0) return;
    notice = files.length > 1 ? ['dropMany', files[0].name] : null;
    choose(files[0]);
    render();
  });
  $('cancel').addEventListener('click', cancel);
  $('runPending').addEventListener('click', () => {
    if (pendingFile && !(run && run.state !== 'done')) start(pendingFile);
  });
  $('save').addEventListener('click', save);
  $('copy').addEventListener('click', copy);
  $('badList').addEventListener('click', badListClick);
  $('badList').addEventListener('keydown', badListKey);
  $('badNext').addEventListener('click', () => stepBad(1));
  $('badPrev').addEventListener('click', () => stepBad(-1));
  const pages = () => Math.max(1, Math.ceil(run.lines / PAGE_LINES));
  $('pageFirst').addEventListener('click', () => showPage(run, 0));
  $('pagePrev').addEventListener('click', () => showPage(run, run.page - 1));
  $('pageNext').addEventListener('click', () => showPage(run, run.page + 1));
  $('pageLast').addEventListener('click', () => showPage(run, pages() - 1));
  $('lineGo').addEventListener('click', () => {
    const n = Math.floor(Number($('lineInput').value));
    if (n >= 1 && n <= run.lines) goToLine(run, n - 1);
  });
  $('lang').addEventListener('click', () => {
    lang = lang === 'cs' ? 'en' : 'cs';
    render();
  });
  window.addEventListener('resize', () => { if (run && run.state === 'done') drawChart(run); });
  // A page closed takes its run's cache along (a page opened later deletes
  // it otherwise); one kept for going back to keeps it.
  window.addEventListener('pagehide', (e) => {
    if (run && !e.persisted && self.caches) caches.delete(run.cacheName).catch(() => {});
  });
  // What the served site's own script (site.js) may ask of the page: run a
  // file as if it had been chosen, whether a run is going, a call when one
  // has ended, a word for the screen reader, and another way to save (it
  // answers whether it took the report; `download` is the usual way).
  const idleCallbacks = [];
  let saver = null;
  self.soucetPage = Object.freeze({
    runFile: (file) => { notice = null; choose(file); },
    isRunning: () => !!run && run.state !== 'done',
    onIdle: (callback) => { idleCallbacks.push(callback); },
    announce,
    setSaver: (save) => { saver = save; },
  });
  render();
})();
