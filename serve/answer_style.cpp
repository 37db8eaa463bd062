#include "serve/answer_pages.h"

namespace sumforge {

// Large type and boxes at least 44 px high, as a finger needs; sums in columns as on paper, the
// operands' digits over the answer's; two problems a row at a phone's 390 px, three at a tablet's
// 768 px; after marking, each box framed in the colour of its mark, its answer as dark as before.
std::string_view answer_style_sheet() {
  return R"css(body.pupil { margin: 0; font-family: "Andika", sans-serif; font-size: 1.5rem; line-height: 1.4; color: #111; background: #fff; }
body.pupil main { max-width: 60rem; margin: 0 auto; padding: 1rem; }
body.pupil h1 { font-size: 1.75rem; margin: 0 0 1rem; }
body.pupil label { display: block; margin: 0.5rem 0; font-weight: bold; }
body.pupil input.code { display: block; font-size: 1.75rem; letter-spacing: 0.2em; text-transform: uppercase; width: 8em; max-width: 100%; box-sizing: border-box; min-height: 48px; padding: 0.25rem 0.5rem; border: 2px solid #333; border-radius: 4px; }
body.pupil button { display: block; font: inherit; font-weight: bold; min-height: 48px; padding: 0.5rem 1.5rem; margin: 1rem 0; color: #fff; background: #1d4f91; border: 2px solid #1d4f91; border-radius: 6px; }
body.pupil :focus-visible { outline: 3px solid #c25e00; outline-offset: 2px; }
body.pupil .message { font-weight: bold; padding: 0.5rem 0.75rem; border: 2px solid #1d4f91; border-radius: 6px; background: #eef4fb; }
body.pupil .hint { margin: 0 0 0.5rem; }
ol.problems { list-style: none; margin: 0; padding: 0; display: grid; grid-template-columns: repeat(auto-fill, minmax(11rem, 1fr)); gap: 1.5rem 1rem; }
/* The problem's number beside it, not above it, even in a phone's narrow column. */
li.problem { display: grid; grid-template-columns: 2.25rem auto; column-gap: 0.25rem; justify-content: start; align-items: start; }
li.problem .number { color: #555; font-size: 1.1rem; line-height: 2.2rem; }
.column { display: inline-flex; flex-direction: column; align-items: flex-end; font-variant-numeric: tabular-nums; }
/* The operands' digits stand over the answer's, which the box's border and padding move in. */
.column .operand { padding-right: calc(0.4rem + 2px); }
.column .rule { display: block; align-self: stretch; border-top: 2px solid #111; margin: 0.15rem 0 0.35rem; }
.line { display: inline-flex; flex-wrap: wrap; align-items: center; gap: 0.3rem; font-variant-numeric: tabular-nums; }
input.box { font-size: 1.5rem; min-height: 44px; width: 5.5em; box-sizing: border-box; text-align: right; padding: 0.2rem 0.4rem; border: 2px solid #333; border-radius: 4px; }
.remainder { display: inline-flex; align-items: center; gap: 0.3rem; }
input.box:disabled { color: #111; -webkit-text-fill-color: #111; background: #f2f2f2; opacity: 1; }
.remainder input.box { width: 3.5em; }
.mark { grid-column: 2; font-size: 1.25rem; }
.mark.right { color: #05631a; }
.mark.wrong { color: #a00; }
li.problem.right input.box { border-color: #05631a; }
li.problem.wrong input.box { border-color: #a00; }
@media (max-width: 480px) { ol.problems { grid-template-columns: 1fr 1fr; } body.pupil main { padding: 0.5rem; } }
)css";
}

std::string_view answers_script() {
  return R"js("use strict";
// Every 10 s while the page says the answers are open, its tables of marks again from the server.
const refreshed = ["submitted", "by-problem"];
async function refresh() {
  try {
    const answer = await fetch(window.location.href, { credentials: "same-origin", cache: "no-store" });
    if (!answer.ok) return;
    const page = new DOMParser().parseFromString(await answer.text(), "text/html");
    for (const id of refreshed) {
      const fresh = page.getElementById(id);
      const shown = document.getElementById(id);
      if (fresh && shown) shown.replaceWith(fresh);
      else if (fresh && !shown) document.getElementById("submitted")?.after(fresh);
    }
    if (!page.querySelector("[data-open]")) clearInterval(timer);
  } catch (fault) {
    // The next turn tries again.
  }
}
const timer = setInterval(refresh, 10000);
)js";
}

}  // namespace sumforge
