// MathJax's compiled MathML tree as Office Math (OMML): node by node, with the structures
// that Word and other office suites know. A node without an equivalent fails the formula.
import { codePointCount } from "../../shared/code-points";
import type { MathTreeNode } from "../../shared/mathjax/mathjax-engine";
import { escapeXml } from "../xml-escape";

export const OMML_NAMESPACE = "http://schemas.openxmlformats.org/officeDocument/2006/math";
export const NEEDS_OTHER_FORM = "This equation needs a different Office Math representation.";

function textOf(node: MathTreeNode | null): string {
  if (!node) return "";
  if (node.kind === "text") return node.getText?.() ?? "";
  return node.childNodes.map(textOf).join("");
}

// Office Math sets the letters of a run as italic variables unless the run says otherwise:
// a word of mathematics (sin, lim, \mathrm) is set upright, text (\text) as ordinary text.
type RunStyle = "variable" | "upright" | "text";
const RUN_PROPERTIES: Record<RunStyle, string> = {
  variable: "",
  upright: '<m:rPr><m:sty m:val="p"/></m:rPr>',
  text: "<m:rPr><m:nor/></m:rPr>",
};
const run = (text: string, style: RunStyle = "variable") =>
  `<m:r>${RUN_PROPERTIES[style]}<m:t xml:space="preserve">${escapeXml(text)}</m:t></m:r>`;

const LETTER = /\p{L}/u;

/**
 * How a token's letters are set: an operator name such as lim or mod, an identifier set
 * upright (\mathrm, upright Greek) or one of several letters (sin) upright, as MathML sets
 * them unless the TeX asked for italics.
 */
function runStyle(node: MathTreeNode, text: string): RunStyle {
  if (node.kind === "mtext") return "text";
  if (node.kind === "mo") return LETTER.test(text) ? "upright" : "variable";
  if (node.kind !== "mi") return "variable";
  const variant = node.attributes?.getExplicit("mathvariant");
  const upright = variant === undefined ? codePointCount(text) > 1 : variant === "normal";
  return upright ? "upright" : "variable";
}

// Nodes that only group their children.
const TRANSPARENT = new Set(["math", "mrow", "inferredMrow", "TeXAtom", "mstyle", "mtd", "mpadded"]);
const TOKENS = new Set(["mi", "mn", "mo", "mtext", "text"]);

// The stretched rule that \overline and \underline draw; \bar and the like are accents.
const RULE = "\u2015";

function children(node: MathTreeNode): string {
  return node.childNodes.map(omml).join("");
}

/** Child `n`, counted from 1; a missing child gives nothing. */
function child(node: MathTreeNode, n: number): string {
  return omml(node.childNodes[n - 1] ?? null);
}

const bar = (position: "top" | "bot", node: MathTreeNode) =>
  `<m:bar><m:barPr><m:pos m:val="${position}"/></m:barPr><m:e>${child(node, 1)}</m:e></m:bar>`;

/** A line thickness of zero, in any unit: binomials and \atop stack without a bar. */
function hasNoBar(fraction: MathTreeNode): boolean {
  const thickness = fraction.attributes?.getExplicit("linethickness");
  return thickness !== undefined && Number.parseFloat(String(thickness)) === 0;
}

function fraction(node: MathTreeNode): string {
  const properties = hasNoBar(node) ? '<m:fPr><m:type m:val="noBar"/></m:fPr>' : "";
  return `<m:f>${properties}<m:num>${child(node, 1)}</m:num><m:den>${child(node, 2)}</m:den></m:f>`;
}

/**
 * A matrix as the schema wants it: at least one row, every row as wide as the widest, and
 * the column count stated, so an empty environment is one empty cell.
 */
function matrix(table: MathTreeNode): string {
  const rows = table.childNodes.map((row) => {
    if (row?.kind !== "mtr") throw new Error(NEEDS_OTHER_FORM);
    return row.childNodes.map((cell) => `<m:e>${omml(cell)}</m:e>`);
  });
  if (rows.length === 0) rows.push([]);
  const columns = Math.max(1, ...rows.map((cells) => cells.length));
  const properties = `<m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val="${columns}"/><m:mcJc m:val="center"/></m:mcPr></m:mc></m:mcs></m:mPr>`;
  const body = rows.map((cells) => `<m:mr>${cells.join("")}${"<m:e/>".repeat(columns - cells.length)}</m:mr>`).join("");
  return `<m:m>${properties}${body}</m:m>`;
}

function omml(node: MathTreeNode | null): string {
  if (!node) return "";
  if (TRANSPARENT.has(node.kind)) return children(node);
  if (TOKENS.has(node.kind)) {
    const text = textOf(node);
    return run(text, runStyle(node, text));
  }
  switch (node.kind) {
    case "mspace":
      return run(" ");
    case "mfrac":
      return fraction(node);
    case "msqrt":
      return `<m:rad><m:radPr><m:degHide m:val="1"/></m:radPr><m:deg/><m:e>${children(node)}</m:e></m:rad>`;
    case "mroot":
      return `<m:rad><m:deg>${child(node, 2)}</m:deg><m:e>${child(node, 1)}</m:e></m:rad>`;
    case "msub":
      return `<m:sSub><m:e>${child(node, 1)}</m:e><m:sub>${child(node, 2)}</m:sub></m:sSub>`;
    case "msup":
      return `<m:sSup><m:e>${child(node, 1)}</m:e><m:sup>${child(node, 2)}</m:sup></m:sSup>`;
    case "msubsup":
      return `<m:sSubSup><m:e>${child(node, 1)}</m:e><m:sub>${child(node, 2)}</m:sub><m:sup>${child(node, 3)}</m:sup></m:sSubSup>`;
    case "mover": {
      const over = textOf(node.childNodes[1] ?? null);
      if (over === RULE) return bar("top", node);
      if (node.attributes?.get("accent") === true) {
        return `<m:acc><m:accPr><m:chr m:val="${escapeXml(over)}"/></m:accPr><m:e>${child(node, 1)}</m:e></m:acc>`;
      }
      return `<m:limUpp><m:e>${child(node, 1)}</m:e><m:lim>${child(node, 2)}</m:lim></m:limUpp>`;
    }
    case "munder":
      if (textOf(node.childNodes[1] ?? null) === RULE) return bar("bot", node);
      return `<m:limLow><m:e>${child(node, 1)}</m:e><m:lim>${child(node, 2)}</m:lim></m:limLow>`;
    case "munderover": {
      const lower = `<m:limLow><m:e>${child(node, 1)}</m:e><m:lim>${child(node, 2)}</m:lim></m:limLow>`;
      return `<m:limUpp><m:e>${lower}</m:e><m:lim>${child(node, 3)}</m:lim></m:limUpp>`;
    }
    case "mtable":
      return matrix(node);
    default:
      throw new Error(NEEDS_OTHER_FORM);
  }
}

/** The tree as one `m:oMath` element that declares its own namespace. */
export function officeMathOf(tree: MathTreeNode): string {
  return `<m:oMath xmlns:m="${OMML_NAMESPACE}">${omml(tree)}</m:oMath>`;
}
