// The root's font stacks, less the families this desktop does not have: a missing family gives
// no glyphs, yet the web process looks it up again for every size and weight of the first layout.
// The stacks stay written once, in the style sheet; this only drops from them.
const STACK_VARIABLES = ["--font-ui", "--font-prose", "--font-mono"] as const;

// CSS generic families; only unquoted, since a quoted "serif" names a family.
const GENERIC_FAMILIES = new Set([
  "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "math", "emoji", "fangsong",
  "ui-serif", "ui-sans-serif", "ui-monospace", "ui-rounded",
]);

interface StackEntry {
  /** As written in the stack. */
  text: string;
  /** The family's name, lower case. */
  name: string;
  generic: boolean;
}

function unquoted(text: string): string {
  return text.slice(1, -1).replace(/\\(.)/gs, "$1");
}

/** The entries of a font-family list, split at the commas outside quotes. */
function stackEntries(stack: string): StackEntry[] {
  const entries: StackEntry[] = [];
  for (const match of stack.matchAll(/(?:"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|[^,"'])+/gs)) {
    const text = match[0].trim();
    if (!text) continue;
    const quoted = text.startsWith('"') || text.startsWith("'");
    const name = (quoted ? unquoted(text) : text.replace(/\s+/g, " ")).toLowerCase();
    entries.push({ text, name, generic: !quoted && GENERIC_FAMILIES.has(name) });
  }
  return entries;
}

/** `stack` keeping, in order, its generic families and the families `known` holds (lower case). */
export function keepKnownFamilies(stack: string, known: ReadonlySet<string>): string {
  return stackEntries(stack)
    .filter((entry) => entry.generic || known.has(entry.name))
    .map((entry) => entry.text)
    .join(", ");
}

/** The style rules of the page's style sheets, read from the sheets alone. */
function* styleRules(rules: CSSRuleList): Generator<CSSStyleRule> {
  for (const rule of rules) {
    if (rule instanceof CSSStyleRule) yield rule;
    else if ("cssRules" in rule) yield* styleRules((rule as CSSGroupingRule).cssRules);
  }
}

/**
 * Sets the root's font stacks to what `installed` and the page's own font families can draw. Without
 * a list, or with an empty one (the desktop could not list its fonts; one with none draws no text),
 * leaves them. The stacks are read as the root rule declares them: computing the root's style here
 * (or counting the document's font faces, which computes it too) would have the web process look up
 * every family of the full stacks for each size and weight, the very cost this saves.
 */
export function dropMissingFontFamilies(installed: readonly string[] | undefined, pageFamilies: readonly string[]): void {
  if (!installed?.length) return;
  const known = new Set([...pageFamilies, ...installed].map((family) => family.toLowerCase()));
  const rootRules = [...document.styleSheets]
    .flatMap((sheet) => [...styleRules(sheet.cssRules)])
    .filter((rule) => rule.selectorText === ":root");
  const root = document.documentElement;
  for (const variable of STACK_VARIABLES) {
    // The last declaration wins, as in the cascade.
    const stack = rootRules.map((rule) => rule.style.getPropertyValue(variable)).filter(Boolean).at(-1);
    if (stack) root.style.setProperty(variable, keepKnownFamilies(stack, known));
  }
}
