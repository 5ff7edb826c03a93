// A small element builder: every outside text goes in as text, never as markup.

export interface ElementOptions {
  id?: string;
  className?: string;
  text?: string;
  attrs?: Record<string, string>;
}

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  options: ElementOptions = {},
  ...children: (Node | string)[]
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (options.id) element.id = options.id;
  if (options.className) element.className = options.className;
  if (options.text !== undefined) element.textContent = options.text;
  for (const [name, value] of Object.entries(options.attrs ?? {})) element.setAttribute(name, value);
  element.append(...children);
  return element;
}

export function button(text: string, options: ElementOptions = {}): HTMLButtonElement {
  const made = el("button", { ...options, text });
  made.type = "button";
  return made;
}

/** A collapsible section whose summary is `summary`. */
export function disclosure(summary: string | HTMLElement, options: ElementOptions = {}): HTMLDetailsElement {
  const details = el("details", options);
  details.append(typeof summary === "string" ? el("summary", { text: summary }) : summary);
  return details;
}

/** A labelled field: the label's text above its control. */
export function labelled(text: string, control: HTMLElement, className = "field"): HTMLLabelElement {
  return el("label", { className }, el("span", { text }), control);
}
