// The page's words in each language, and the reasons it gives for a bad
// entry.
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { FLAG, INVALID_NUMBER, REFUSAL } from "../../../web/protocol.js";
import { LANGUAGES, TEXT, num, setLanguage, t } from "../../../web/texts.js";
import { reasonOf, tokenParts, utf8At, valueText } from "../../../web/reasons.js";

afterEach(() => setLanguage("cs"));

const bytes = (text) => Uint8Array.from(Buffer.from(text, "latin1"));
const record = (fields) => ({
    refusal: 0,
    code: INVALID_NUMBER,
    position: 0,
    character: 0,
    flags: 0,
    value: 0,
    token: new Uint8Array(0),
    ...fields,
});

test("every language has every word, and every word says something of what it is given", () => {
    const keys = Object.keys(TEXT.cs).sort();
    for (const lang of LANGUAGES) {
        assert.deepStrictEqual(Object.keys(TEXT[lang]).sort(), keys, lang);
        setLanguage(lang);
        for (const key of keys) {
            if (key === "reason" || key === "quotes") continue;
            const args = ["1001", "1002", "1003", "1004"];
            const said = t(key, ...args);
            assert.strictEqual(typeof said, "string", `${lang} ${key}`);
            const v = TEXT[lang][key];
            if (typeof v === "function") {
                for (const arg of args.slice(0, v.length))
                    assert.ok(said.includes(arg), `${lang} ${key} says ${arg}: ${said}`);
            }
            assert.doesNotMatch(said, /undefined|NaN|\[object/, `${lang} ${key}`);
        }
    }
    assert.throws(() => setLanguage("de"), RangeError);
});

test("every refusal the program gives has a reason of its own in every language; another code is said by its number", () => {
    for (const lang of LANGUAGES) {
        setLanguage(lang);
        const said = new Set();
        for (const [name, refusal] of Object.entries(REFUSAL)) {
            if (refusal === REFUSAL.none) continue;
            const reason = reasonOf(
                record({ refusal, position: 2, character: 65, token: bytes("1A") }),
            );
            assert.ok(reason && !said.has(reason), `${lang} ${name}: ${reason}`);
            assert.doesNotMatch(reason, /undefined|NaN/, `${lang} ${name}`);
            said.add(reason);
        }
        const notNumber = reasonOf(record({}));
        assert.ok(!said.has(notNumber), lang);
        assert.match(reasonOf(record({ code: 103 })), /103/, lang);
    }
});

test("a reason speaks of the entry's own character, place and value", () => {
    setLanguage("en");
    assert.strictEqual(
        reasonOf(
            record({ refusal: REFUSAL.letters, position: 3, character: 97, token: bytes("12abc") }),
        ),
        "the letter “a” at position 3: a number has only digits, a sign, a full stop and an exponent E",
    );
    assert.match(
        reasonOf(record({ refusal: REFUSAL.decimalComma, flags: FLAG.hasValue, value: -0.25 })),
        /it would be -0\.25$/,
    );
    assert.match(
        reasonOf(
            record({
                refusal: REFUSAL.decimalComma,
                flags: FLAG.hasValue | FLAG.valueOverflows,
                value: Infinity,
            }),
        ),
        /overflow$/,
    );
    assert.match(reasonOf(record({ refusal: REFUSAL.decimalComma })), /full stop$/);
    assert.match(
        reasonOf(
            record({
                refusal: REFUSAL.byteAbove127,
                position: 3,
                character: 0xe2,
                token: bytes("12\xe2\x82\xac"),
            }),
        ),
        /^byte \\xE2 at position 3 .*the character “€”$/,
    );
    setLanguage("cs");
    assert.strictEqual(
        reasonOf(
            record({ refusal: REFUSAL.twoSigns, position: 2, character: 45, token: bytes("--5") }),
        ),
        "dvě znaménka za sebou („-“ na 2. místě)",
    );
    assert.match(
        reasonOf(
            record({
                refusal: REFUSAL.otherCharacter,
                position: 2,
                character: 127,
                token: bytes("1\x7f"),
            }),
        ),
        /^znak \\x7F na 2\./,
    );
});

test("a token is shown by its printable characters, its other bytes by their codes, a byte-order mark by name", () => {
    assert.deepStrictEqual(tokenParts(record({ token: bytes("\xef\xbb\xbf1 2\x7f\xff") })), [
        { mark: "BOM" },
        "1",
        { mark: "\\x20" },
        "2",
        { mark: "\\x7F" },
        { mark: "\\xFF" },
    ]);
    assert.deepStrictEqual(tokenParts(record({ token: bytes("\xef\xbb"), flags: FLAG.mayGoOn })), [
        { mark: "\\xEF" },
        { mark: "\\xBB" },
        { more: true },
    ]);
    assert.deepStrictEqual(tokenParts(record({})), []);
});

test("values and characters as the reasons write them", () => {
    assert.deepStrictEqual([Infinity, -Infinity, -0, 0, 1.5, 1e21, 0.1 + 0.2].map(valueText), [
        "+Inf",
        "-Inf",
        "-0",
        "0",
        "1.5",
        "1e+21",
        "0.30000000000000004",
    ]);
    assert.strictEqual(utf8At(bytes("a\xc5\xbe"), 1), "ž");
    assert.strictEqual(utf8At(bytes("\xf0\x9f\x98\x80"), 0), "😀");
    assert.strictEqual(utf8At(bytes("\xe2\x82"), 0), "", "cut short");
    assert.strictEqual(utf8At(bytes("\xff\xfe"), 0), "");
});

test("whole numbers are grouped by thousands as each language writes them", () => {
    assert.deepStrictEqual([0, 999, 1000, 1234567].map(num), [
        "0",
        "999",
        "1\u00A0000",
        "1\u00A0234\u00A0567",
    ]);
    setLanguage("en");
    assert.deepStrictEqual([999, 1000, 1234567].map(num), ["999", "1,000", "1,234,567"]);
});
