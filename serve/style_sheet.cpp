// The one style sheet of every page: the system's own fonts, a measure that reads, one accent
// colour, spacing in steps of one scale, and forms in one column on a phone and two on a desktop.
// No font, script or picture from anywhere else: the page stays as fast as plain HTML.
#include "serve/pages.h"

namespace sumforge {
namespace {

constexpr std::string_view kStyleSheet = R"(:root { --accent: #1c5a9c; --accent-dark: #12406f; --accent-soft: #e8f0f9;
  --text: #1a1a1a; --muted: #4f5661; --line: #c9cfd8; --refusal: #a1121b; --refusal-soft: #fdf0f0;
  --space: 1rem; --measure: 68ch; }
*, *::before, *::after { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body { margin: 0; font-family: system-ui, -apple-system, "Segoe UI", Roboto, Ubuntu, Cantarell, "Noto Sans",
  "Liberation Sans", Arial, sans-serif; font-size: 1rem; line-height: 1.5; color: var(--text); background: #fff; }
a { color: var(--accent); text-underline-offset: .15em; }
a:hover { color: var(--accent-dark); }
:focus-visible { outline: 3px solid var(--accent); outline-offset: 2px; }

/* The header of every page. */
.site { background: var(--accent); color: #fff; }
.site-inner { max-width: 64rem; margin: 0 auto; padding: calc(var(--space) * .6) var(--space); display: flex;
  flex-wrap: wrap; align-items: baseline; gap: .25rem 1.5rem; }
.site a { color: #fff; text-decoration: none; }
.site .brand { font-weight: 700; font-size: 1.15rem; letter-spacing: .01em; }
.site nav { display: flex; flex-wrap: wrap; gap: .1rem 1.1rem; }
.site nav a { padding: .15rem 0; border-bottom: 2px solid transparent; }
.site nav a:hover, .site nav a:focus-visible { border-bottom-color: #fff; }
.site :focus-visible { outline-color: #fff; }

main { max-width: 64rem; margin: 0 auto; padding: calc(var(--space) * 1.25) var(--space) calc(var(--space) * 2); }
p, li, dd, .hint, .refusal { max-width: var(--measure); }
p { margin: 0 0 var(--space); }
h1 { font-size: 1.75rem; line-height: 1.2; margin: 0 0 calc(var(--space) * .75); }
h2 { font-size: 1.3rem; line-height: 1.25; margin: calc(var(--space) * 2) 0 calc(var(--space) * .75); }
h3 { font-size: 1.1rem; margin: calc(var(--space) * 1.25) 0 calc(var(--space) * .25); }
h4 { font-size: 1rem; margin: var(--space) 0 calc(var(--space) * .25); }

/* Forms: one column on a phone, two from a tablet's width; a wide field takes the whole row. */
form { max-width: 48rem; margin: 0 0 var(--space); }
.fields { display: grid; gap: 0 1.5rem; }
@media (min-width: 40rem) { .fields { grid-template-columns: minmax(0, 1fr) minmax(0, 1fr); }
  .wide { grid-column: 1 / -1; } }
.field { margin: 0 0 var(--space); padding: 0; border: 0; min-width: 0; }
label, legend { display: block; font-weight: 600; margin: 0 0 .25rem; padding: 0; }
.choices { display: flex; flex-wrap: wrap; gap: 0 1.25rem; }
.choices label, label.tick { display: inline-flex; align-items: baseline; gap: .4rem; font-weight: normal;
  margin: 0; padding: .3rem 0; }
input, select, textarea, button { font: inherit; color: inherit; }
input[type=text], input[type=search], input[type=password], input[type=number], input[type=date], select, textarea {
  max-width: 100%; padding: .45rem .55rem; border: 1px solid #8a929e; border-radius: 4px; background: #fff; }
input[type=text], input[type=search], input[type=password], textarea { width: 100%; }
input[type=number] { width: 8rem; }
textarea { display: block; min-height: 8rem; resize: vertical; font-family: ui-monospace, "DejaVu Sans Mono", monospace;
  font-size: .95rem; }
input[type=radio], input[type=checkbox] { width: 1.1rem; height: 1.1rem; margin: 0; flex: none;
  accent-color: var(--accent); align-self: center; }
input[type=file] { max-width: 100%; }
.hint { margin: .25rem 0 0; font-size: .9rem; color: var(--muted); }
.refusal { margin: .25rem 0 0; color: var(--refusal); font-weight: 600; }
.refusal a { color: inherit; }
div.refusal, p.refusal[role=alert] { padding: .6rem .8rem; margin: 0 0 var(--space); background: var(--refusal-soft);
  border-left: 4px solid var(--refusal); }
div.refusal p, div.refusal ul { margin: 0; }
div.refusal ul { padding-left: 1.25rem; }
[aria-invalid=true] { outline: 2px solid var(--refusal); outline-offset: 1px; }
.done { padding: .6rem .8rem; background: var(--accent-soft); border-left: 4px solid var(--accent); }
button { font-weight: 600; padding: .6rem 2rem; border: 1px solid var(--accent); border-radius: 4px;
  background: var(--accent); color: #fff; cursor: pointer; }
button:hover { background: var(--accent-dark); }
button.small, .search button, .signed-in button { padding: .4rem 1.1rem; background: #fff; color: var(--accent); }
button.small:hover, .search button:hover, .signed-in button:hover { background: var(--accent-soft); }
button.small { margin: 0 0 var(--space); }
.hint + button, details + button { margin-top: .75rem; }
fieldset.group, .practice .section { margin: 0 0 calc(var(--space) * 1.25); padding: .75rem 1rem 0;
  border: 1px solid var(--line); border-radius: 6px; min-width: 0; }
fieldset.group > legend, .practice .section > legend { font-size: 1.1rem; padding: 0 .3rem; }
fieldset.group > .hint { margin: 0 0 .75rem; }
details.advanced { margin: 0 0 var(--space); padding: .5rem 1rem 0; border: 1px solid var(--line); border-radius: 6px; }
details.advanced > summary { cursor: pointer; font-weight: 600; margin: 0 0 .5rem; color: var(--accent); }

.downloads { font-size: 1.15rem; padding-left: 1.25rem; }
.downloads li { margin: .5rem 0; }

/* Tables; on a phone each row is a block of lines, each headed by its column's name. */
table { border-collapse: collapse; width: 100%; font-size: .95rem; margin: 0 0 var(--space); }
th, td { text-align: left; vertical-align: top; padding: .4rem .5rem; border-bottom: 1px solid var(--line); }
th { border-bottom-width: 2px; }
td a { margin-right: .75rem; }
.scores .score-part { display: inline-block; margin: 0 1.25rem .25rem 0; white-space: nowrap; }
.scores label { display: inline; }
.scores input { width: auto; }
.scores .refusal { display: block; white-space: normal; }
@media (min-width: 40.01rem) { .scores td:not(.score) { white-space: nowrap; } }
@media (max-width: 40rem) {
  thead { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }
  table, tbody, tr, td { display: block; }
  tr { border-bottom: 1px solid var(--line); padding: .5rem 0; }
  td { border: 0; padding: .1rem 0; }
  td[data-label]::before { content: attr(data-label) ": "; font-weight: 600; }
  td:empty { display: none; }
  .site nav { font-size: .95rem; gap: 0 .9rem; }
}

.search { display: flex; flex-wrap: wrap; gap: .5rem; align-items: end; }
.search .field { margin: 0; }
.search input { width: 10rem; }
.pages a { margin-right: 1.5rem; }
.signed-in { margin-top: calc(var(--space) * 2.5); padding-top: .75rem; border-top: 1px solid var(--line);
  color: var(--muted); }
.signed-in form { display: inline; margin-left: 1rem; }
.sign-in { max-width: 24rem; }

/* The practice form: its sections one width; from a desktop's width the preview stands beside them. */
form.practice { max-width: none; }
.preview { margin: 0 0 var(--space); }
.preview img { display: block; width: 100%; max-width: 22rem; height: auto; border: 1px solid var(--line);
  margin: 0 0 .5rem; background: #fff; box-shadow: 0 1px 3px rgba(0, 0, 0, .12); }
@media (min-width: 64rem) {
  form.practice { display: grid; grid-template-columns: minmax(0, 1fr) 20rem; column-gap: 2rem; align-items: start; }
  form.practice > * { grid-column: 1; }
  form.practice > .preview { grid-column: 2; grid-row: 1 / span 8; position: sticky; top: 1rem; }
  form.practice > button { justify-self: start; }
}
.presets { padding-left: 1.25rem; margin: 0; }
.presets li { margin: .3rem 0; }
.curricula:has(> section:target) > section:not(:target) { display: none; }
)";

}  // namespace

std::string_view style_sheet() { return kStyleSheet; }

}  // namespace sumforge
