// The page: picks a file, runs the program on it in a worker (a fresh one,
// so a fresh start of the program, for every run), and shows what the program
// wrote.  The page reads the file, a piece at a time as the worker asks for
// it (see worker.js for why the worker does not).  The report is kept as the
// Blobs the worker sends, never as one string; only the lines on screen are
// text.
// WORKER_SOURCE (the program and worker.js) is put in front of this script
// when the page is assembled.
'use strict';
(() => {
  const PAGE_LINES = 10000;       // the most report lines on screen at once
  const PIECE = 1 << 20;          // file bytes read and handed to the worker at a time
  const COPY_MAX = 32 << 20;      // larger reports are saved, not copied
  const BAD_PREFIX = '    0.00 --- ';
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
      badMore: (shown, n) => `Seznam ukazuje prvních ${shown} z ${n}; ke všem ostatním vedou tlačítka „Další / Předchozí chybný údaj“.`,
      badWhere: (k, n) => `chybný údaj ${k} z ${n}`,
      pageNote: (a, b, n) => `Výstup má ${n} řádků a je zobrazen po částech: teď řádky ${a}–${b}. Uložený výstup je celý.`,
      chartCaption: (total, n, bad, width) => `Součet: ${total}. Položek: ${n}, z toho chybných: ${bad}.` +
        (width > 1 ? ` Každý sloupec grafu shrnuje ${width} položek (nejmenší až největší hodnota).` : ''),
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
      badMore: (shown, n) => `The list shows the first ${shown} of ${n}; the Next / Previous bad entry buttons reach all the others.`,
      badWhere: (k, n) => `bad entry ${k} of ${n}`,
      pageNote: (a, b, n) => `The report has ${n} lines and is shown in parts: now lines ${a}–${b}. A saved report is whole.`,
      chartCaption: (total, n, bad, width) => `Total: ${total}. Entries: ${n}, of them bad: ${bad}.` +
        (width > 1 ? ` Each column of the chart sums up ${width} entries (smallest to largest value).` : ''),
      chartNoTotal: 'no total was written',
      chartEmpty: 'No entries.',
      copied: 'The report is on the clipboard.',
      copyFailed: 'Copying failed; use Save report.',
      copyTooBig: 'The report is too large for the clipboard; use Save report.',
      legendValues: 'values', legendBad: 'bad entries', legendInf: 'infinity',
    },
  };
  let lang = 'cs';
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

  // ---- Runs ---------------------------------------------------------------
  // The file's size and time of change are taken the moment it is chosen:
  // the browser looks them up only when asked, and the worker compares them
  // with the file's at every piece it reads, so that a file changed or
  // deleted after it was chosen is never read as another (or an empty) one.
  function choose(file) {
    if (!file) return;
    const picked = { file, name: file.name, size: file.size, modified: file.lastModified };
    if (run && run.state === 'running') {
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
      out: [], err: [], bad: [], scan: null, code: null, fault: null, message: '',
      report: null, saveUrl: null, page: -1, badCursor: -1,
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
    readPiece(r, 0).then(async (got) => {
      if (r !== run || r.state !== 'running') return;
      if (got.error && !(await canReadBlobs())) {
        // Not this file: this browser lets the page read no file at all.
        finish(r, 'refused', { fault: { at: 0, ...got.error } });
        return;
      }
      const m = { t: 'start', size, piece: PIECE, first: got.buffer, error: got.error };
      r.worker.postMessage(m, got.buffer ? [got.buffer] : []);
    });
  }

  // The piece of the chosen file from `at`, as {buffer}, or {error} with the
  // browser's reason when it cannot be had as the file was when chosen.  A
  // browser that finds the file changed refuses to read it; one that reads
  // it as it is now gives fewer bytes when it has become shorter.
  async function readPiece(r, at) {
    const want = Math.min(PIECE, r.size - at);
    const { file } = r;
    try {
      if (file.size !== r.size || file.lastModified !== r.modified) {
        return { error: { name: '', message: '', changed: true } };
      }
      const buffer = await file.slice(at, at + want).arrayBuffer();
      if (buffer.byteLength !== want) return { error: { name: '', message: '', shorter: true } };
      return { buffer };
    } catch (e) {
      return { error: { name: String((e && e.name) || 'Error'), message: String((e && e.message) || e) } };
    }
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
        readPiece(r, m.at).then((got) => {
          if (r !== run || r.state !== 'running') return;
          r.worker.postMessage({ t: 'piece', at: m.at, ...got }, got.buffer ? [got.buffer] : []);
        });
        break;
      case 'out': r.out.push(m.blob); break;
      case 'err': r.err.push(m.blob); break;
      case 'bad': r.bad.push({ blob: m.blob, count: m.count }); break;
      case 'progress': r.scan = m.scan; showProgress(r); break;
      case 'exit': r.scan = m.scan; r.code = m.code; finish(r, m.fault ? 'fault' : 'exit', m); break;
      case 'crash': r.scan = m.scan || r.scan; finish(r, m.fault ? 'fault' : 'crash', m); break;
    }
  }

  function cancel() {
    if (run && run.state === 'running') finish(run, 'cancelled', {});
  }

  function finish(r, outcome, m) {
    if (r.state !== 'running') return;
    r.worker.terminate();
    r.worker = null;
    r.state = 'done';
    r.outcome = outcome;
    r.fault = m.fault || null;
    r.message = m.message || '';
    r.report = new Blob(r.out, { type: 'text/plain' });
    r.failure = new Blob(r.err);
    r.complete = outcome === 'exit';
    render();
    showResult(r);
  }

  function dispose(r) {
    if (r.worker) r.worker.terminate();
    if (r.saveUrl) URL.revokeObjectURL(r.saveUrl);
  }

  // ---- Showing a run ------------------------------------------------------
  function showProgress(r) {
    const s = r.scan;
    const p = $('progress');
    p.max = Math.max(1, s.size);
    p.value = s.delivered;
    $('status').textContent = t('running', r.name, Math.floor(100 * s.delivered / Math.max(1, s.size)));
  }

  function render() {
    document.documentElement.lang = lang;
    $('lang').textContent = t('otherLang');
    $('lang').lang = lang === 'cs' ? 'en' : 'cs';
    for (const el of document.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
    for (const el of document.querySelectorAll('[data-t-label]')) el.setAttribute('aria-label', t(el.dataset.tLabel));
    const running = !!run && run.state === 'running';
    $('run').hidden = !run && !pendingFile;
    $('runBar').hidden = !running;
    $('cancel').disabled = !running;
    if (running) {
      if (run.scan) showProgress(run);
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
      $('runPending').disabled = running;
    }
    $('notice').hidden = !notice;
    if (notice) $('notice').textContent = t(...notice);
    if (run && run.state === 'done') renderResultText(run);
    else {
      $('result').hidden = true;
      $('failure').hidden = true;
    }
  }

  // The words about a finished run (redone when the language changes).
  function renderResultText(r) {
    const s = scanOf(r);
    const v = $('verdict');
    let verdict;
    if (r.outcome === 'fault') verdict = t('verdictFault', r.name, why(r.fault));
    else if (r.outcome === 'refused') verdict = t('verdictRefused', why(r.fault));
    else if (r.outcome === 'cancelled') verdict = t('verdictCancelled', num(s.delivered), num(r.size));
    else if (r.outcome === 'crash') verdict = t('verdictCrash', r.message);
    else if (r.failure.size > 0) verdict = t('verdictFailure');
    else if (s.missing) verdict = t('verdictMissing');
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
    $('badCount').textContent = s.badCount ? t('badCount', num(s.badCount)) : t('badNone');
    $('badMore').hidden = !(s.badCount > s.badFirst.length);
    if (s.badCount > s.badFirst.length) $('badMore').textContent = t('badMore', num(s.badFirst.length), num(s.badCount));
    for (const a of $('badList').querySelectorAll('a')) {
      a.textContent = t('badItem', num(Number(a.dataset.line) + 1), num(Number(a.dataset.entry)));
    }
    if (r.badCursor >= 0) $('badWhere').textContent = t('badWhere', num(r.badCursor + 1), num(s.badCount));
    renderPageNote(r);
    $('chartCaption').textContent = s.entries === 0 && !s.badCount ? t('chartEmpty')
      : t('chartCaption', s.total === null ? t('chartNoTotal') : s.total.trim(), num(s.entries), num(s.badCount),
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

  // What the worker found in the report so far; nothing before its first word.
  function scanOf(r) {
    return r.scan || {
      delivered: 0, size: r.size, bytes: 0, lines: 0, partialLine: false, entries: 0, badCount: 0,
      badFirst: [], pageOffsets: [0], separator: false, total: null, missing: false, series: null,
    };
  }

  function renderPageNote(r) {
    const n = lineCount(r);
    const paged = n > PAGE_LINES;
    $('pageNav').hidden = !paged;
    if (paged && r.page >= 0) {
      const a = r.page * PAGE_LINES + 1, b = Math.min(n, (r.page + 1) * PAGE_LINES);
      $('pageNote').textContent = t('pageNote', num(a), num(b), num(n));
    }
  }

  function lineCount(r) {
    const s = r.scan;
    if (!s) return r.report.size > 0 ? 1 : 0;
    return s.lines + (s.partialLine ? 1 : 0);
  }

  async function showResult(r) {
    $('result').hidden = false;
    $('reportParts').hidden = r.outcome === 'refused';
    const failure = r.failure.size > 0;
    $('failure').hidden = !failure;
    if (failure) $('failureText').textContent = await r.failure.text();
    const s = scanOf(r);
    // One Tab stop for the whole list: the arrow keys move in it.
    const list = $('badList');
    list.textContent = '';
    s.badFirst.forEach(([line, entry], k) => {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '#L' + line;
      a.tabIndex = k === 0 ? 0 : -1;
      a.dataset.k = k;
      a.dataset.line = line;
      a.dataset.entry = entry;
      li.append(a);
      list.append(li);
    });
    $('badNav').hidden = !s.badCount;
    $('badWhere').textContent = '';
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
    $('badWhere').textContent = t('badWhere', num(k + 1), num(scanOf(r).badCount));
    goToLine(r, Number(a.dataset.line));
  }

  function badListKey(e) {
    const a = e.target.closest('a');
    if (!a) return;
    const items = $('badList').querySelectorAll('a');
    const k = Number(a.dataset.k), last = items.length - 1;
    const to = { ArrowDown: k + 1, ArrowUp: k - 1, Home: 0, End: last, PageDown: k + 10, PageUp: k - 10 }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    const next = items[Math.max(0, Math.min(last, to))];
    rove(next);
    next.focus();
  }

  function rove(a) {
    for (const other of $('badList').querySelectorAll('a[tabindex="0"]')) other.tabIndex = -1;
    a.tabIndex = 0;
  }

  // The report's lines of page p, as text, a highlighted bad-entry line each
  // where the program wrote one.
  async function showPage(r, p) {
    const s = r.scan;
    const offsets = s ? s.pageOffsets : [0];
    const pages = Math.max(1, Math.ceil(lineCount(r) / PAGE_LINES));
    p = Math.max(0, Math.min(p, pages - 1));
    if (r.page === p) return;
    const from = offsets[p] || 0;
    const to = p + 1 < offsets.length ? offsets[p + 1] : r.report.size;
    const text = await r.report.slice(from, to).text();
    if (r !== run) return;
    const pre = $('report');
    pre.textContent = '';
    pre.style.counterReset = 'ln ' + p * PAGE_LINES;
    const lines = text.split('\n');
    const last = lines.pop();  // after the last LF: empty, or an unfinished line
    const frag = document.createDocumentFragment();
    const add = (line, end, index) => {
      const span = document.createElement('span');
      const body = end && line.endsWith('\r') ? line.slice(0, -1) : line;
      span.textContent = body + end;
      if (body.startsWith(BAD_PREFIX)) span.className = 'bad';
      span.id = 'L' + index;
      frag.append(span);
    };
    lines.forEach((line, i) => add(line, '\n', p * PAGE_LINES + i));
    if (last !== '') add(last, '', p * PAGE_LINES + lines.length);
    pre.append(frag);
    r.page = p;
    renderPageNote(r);
  }

  async function goToLine(r, line) {
    await showPage(r, Math.floor(line / PAGE_LINES));
    const el = document.getElementById('L' + line);
    if (!el) return;
    for (const old of document.querySelectorAll('#report .target')) old.classList.remove('target');
    el.classList.add('target');
    el.scrollIntoView({ block: 'center' });
  }

  // The report line of bad entry k (from 0), from the list the worker kept.
  async function badLine(r, k) {
    const first = r.scan.badFirst;
    if (k < first.length) return first[k][0];
    for (const chunk of r.bad) {
      if (k < chunk.count) return new Float64Array(await chunk.blob.slice(8 * k, 8 * k + 8).arrayBuffer())[0];
      k -= chunk.count;
    }
    return -1;
  }

  async function stepBad(delta) {
    const r = run;
    if (!r || r.state !== 'done' || !r.scan || !r.scan.badCount) return;
    const known = r.bad.reduce((n, c) => n + c.count, 0);
    const n = Math.max(known, r.scan.badFirst.length);
    if (n === 0) return;
    const k = Math.max(0, Math.min(n - 1, r.badCursor < 0 ? (delta > 0 ? 0 : n - 1) : r.badCursor + delta));
    const line = await badLine(r, k);
    if (line < 0 || r !== run) return;
    r.badCursor = k;
    const item = $('badList').querySelectorAll('a')[k];
    if (item) rove(item);
    $('badWhere').textContent = t('badWhere', num(k + 1), num(r.scan.badCount));
    await goToLine(r, line);
  }

  // ---- The chart ------------------------------------------------------------
  function drawChart(r) {
    const canvas = $('chart');
    const series = r.scan && r.scan.series;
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
    const entries = r.scan.entries;
    const span = Math.max(entries, 1);
    for (let c = 0; c < series.used; c++) {
      const x0 = left + (c * series.width) / span * w;
      const x1 = left + Math.min(span, (c + 1) * series.width) / span * w;
      const bw = Math.max(1, x1 - x0 - (x1 - x0 > 4 ? 1 : 0));
      if (series.min[c] <= series.max[c]) {
        // One entry a column: a bar from zero; more: the span of their values.
        const single = series.width === 1;
        const ya = y(single ? Math.max(0, series.max[c]) : series.max[c]);
        const yb = y(single ? Math.min(0, series.min[c]) : series.min[c]);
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
    if (!r.saveUrl) r.saveUrl = URL.createObjectURL(r.report);
    const a = document.createElement('a');
    a.href = r.saveUrl;
    a.download = r.complete ? 'vystup.txt' : 'vystup-neuplny.txt';
    document.body.append(a);
    a.click();
    a.remove();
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
    if (pendingFile && !(run && run.state === 'running')) start(pendingFile);
  });
  $('save').addEventListener('click', save);
  $('copy').addEventListener('click', copy);
  $('badList').addEventListener('click', badListClick);
  $('badList').addEventListener('keydown', badListKey);
  $('badNext').addEventListener('click', () => stepBad(1));
  $('badPrev').addEventListener('click', () => stepBad(-1));
  const pages = () => Math.max(1, Math.ceil(lineCount(run) / PAGE_LINES));
  $('pageFirst').addEventListener('click', () => showPage(run, 0));
  $('pagePrev').addEventListener('click', () => showPage(run, run.page - 1));
  $('pageNext').addEventListener('click', () => showPage(run, run.page + 1));
  $('pageLast').addEventListener('click', () => showPage(run, pages() - 1));
  $('lineGo').addEventListener('click', () => {
    const n = Math.floor(Number($('lineInput').value));
    if (n >= 1 && n <= lineCount(run)) goToLine(run, n - 1);
  });
  $('lang').addEventListener('click', () => {
    lang = lang === 'cs' ? 'en' : 'cs';
    render();
  });
  window.addEventListener('resize', () => { if (run && run.state === 'done') drawChart(run); });
  render();
})();
