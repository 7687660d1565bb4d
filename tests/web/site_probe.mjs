// A stand-in for the served site's own module, joined after the page's as
// the site's is (web/assemble.py): it hands the page's interface to the
// page's tests (tests/web/page_test.js).
import { page } from "./start.js";

window.soucetPage = page;
