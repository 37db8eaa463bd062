#include "serve/answer_pages.h"

namespace sumforge {

// Large type and boxes at least 44 px high, as a finger needs; sums in columns as on paper; at a
// phone's 390 px the problems stack, at a tablet's 768 px they sit side by side.
std::string_view answer_style_sheet() {
  return R"css(body.pupil { margin: 0; font-family: "Andika", sans-serif; font-size: 1.5rem; line-height: 1.4; color: #111; background: #fff; }
body.pupil main { max-width: 60rem; margin: 0 auto; padding: 1rem; }
body.pupil h1 { font-size: 1.75rem; margin: 0 0 1rem; }
body.pupil label { display: block; margin: 0.5rem 0; }
body.pupil input.code { font-size: 1.75rem; letter-spacing: 0.2em; text-transform: uppercase; width: 8em; min-height: 44px; padding: 0.25rem 0.5rem; }
body.pupil button { font-size: 1.5rem; min-height: 48px; padding: 0.5rem 1.5rem; margin: 1rem 0; }
body.pupil .message { font-weight: bold; padding: 0.5rem; border: 2px solid #333; }
ol.problems { list-style: none; margin: 0; padding: 0; display: grid; grid-template-columns: repeat(auto-fill, minmax(11rem, 1fr)); gap: 1.5rem 1rem; }
li.problem { display: flex; gap: 0.5rem; align-items: flex-start; flex-wrap: wrap; }
li.problem .number { color: #555; min-width: 2.5rem; }
.column { display: inline-flex; flex-direction: column; align-items: flex-end; font-variant-numeric: tabular-nums; }
.column .rule { display: block; align-self: stretch; border-top: 2px solid #111; margin: 0.15rem 0 0.35rem; }
.line { display: inline-flex; flex-wrap: wrap; align-items: center; gap: 0.3rem; font-variant-numeric: tabular-nums; }
input.box { font-size: 1.5rem; min-height: 44px; width: 5.5em; box-sizing: border-box; text-align: right; padding: 0.2rem 0.4rem; border: 2px solid #333; border-radius: 4px; }
.remainder { display: inline-flex; align-items: center; gap: 0.3rem; }
.remainder input.box { width: 3.5em; }
.mark { display: block; width: 100%; font-size: 1.25rem; }
.mark.right { color: #05631a; }
.mark.wrong { color: #a00; }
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
