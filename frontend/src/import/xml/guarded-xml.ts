// Parsing the XML of an Office part inside limits: no document type or entity (so nothing
// expands), a node count and a depth, and a step to yield at every 256 nodes so a large part
// never holds the page. The web view's own parser builds a whole part in one call (most of a
// second for a sheet of 32,000 cells), so the part is read here, a node at a time, into a
// document made with the DOM's own calls: the readers see the tree that parser would build.

export interface XmlGuard {
  maxNodes: number;
  maxDepth: number;
  damaged: string;
  tooComplex: string;
  /** Nodes counted so far; a guard shared by several parts counts across them. */
  nodes: number;
  /** Refuses a part's text before it is parsed (its size, for one). */
  admit(text: string): void;
}

const YIELD_EVERY = 256;
const DECLARATIONS = /<!(?:DOCTYPE|ENTITY)/i;
// Characters XML 1.0 allows nowhere, not even as a reference.
const FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;
const XML_NS = "http://www.w3.org/XML/1998/namespace";
const XMLNS_NS = "http://www.w3.org/2000/xmlns/";

const START_TAG = /<([^\s/>"'=<]+)/y;
const ATTRIBUTE = /\s+([^\s/>"'=<]+)\s*=\s*(?:"([^"<]*)"|'([^'<]*)')/y;
const TAG_END = /\s*(\/?)>/y;
const END_TAG = /<\/([^\s>]+)\s*>/y;
const REFERENCE = /&(?:#([0-9]+)|#x([0-9a-fA-F]+)|(lt|gt|amp|quot|apos));|&/g;
const NAMED: Record<string, string> = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'" };
const BLANK = /^[ \t\r\n]*$/;

/** Prefixes to namespaces; an element that declares some gets a scope of its own. */
type Scope = Record<string, string | null>;

interface Open {
  element: Element;
  name: string;
  scope: Scope;
}

class Damaged extends Error {}

function allowedCodePoint(code: number): boolean {
  return code === 0x9 || code === 0xa || code === 0xd || (code >= 0x20 && code <= 0xd7ff) || (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
}

function decodeReferences(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(REFERENCE, (_reference, decimal?: string, hex?: string, named?: string) => {
    if (named !== undefined) return NAMED[named]!;
    if (decimal === undefined && hex === undefined) throw new Damaged();
    const code = decimal !== undefined ? Number(decimal) : parseInt(hex!, 16);
    if (!allowedCodePoint(code)) throw new Damaged();
    return String.fromCodePoint(code);
  });
}

/** Character data as the parser hands it on: line ends as "\n", references resolved. */
const textValue = (raw: string) => decodeReferences(raw.includes("\r") ? raw.replace(/\r\n?/g, "\n") : raw);

/** An attribute's value: each line end, tab or newline a space, references resolved. */
const attributeValue = (raw: string) => decodeReferences(raw.replace(/\r\n?|[\t\n]/g, " "));

function closing(text: string, marker: string, from: number): number {
  const at = text.indexOf(marker, from);
  if (at < 0) throw new Damaged();
  return at;
}

function splitName(name: string): [prefix: string, local: string] {
  const colon = name.indexOf(":");
  if (colon < 0) return ["", name];
  if (colon === 0 || colon === name.length - 1 || name.indexOf(":", colon + 1) >= 0) throw new Damaged();
  return [name.slice(0, colon), name.slice(colon + 1)];
}

export function* guardedParse(text: string, guard: XmlGuard): Generator<void, Document, undefined> {
  guard.admit(text);
  if (DECLARATIONS.test(text) || FORBIDDEN.test(text)) throw new Error(guard.damaged);
  const parsed = document.implementation.createDocument(null, null, null);
  const stack: Open[] = [];
  const rootScope: Scope = Object.assign(Object.create(null) as Scope, { xml: XML_NS, "": null });
  let hadRoot = false;
  const count = (depth: number) => {
    guard.nodes += 1;
    if (guard.nodes > guard.maxNodes || depth > guard.maxDepth) throw new Error(guard.tooComplex);
    return guard.nodes % YIELD_EVERY === 0;
  };
  /** Adds a node under the open element (or the document); true when it is time to yield. */
  const add = (node: Node): boolean => {
    (stack.at(-1)?.element ?? parsed).appendChild(node);
    return count(stack.length + 1);
  };

  /** Reads the start tag at `at`; returns where it ends and whether the element is still open. */
  const startTag = (at: number): { next: number; open: boolean } => {
    START_TAG.lastIndex = at;
    const name = START_TAG.exec(text)?.[1];
    if (name === undefined || (hadRoot && stack.length === 0)) throw new Damaged();
    const attributes: [string, string][] = [];
    let next = START_TAG.lastIndex;
    for (;;) {
      ATTRIBUTE.lastIndex = next;
      const found = ATTRIBUTE.exec(text);
      if (!found) break;
      attributes.push([found[1]!, attributeValue(found[2] ?? found[3]!)]);
      next = ATTRIBUTE.lastIndex;
    }
    TAG_END.lastIndex = next;
    const end = TAG_END.exec(text);
    if (!end) throw new Damaged();
    let scope = stack.at(-1)?.scope ?? rootScope;
    for (const [attribute, value] of attributes) {
      if (attribute !== "xmlns" && !attribute.startsWith("xmlns:")) continue;
      const prefix = attribute === "xmlns" ? "" : splitName(attribute)[1];
      if (prefix !== "" && value === "") throw new Damaged();
      if (scope === (stack.at(-1)?.scope ?? rootScope)) scope = Object.create(scope) as Scope;
      scope[prefix] = value === "" ? null : value;
    }
    const resolve = (prefix: string) => {
      const namespace = scope[prefix];
      if (namespace === undefined) throw new Damaged();
      return namespace;
    };
    const element = parsed.createElementNS(resolve(splitName(name)[0]), name);
    const seen = new Set<string>();
    for (const [attribute, value] of attributes) {
      const [prefix, local] = splitName(attribute);
      const namespace = attribute === "xmlns" || prefix === "xmlns" ? XMLNS_NS : prefix === "" ? null : resolve(prefix);
      const expanded = `${namespace ?? ""} ${local}`;
      if (seen.has(expanded)) throw new Damaged();
      seen.add(expanded);
      element.setAttributeNS(namespace, attribute, value);
    }
    add(element);
    hadRoot = true;
    const open = end[1] === "";
    if (open) stack.push({ element, name, scope });
    return { next: TAG_END.lastIndex, open };
  };

  try {
    if (count(0)) yield;
    let at = text.startsWith("\uFEFF") ? 1 : 0;
    if (text.startsWith("<?xml", at) && /\s/.test(text[at + 5] ?? "")) at = closing(text, "?>", at) + 2;
    while (at < text.length) {
      const markup = text.indexOf("<", at);
      const end = markup < 0 ? text.length : markup;
      if (end > at) {
        const raw = text.slice(at, end);
        if (stack.length > 0) {
          if (add(parsed.createTextNode(textValue(raw)))) yield;
        } else if (!BLANK.test(raw)) throw new Damaged();
      }
      if (markup < 0) break;
      let step = false;
      if (text.startsWith("<!--", markup)) {
        const close = closing(text, "-->", markup + 4);
        step = add(parsed.createComment(text.slice(markup + 4, close)));
        at = close + 3;
      } else if (text.startsWith("<![CDATA[", markup)) {
        if (stack.length === 0) throw new Damaged();
        const close = closing(text, "]]>", markup + 9);
        step = add(parsed.createCDATASection(text.slice(markup + 9, close).replace(/\r\n?/g, "\n")));
        at = close + 3;
      } else if (text.startsWith("<?", markup)) {
        const close = closing(text, "?>", markup + 2);
        const [, target, data] = /^([^\s?]+)\s*([\s\S]*)$/.exec(text.slice(markup + 2, close)) ?? [];
        if (target === undefined || target.toLowerCase() === "xml") throw new Damaged();
        step = add(parsed.createProcessingInstruction(target, data!));
        at = close + 2;
      } else if (text.startsWith("</", markup)) {
        END_TAG.lastIndex = markup;
        const name = END_TAG.exec(text)?.[1];
        if (name === undefined || name !== stack.at(-1)?.name) throw new Damaged();
        stack.pop();
        at = END_TAG.lastIndex;
      } else if (text.startsWith("<!", markup)) {
        throw new Damaged();
      } else {
        at = startTag(markup).next;
        step = guard.nodes % YIELD_EVERY === 0;
      }
      if (step) yield;
    }
    if (!hadRoot || stack.length > 0) throw new Damaged();
  } catch (failure) {
    if (failure instanceof Damaged || failure instanceof DOMException) throw new Error(guard.damaged);
    throw failure;
  }
  return parsed;
}
