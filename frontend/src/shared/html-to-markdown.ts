// HTML (a clipboard fragment or an imported page) to Markdown, keeping headings, emphasis,
// links, lists, quotes, code and simple tables and dropping everything active.
import { checkEmbeddedImage } from "./embedded-image";
import { escapedOutsideAddresses } from "./autolinked-text";
import { writeTable } from "./markdown-tables";

export const HTML_MAX_CHARACTERS = 500_000;

const STRUCTURE = "h1,h2,h3,h4,h5,h6,strong,b,em,i,pre,ul,ol,table,a";
const DROPPED = new Set([
  "script", "style", "iframe", "object", "svg", "form", "input", "button",
  "head", "title", "meta", "link", "template", "noscript",
]);
const HEADINGS: Record<string, number> = { h1: 1, h2: 2, h3: 3, h4: 4, h5: 5, h6: 6 };
const PLACEHOLDER_PREFIX = "QVXCODEBLOCK";
const LINK_SCHEME = /^(?:https?:\/\/|mailto:|#|\/)/i;
// Inline elements that add no markup of their own (their children are converted alone), and
// "wbr", which adds nothing: a web address split by them is joined back into one text, so the
// whole address stays as written and the preview links it whole.
const TRANSPARENT_INLINE = "span,font,abbr,acronym,bdi,bdo,data,time,small,big,u,ins,mark,cite,dfn,label";
// What may stand before a code block's placeholder on its line: quote marks, indentation
// and the list markers this conversion writes.
const BLOCK_PREFIX = /^(?:[> \t]|-(?= )|\d+\.(?= ))*$/;

/**
 * Markdown for an HTML fragment, or null. Unless `force`d, only HTML with some structure
 * answers (so plain text pastes stay plain) and images are dropped unseen.
 */
export function htmlToMarkdown(html: string, force = false): string | null {
  if (html.length === 0 || html.length > HTML_MAX_CHARACTERS) return null;
  // A template's content is inert: nothing in it runs, loads or fetches.
  const template = document.createElement("template");
  template.innerHTML = html;
  const fragment = template.content;
  if (!force && !fragment.querySelector(STRUCTURE)) return null;
  joinSplitText(fragment);
  return new Conversion(force).run(fragment);
}

function joinSplitText(fragment: DocumentFragment): void {
  for (const element of Array.from(fragment.querySelectorAll("wbr"))) element.remove();
  for (const element of Array.from(fragment.querySelectorAll(TRANSPARENT_INLINE))) element.replaceWith(...Array.from(element.childNodes));
  fragment.normalize();
}

function longestRun(text: string, ch: string): number {
  let longest = 0;
  let run = 0;
  for (const c of text) {
    run = c === ch ? run + 1 : 0;
    longest = Math.max(longest, run);
  }
  return longest;
}

function inlineCode(text: string): string {
  const fence = "`".repeat(longestRun(text, "`") + 1);
  return `${fence} ${text} ${fence}`;
}

function percentEncode(ch: string): string {
  return Array.from(new TextEncoder().encode(ch), (b) => "%" + b.toString(16).toUpperCase().padStart(2, "0")).join("");
}

const stripSpaces = (text: string) => text.replace(/^ +| +$/g, "");

class Conversion {
  private readonly token: string;
  private readonly blocks: string[] = [];
  /** Element outputs reached more than once through table rows and table fallbacks. */
  private readonly memo = new Map<Node, string>();
  /** Links open around the node being converted: no address is linked inside a link. */
  private linkDepth = 0;
  /** Headings open around the node being converted. */
  private headingDepth = 0;
  /** Emphasis delimiters open around the node being converted. */
  private readonly openMarks = new Set<string>();

  constructor(private readonly force: boolean) {
    const random = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16).padStart(8, "0"));
    this.token = `${PLACEHOLDER_PREFIX}${random.join("")}_`;
  }

  run(fragment: DocumentFragment): string {
    const text = this.children(fragment)
      .replace(/ +$/gm, "")
      .replace(/\n{3,}/g, "\n\n")
      .trim();
    // Code blocks go back last, so nothing above touches their text.
    const onOwnLine = new RegExp(`^([^\\n]*?)${this.token}(\\d+)END(?=\\n|$)`, "gm");
    const fenced = text.replace(onOwnLine, (whole, prefix: string, index: string) => {
      if (!BLOCK_PREFIX.test(prefix)) return whole;
      const continuation = prefix.replace(/-|\d+\./g, (marker) => " ".repeat(marker.length));
      return this.fencedBlock(Number(index))
        .split("\n")
        .map((line, k) => (k === 0 ? prefix : continuation) + line)
        .join("\n");
    });
    return this.inlinePlaceholders(fenced);
  }

  /** Any placeholder that cannot stand as a fenced block becomes inline code. */
  private inlinePlaceholders(text: string): string {
    return text.replace(new RegExp(`${this.token}(\\d+)END`, "g"), (_, index: string) =>
      inlineCode(this.blocks[Number(index)]!.replace(/\n+$/, "")),
    );
  }

  private fencedBlock(index: number): string {
    const code = this.blocks[index]!;
    const fence = "`".repeat(Math.max(3, longestRun(code, "`") + 1));
    return `${fence}\n${code}${code.endsWith("\n") ? "" : "\n"}${fence}`;
  }

  /** Child outputs joined; a space after a space or a line break collapses, as rendering does. */
  private children(parent: Node): string {
    let out = "";
    for (const child of Array.from(parent.childNodes)) {
      let part = this.node(child);
      if (part.startsWith(" ") && (out.endsWith(" ") || out.endsWith("\n"))) part = part.slice(1);
      out += part;
    }
    return out;
  }

  private node(node: Node): string {
    if (node.nodeType === Node.TEXT_NODE) {
      const text = (node.nodeValue ?? "").replace(/[ \t\n\r\f]+/g, " ");
      // Dollar signs would open formulas in the preview, tildes strike through, entities decode.
      const escape = (part: string) => part.replace(/[\\`*_[\]$~]|&(?=#?\w+;)/g, "\\$&");
      // The preview links a bare web address as written: escapes in it would join the address.
      return this.linkDepth > 0 ? escape(text) : escapedOutsideAddresses(text, escape);
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return "";
    const element = node as Element;
    const name = element.localName;
    if (DROPPED.has(name)) return "";
    const level = HEADINGS[name];
    if (level) {
      this.headingDepth++;
      const line = this.children(element);
      this.headingDepth--;
      return `\n\n${"#".repeat(level)} ${stripSpaces(line)}\n\n`;
    }
    switch (name) {
      case "img":
        return this.image(element);
      case "pre":
        this.blocks.push(preText(element));
        return `\n\n${this.token}${this.blocks.length - 1}END\n\n`;
      case "code": {
        // Inline code shows its blanks collapsed, as the page did; a line break kept in it
        // could end the paragraph, and the code span with it.
        const code = (element.textContent ?? "").replace(/[ \t\n\r\f]+/g, " ").trim();
        return code === "" ? "" : inlineCode(code);
      }
      case "strong":
      case "b":
        return this.marked("**", element);
      case "em":
      case "i":
        return this.marked("*", element);
      case "br":
        // A heading is one line: a break in it (before the title, after an anchor) is a space.
        return this.headingDepth > 0 ? " " : "\n";
      case "a":
        return this.link(element);
      case "ul":
      case "ol":
        return this.list(element);
      case "table":
      case "td":
      case "th":
        return this.memoised(element, () => (name === "table" ? this.table(element) : this.children(element)));
      case "blockquote": {
        const quoted = this.children(element).trim().replace(/\n{3,}/g, "\n\n").split("\n").map((line) => "> " + line);
        return `\n\n${quoted.join("\n")}\n\n`;
      }
      case "p":
      case "div":
        return `\n\n${stripSpaces(this.children(element))}\n\n`;
      default:
        return this.children(element);
    }
  }

  /**
   * Content between a mark's delimiters; inside the same mark (an "em" in an "i") it goes
   * alone, since doubled delimiters would read as another mark: "**" is bold, not italic twice.
   */
  private marked(marker: string, element: Element): string {
    if (this.openMarks.has(marker)) return this.children(element);
    this.openMarks.add(marker);
    try {
      return wrapped(marker, this.children(element));
    } finally {
      this.openMarks.delete(marker);
    }
  }

  private memoised(element: Element, convert: () => string): string {
    let out = this.memo.get(element);
    if (out === undefined) {
      out = convert();
      this.memo.set(element, out);
    }
    return out;
  }

  private image(element: Element): string {
    if (!this.force) return "";
    const alt = (element.getAttribute("alt") ?? "image").replace(/[[\]\\]/g, "");
    const src = element.getAttribute("src") ?? "";
    return checkEmbeddedImage(src) ? `![${alt}](${src})` : `[Image: ${alt}]`;
  }

  private link(element: Element): string {
    const href = element.getAttribute("href") ?? "";
    const linked = LINK_SCHEME.test(href) && !href.startsWith("//");
    this.linkDepth += linked ? 1 : 0;
    const text = this.children(element);
    this.linkDepth -= linked ? 1 : 0;
    if (!linked) return text;
    const target = href.replace(/[\s()]/gu, percentEncode);
    const inner = text.trim();
    if (inner === "") return text;
    if (!text.includes("\n\n")) return text.replace(inner, () => `[${inner}](${target})`);
    return `\n\n${blocksLinked(inner, target)}\n\n`;
  }

  private list(element: Element): string {
    const ordered = element.localName === "ol";
    const start = Number(element.getAttribute("start"));
    // Markdown numbers lists with positive integers only.
    const first = Number.isSafeInteger(start) && start > 0 ? start : 1;
    // A list set beside the items rather than in one (as many generated pages nest them)
    // belongs to the item before it, where a browser shows it. An item left with no text (its
    // only content a button or a form) is no item to read.
    const items: string[] = [];
    for (const child of Array.from(element.children)) {
      if (child.localName === "li") items.push(this.children(child));
      else if (child.localName === "ul" || child.localName === "ol") {
        if (items.length === 0) items.push("");
        items[items.length - 1] += this.list(child);
      }
    }
    const lines = items.filter((item) => item.trim() !== "").map((item, position) => {
      const marker = ordered ? `${first + position}.` : "-";
      // Later lines stand under the item's text, past the marker, or they would leave the item.
      return `${marker} ${item.trim().replace(/\n/g, `\n${" ".repeat(marker.length + 1)}`)}`;
    });
    return `\n\n${lines.join("\n")}\n\n`;
  }

  private table(element: Element): string {
    const rows = Array.from(element.querySelectorAll("tr"), (row) =>
      Array.from(row.children)
        .filter((cell) => cell.localName === "td" || cell.localName === "th")
        // A fenced block cannot stand in a cell: its code goes inline there.
        .map((cell) => this.inlinePlaceholders(this.node(cell).trim())),
    );
    const columns = rows[0]?.length ?? 0;
    if (columns === 0 || rows.some((row) => row.length !== columns)) return this.flattened(element);
    // A pipe table has no caption: it stands as a paragraph before the table.
    const caption = this.caption(element);
    return `\n\n${caption === "" ? "" : `${caption}\n\n`}${writeTable(rows)}\n\n`;
  }

  private caption(table: Element): string {
    const caption = Array.from(table.children).find((child) => child.localName === "caption");
    return caption ? stripSpaces(this.children(caption).trim().replace(/\n+/g, " ")) : "";
  }

  /**
   * A table that is no grid (an infobox, a layout table) as text: each row a block of its
   * cells, spaced apart, and a cell holding blocks keeps them apart.
   */
  private flattened(table: Element): string {
    const blocks = [this.caption(table)];
    for (const row of Array.from(table.querySelectorAll("tr"))) {
      if (row.closest("table") !== table) continue;
      const cells = Array.from(row.children)
        .filter((cell) => cell.localName === "td" || cell.localName === "th")
        .map((cell) => this.node(cell).trim())
        .filter((cell) => cell !== "");
      blocks.push(cells.join(cells.some((cell) => cell.includes("\n")) ? "\n\n" : " "));
    }
    return `\n\n${blocks.filter((block) => block !== "").join("\n\n")}\n\n`;
  }
}

/**
 * Emphasis markers around the content, with its edge blanks and line breaks moved outside so
 * it still parses. Emphasis cannot span blocks (as a word processor's copy wraps whole
 * paragraphs in "b"): around block content the markers would only stand as text, so there
 * the content goes alone.
 */
function wrapped(marker: string, content: string): string {
  // The edges are measured from each end: a pattern with a lazy middle would try every split
  // of a long blank run inside the content.
  const isEdge = (character: string | undefined) => character === " " || character === "\n";
  let start = 0;
  while (isEdge(content[start])) start++;
  let end = content.length;
  while (end > start && isEdge(content[end - 1])) end--;
  const [lead, inner, trail] = [content.slice(0, start), content.slice(start, end), content.slice(end)];
  if (inner.trim() === "" || content.includes("\n\n")) return content;
  return `${lead}${marker}${inner}${marker}${trail}`;
}

// What may open a block line before its text: heading signs, quote marks, list markers.
const LINE_PREFIX = /^((?:#{1,6} |> ?|[-*+] |\d+\. )*)(.*)$/;

/**
 * A link around blocks (a result card, a contents entry): link text cannot span blocks, so
 * the first line of text, or the heading, is the link and the other blocks stay as they are.
 */
function blocksLinked(blocks: string, target: string): string {
  const lines = blocks.split("\n");
  const index = lines.findIndex((line) => {
    const text = LINE_PREFIX.exec(line)![2]!;
    return text.trim() !== "" && !text.startsWith("|") && !text.startsWith(PLACEHOLDER_PREFIX) && !text.startsWith("![");
  });
  if (index < 0) return blocks;
  const [, prefix, text] = LINE_PREFIX.exec(lines[index]!)!;
  lines[index] = `${prefix}[${text!.trim()}](${target})`;
  return lines.join("\n");
}

/** A pre element's text, with its line-break elements as line breaks. */
function preText(element: Node): string {
  let text = "";
  for (const child of Array.from(element.childNodes)) {
    if (child.nodeType === Node.TEXT_NODE) text += child.nodeValue ?? "";
    else if (child.nodeType === Node.ELEMENT_NODE) {
      const name = (child as Element).localName;
      if (name === "br") text += "\n";
      else if (!DROPPED.has(name)) text += preText(child);
    }
  }
  return text;
}
