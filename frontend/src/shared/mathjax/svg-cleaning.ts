// Formula SVG that may enter a page or a document: only drawing is kept. Links, styles, ids,
// classes, event handlers and references to anything outside the SVG are dropped from every
// tag, whatever the TeX asked for; markup that does not read as plain tags and text is refused.

const TOKEN =
  /<\/[A-Za-z][^\s>]*\s*>|<([A-Za-z][^\s/>]*)((?:\s+[^\s"'>/=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>`]+))?)*)\s*(\/?)>|<!--[\s\S]*?-->|[^<]+/y;
const ATTRIBUTE = /([^\s"'>/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?/g;

export type Attributes = [name: string, value: string][];

/** The attributes of one tag's attribute text, in order. */
export function tagAttributes(text: string): Attributes {
  return [...text.matchAll(ATTRIBUTE)].map((match) => [match[1]!, match[2] ?? match[3] ?? match[4] ?? ""]);
}

function isUnsafe(name: string, value: string): boolean {
  const lower = name.toLowerCase();
  if (["href", "style", "id", "class", "src"].includes(lower) || lower.endsWith(":href") || lower.startsWith("on")) {
    return true;
  }
  // A paint or filter may point into the SVG itself, never outside it.
  return /url\s*\(\s*(?!["']?#)/i.test(value);
}

function quoted(value: string): string {
  return `"${value.replace(/"/g, "&quot;")}"`;
}

/** `svg` with every unsafe attribute removed, or null when it is not plain tags and text. */
export function cleanSvg(svg: string): string | null {
  const kept: string[] = [];
  TOKEN.lastIndex = 0;
  while (TOKEN.lastIndex < svg.length) {
    const match = TOKEN.exec(svg);
    if (match === null) return null;
    const [token, name, attributes, selfClosing] = match;
    if (token.startsWith("<!--")) continue;
    if (name === undefined) {
      kept.push(token);
      continue;
    }
    const safe = tagAttributes(attributes ?? "")
      .filter(([attribute, value]) => !isUnsafe(attribute, value))
      .map(([attribute, value]) => ` ${attribute}=${quoted(value)}`);
    kept.push(`<${name}${safe.join("")}${selfClosing ? "/" : ""}>`);
  }
  return kept.join("");
}
