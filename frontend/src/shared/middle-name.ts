// A name shown on one line, shortened in the middle when it does not fit ("quarterly plan…notes.md"),
// so its start and its extension stay in sight. The element's text stays the whole name, which
// screen readers read and the page reads back; the tooltip shows it whole.

/** How much of the end always shows: the extension and a few characters before it. */
const END_GRAPHEMES = 10;

function graphemes(text: string): string[] {
  return [...new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text)].map((part) => part.segment);
}

export function showMiddleName(element: HTMLElement, name: string): void {
  const parts = graphemes(name);
  const split = Math.max(0, parts.length - Math.min(END_GRAPHEMES, Math.floor(parts.length / 2)));
  const start = document.createElement("span");
  start.className = "middle-name-start";
  start.textContent = parts.slice(0, split).join("");
  const end = document.createElement("span");
  end.className = "middle-name-end";
  end.textContent = parts.slice(split).join("");
  element.classList.add("middle-name");
  element.replaceChildren(start, end);
  element.title = name;
}
