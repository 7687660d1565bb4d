// The page's words in each language, and which language is in use.  A
// word is a text, or a function of what it speaks of; the reasons why a
// bad entry is no number are said by the program's refusal (protocol.js).
import { INVALID_NUMBER, REFUSAL } from "./protocol.js";

export const LANGUAGES = ["cs", "en"];

export const TEXT = {
  cs: {
    otherLang: "English",
    title: "Součet naměřených hodnot",
    intro:
      "Vyberte soubor s naměřenými hodnotami. Program ho přečte, jako by se jmenoval mereni.txt, a ukáže stejný výstup jako v konzoli.",
    choose: "Vybrat soubor…",
    dropHint: "nebo soubor přetáhněte kamkoli na stránku.",
    privacy:
      "Soubor se čte jen v tomto prohlížeči. Nic se neodesílá; stránka se k síti vůbec nepřipojuje.",
    cancel: "Zrušit",
    runPending: "Spustit",
    failureTitle: "Program skončil chybou – hlášení o chybě",
    save: "Uložit výstup",
    copy: "Kopírovat výstup",
    chartTitle: "Přijaté hodnoty po položkách",
    reportTitle: "Výstup programu",
    badPrev: "‹ Předchozí chybný údaj",
    badNext: "Další chybný údaj ›",
    badHint: "V seznamu se pohybujte šipkami; Enter ukáže řádek ve výstupu.",
    badListLabel: "Chybné údaje",
    pageFirst: "« Začátek",
    pagePrev: "‹ Předchozí část",
    pageNext: "Další část ›",
    pageLast: "Konec »",
    resultTitle: "Výsledek",
    progressLabel: "Průběh výpočtu",
    chartLabel: "Graf přijatých hodnot po položkách",
    announceStart: (name) => `Počítám soubor ${name}.`,
    goToLine: "Řádek:",
    go: "Přejít",
    lineRange: (n) => `Výstup má řádky 1–${n}; zadejte číslo jednoho z nich.`,
    running: (name, pct) => `Počítám: ${name} – ${pct} %`,
    starting: (name) => `Spouštím program na souboru ${name}…`,
    pending: (name) =>
      `Čeká soubor ${name}: právě běží jiný výpočet. Spustí se, až na něj kliknete; běžící výpočet se nepřeruší.`,
    pendingReady: (name) =>
      `Čeká soubor ${name}: předchozí výpočet skončil. Spustí se, až kliknete na Spustit.`,
    dropMany: (name) => `Přetaženo více souborů; použit jen první: ${name}.`,
    verdictOk: "Výstup je úplný.",
    verdictFailure: "Program skončil chybou: výstup končí tam, kde chyba nastala, součet chybí.",
    verdictMissing: "Program soubor nenašel.",
    verdictFault: (name) =>
      `Soubor ${name} nešel přečíst celý: po výběru se změnil nebo byl smazán (nebo to není soubor). Výstup NENÍ úplný a neodpovídá souboru. Vyberte soubor znovu.`,
    verdictRefused: (why) =>
      `Tento prohlížeč stránce nedovolil soubor přečíst${why}, a tak program neběžel. Otevřete stránku v jiném prohlížeči, nebo ji otevřete z webového serveru místo z disku.`,
    why: (reason) => ` (prohlížeč hlásí: ${reason})`,
    faultChanged: "Podrobnost: velikost nebo čas změny souboru už nejsou jako při výběru.",
    faultShorter: "Podrobnost: soubor je teď kratší než při výběru.",
    faultBrowser: (reason) =>
      `Technická podrobnost (hlášení prohlížeče při čtení souboru): ${reason}`,
    verdictCancelled: (done, size) =>
      `Zrušeno. Výstup je NEÚPLNÝ: program zpracoval ${done} z ${size} bajtů souboru.`,
    verdictCrash: (msg) => `Vnitřní chyba stránky (${msg}). Výstup NENÍ úplný.`,
    exitLine: (name, size, code) =>
      `Soubor: ${name} (${size} bajtů). Návratový kód programu: ${code}.`,
    noExit: "– (program neskončil)",
    noRun: "– (program neběžel)",
    stateComplete: "",
    statePartial: "NEÚPLNÝ VÝSTUP – níže je jen to, co program stihl zapsat.",
    badCount: (n) => `Chybné údaje: ${n}. Řádky s nimi jsou zvýrazněny.`,
    badNone: "Žádné chybné údaje.",
    badItem: (line, entry) => `řádek ${line} (údaj ${entry})`,
    badMore: (a, b, n) =>
      `Seznam ukazuje chybné údaje ${a}–${b} z ${n}; k ostatním vedou tlačítka „Další / Předchozí chybný údaj“.`,
    quotes: ["„", "“"],
    // Why the program did not take the entry, from its own reading of it.
    reason: (w) =>
      ({
        [REFUSAL.decimalComma]:
          "desetinná čárka: program bere jen desetinnou tečku" +
          (!w.value
            ? ""
            : w.overflow
              ? "; s tečkou by bylo číslo příliš velké a program by skončil chybou přetečení"
              : `; s tečkou by to bylo ${w.value}`),
        [REFUSAL.letters]: w.character
          ? `písmeno ${w.character} na ${w.position}. místě: číslo má jen číslice, znaménko, desetinnou tečku a exponent E`
          : "písmena: číslo má jen číslice, znaménko, desetinnou tečku a exponent E",
        [REFUSAL.hexadecimal]: "šestnáctkový zápis (0x…): program čte jen desítková čísla",
        [REFUSAL.signWithoutDigits]: "jen znaménko, bez číslic",
        [REFUSAL.twoSigns]: `dvě znaménka za sebou (${w.character} na ${w.position}. místě)`,
        [REFUSAL.exponentWithoutDigits]: "exponent bez číslic: za E musí následovat číslice",
        [REFUSAL.byteOrderMark]:
          "na začátku je značka pořadí bajtů UTF-8 (BOM, bajty EF BB BF), kterou program nepřeskočí: uložte soubor bez BOM",
        [REFUSAL.byteAbove127]:
          `bajt ${w.character} na ${w.position}. místě není znak ASCII (písmeno s diakritikou, symbol měny a podobně)` +
          (w.utf8 ? `; v UTF-8 je to znak „${w.utf8}“` : ""),
        [REFUSAL.misplacedPoint]: `druhá desetinná tečka nebo tečka v exponentu (na ${w.position}. místě)`,
        [REFUSAL.misplacedSign]: `znaménko ${w.character} za číslicemi (na ${w.position}. místě): znaménko patří jen na začátek nebo hned za E`,
        [REFUSAL.otherCharacter]: `znak ${w.character} na ${w.position}. místě do čísla nepatří`,
        [REFUSAL.tooLong]:
          "příliš dlouhý údaj: program z hodnoty čte nejvýš 64 bajtů a těch 64 končí tam, kde číslo musí pokračovat",
      })[w.refusal] ||
      (w.code !== INVALID_NUMBER
        ? `soubor se tu nedal dál číst (chyba ${w.code})`
        : "není to číslo"),
    overLong: "delší než 64 bajtů, ukázáno prvních 64",
    badWhere: (k, n) => `chybný údaj ${k} z ${n}`,
    pageNote: (a, b, n) =>
      `Výstup má ${n} řádků a je zobrazen po částech: teď řádky ${a}–${b}. Uložený výstup je celý.`,
    chartCaption: (total, n, bad, width) =>
      `Součet: ${total}. Položek: ${n}, z toho chybných: ${bad}.` +
      (width > 1
        ? ` Každý sloupec grafu zahrnuje ${width} položek a sahá od nejmenší do největší z jejich hodnot.`
        : ""),
    chartNoTotal: "součet nebyl vypsán",
    chartEmpty: "Žádné položky.",
    copied: "Výstup je ve schránce.",
    copyFailed: "Kopírování se nepovedlo; použijte Uložit výstup.",
    copyTooBig: "Výstup je na schránku příliš velký; použijte Uložit výstup.",
    legendValues: "hodnoty",
    legendBad: "chybné údaje",
    legendInf: "nekonečno",
  },
  en: {
    otherLang: "Česky",
    title: "Total of measured values",
    intro:
      "Choose a file of measured values. The program reads it as if it were named mereni.txt and shows the same report as on the console.",
    choose: "Choose a file…",
    dropHint: "or drop a file anywhere on the page.",
    privacy:
      "The file is read in this browser only. Nothing is sent anywhere; the page makes no network connection at all.",
    cancel: "Cancel",
    runPending: "Run",
    failureTitle: "The program failed – failure report",
    save: "Save report",
    copy: "Copy report",
    chartTitle: "Accepted values, entry by entry",
    reportTitle: "The program's report",
    badPrev: "‹ Previous bad entry",
    badNext: "Next bad entry ›",
    badHint: "Move in the list with the arrow keys; Enter shows the line in the report.",
    badListLabel: "Bad entries",
    pageFirst: "« Start",
    pagePrev: "‹ Previous part",
    pageNext: "Next part ›",
    pageLast: "End »",
    resultTitle: "Result",
    progressLabel: "Progress of the run",
    chartLabel: "Chart of the accepted values, entry by entry",
    announceStart: (name) => `Running on ${name}.`,
    goToLine: "Line:",
    go: "Go",
    lineRange: (n) => `The report has lines 1–${n}; enter the number of one of them.`,
    running: (name, pct) => `Running on ${name} – ${pct} %`,
    starting: (name) => `Starting the program on ${name}…`,
    pending: (name) =>
      `${name} is waiting: another run is going on. It starts when you click Run; the current run is not interrupted.`,
    pendingReady: (name) =>
      `${name} is waiting: the previous run has ended. It starts when you click Run.`,
    dropMany: (name) => `Several files dropped; only the first is used: ${name}.`,
    verdictOk: "The report is complete.",
    verdictFailure:
      "The program failed: the report stops where the failure happened and has no total.",
    verdictMissing: "The program did not find the file.",
    verdictFault: (name) =>
      `${name} could not be read to its end: it was changed or deleted after it was chosen (or it is not a file). The report is NOT complete and does not match the file. Choose the file again.`,
    verdictRefused: (why) =>
      `This browser does not let the page read the file${why}, so the program did not run. Open the page in another browser, or from a web server instead of from disk.`,
    why: (reason) => ` (the browser says: ${reason})`,
    faultChanged: "Detail: its size or time of change is no longer what it was when it was chosen.",
    faultShorter: "Detail: the file is now shorter than when it was chosen.",
    faultBrowser: (reason) =>
      `Technical detail (the browser's report on reading the file): ${reason}`,
    verdictCancelled: (done, size) =>
      `Cancelled. The report is INCOMPLETE: the program processed ${done} of ${size} bytes of the file.`,
    verdictCrash: (msg) => `Internal error of the page (${msg}). The report is NOT complete.`,
    exitLine: (name, size, code) =>
      `File: ${name} (${size} bytes). The program's exit code: ${code}.`,
    noExit: "– (the program did not end)",
    noRun: "– (the program did not run)",
    stateComplete: "",
    statePartial: "INCOMPLETE REPORT – below is only what the program had written.",
    badCount: (n) => `Bad entries: ${n}. Their lines are highlighted.`,
    badNone: "No bad entries.",
    badItem: (line, entry) => `line ${line} (entry ${entry})`,
    badMore: (a, b, n) =>
      `The list shows bad entries ${a}–${b} of ${n}; the Next / Previous bad entry buttons reach the others.`,
    quotes: ["“", "”"],
    reason: (w) =>
      ({
        [REFUSAL.decimalComma]:
          "a decimal comma: the program takes only a full stop" +
          (!w.value
            ? ""
            : w.overflow
              ? "; with a full stop the number would be too large, and the program would stop with an overflow"
              : `; with a full stop it would be ${w.value}`),
        [REFUSAL.letters]: w.character
          ? `the letter ${w.character} at position ${w.position}: a number has only digits, a sign, a full stop and an exponent E`
          : "letters: a number has only digits, a sign, a full stop and an exponent E",
        [REFUSAL.hexadecimal]: "a hexadecimal form (0x…): the program reads decimal numbers only",
        [REFUSAL.signWithoutDigits]: "a sign without digits",
        [REFUSAL.twoSigns]: `two signs in a row (${w.character} at position ${w.position})`,
        [REFUSAL.exponentWithoutDigits]: "an exponent without digits: E must be followed by digits",
        [REFUSAL.byteOrderMark]:
          "the UTF-8 byte-order mark (BOM, bytes EF BB BF) at the start, which the program does not skip: save the file without BOM",
        [REFUSAL.byteAbove127]:
          `byte ${w.character} at position ${w.position} is not an ASCII character (a letter with a diacritic, a currency sign or the like)` +
          (w.utf8 ? `; in UTF-8 it is the character “${w.utf8}”` : ""),
        [REFUSAL.misplacedPoint]: `a second full stop, or one in the exponent (at position ${w.position})`,
        [REFUSAL.misplacedSign]: `the sign ${w.character} after digits (at position ${w.position}): a sign belongs only at the start or right after E`,
        [REFUSAL.otherCharacter]: `the character ${w.character} at position ${w.position} does not belong in a number`,
        [REFUSAL.tooLong]:
          "too long: the program reads at most 64 bytes of a value, and those 64 end where the number must go on",
      })[w.refusal] ||
      (w.code !== INVALID_NUMBER
        ? `the file could not be read further here (error ${w.code})`
        : "not a number"),
    overLong: "longer than 64 bytes, the first 64 shown",
    badWhere: (k, n) => `bad entry ${k} of ${n}`,
    pageNote: (a, b, n) =>
      `The report has ${n} lines and is shown in parts: now lines ${a}–${b}. A saved report is whole.`,
    chartCaption: (total, n, bad, width) =>
      `Total: ${total}. Entries: ${n}, of them bad: ${bad}.` +
      (width > 1
        ? ` Each column of the chart covers ${width} entries, from the smallest to the largest of their values.`
        : ""),
    chartNoTotal: "no total was written",
    chartEmpty: "No entries.",
    copied: "The report is on the clipboard.",
    copyFailed: "Copying failed; use Save report.",
    copyTooBig: "The report is too large for the clipboard; use Save report.",
    legendValues: "values",
    legendBad: "bad entries",
    legendInf: "infinity",
  },
};

let lang = "cs";

export const language = () => lang;

export function setLanguage(to) {
  if (!TEXT[to]) throw new RangeError("no words in " + to);
  lang = to;
}

// The word `key` in the language in use, given what it speaks of.
export function t(key, ...args) {
  const v = TEXT[lang][key];
  return typeof v === "function" ? v(...args) : v;
}

// Whole numbers grouped by thousands, as each language writes them (a
// no-break space in Czech), the same in every browser.
export const num = (n) =>
  String(n).replace(/\B(?=(\d{3})+(?!\d))/g, lang === "cs" ? "\u00A0" : ",");
