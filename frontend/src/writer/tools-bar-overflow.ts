// The Writer tools bar keeps to one row: the groups that do not fit move, last first, into a
// "More" menu at its end (still inside the bar, with their own ids and handlers), and come back
// as the window widens. The appearance panel always stays in the bar.

const OPEN_CLASS = "is-open";

export function setupToolsBarOverflow(bar: HTMLElement): void {
  const pinned = bar.querySelector(":scope > .writer-preferences");
  const movable = [...bar.children].filter((child): child is HTMLElement => child !== pinned && child instanceof HTMLElement);
  if (movable.length === 0) return;

  const more = document.createElement("div");
  more.className = "writer-tools-more";
  const toggle = document.createElement("button");
  toggle.type = "button";
  toggle.className = "writer-tools-more-button";
  toggle.textContent = "More";
  toggle.setAttribute("aria-label", "More tools");
  toggle.setAttribute("aria-expanded", "false");
  const menu = document.createElement("div");
  menu.className = "writer-tools-menu";
  menu.setAttribute("role", "group");
  menu.setAttribute("aria-label", "More tools");
  menu.hidden = true;
  toggle.setAttribute("aria-controls", (menu.id = "writer-tools-menu"));
  more.append(toggle, menu);
  bar.insertBefore(more, pinned);

  let isOpen = false;
  const setOpen = (open: boolean) => {
    isOpen = open;
    menu.hidden = !open;
    toggle.setAttribute("aria-expanded", String(open));
    more.classList.toggle(OPEN_CLASS, open);
  };

  /** Whether the bar's last control reaches past its content box (into the padding counts). */
  const overflows = () => {
    const last = (pinned ?? more).getBoundingClientRect();
    const box = bar.getBoundingClientRect();
    return last.right > box.right - parseFloat(getComputedStyle(bar).paddingRight) + 0.5;
  };

  /** Everything back in the bar, then the last groups out until the row fits. */
  const arrange = () => {
    for (const item of movable) bar.insertBefore(item, more);
    let moved = 0;
    more.hidden = false;
    while (moved < movable.length && overflows()) {
      menu.prepend(movable[movable.length - 1 - moved]!);
      moved++;
    }
    more.hidden = moved === 0;
    if (moved === 0) setOpen(false);
  };

  toggle.addEventListener("click", () => {
    setOpen(!isOpen);
    if (isOpen) menu.querySelector<HTMLElement>("button:not(:disabled)")?.focus();
  });
  // A tool used from the menu closes it; so do Escape and a press outside.
  menu.addEventListener("click", (event) => {
    if (event.target instanceof Element && event.target.closest("button")) setOpen(false);
  });
  more.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || !isOpen) return;
    event.stopPropagation();
    setOpen(false);
    toggle.focus();
  });
  document.addEventListener("pointerdown", (event) => {
    if (isOpen && event.target instanceof Node && !more.contains(event.target)) setOpen(false);
  });

  new ResizeObserver(arrange).observe(bar);
  // Widths change once the page's fonts are in, without the bar changing size.
  void document.fonts.ready.then(arrange);
  arrange();
}
