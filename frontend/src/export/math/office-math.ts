// MathJax's compiled MathML tree as Office Math (OMML): node by node, with the structures
// that Word and other office suites know. A node without an equivalent fails the formula.
import type { MathTreeNode } from "../../shared/mathjax/mathjax-engine";
import { escapeXml } from "../xml-escape";

export const OMML_NAMESPACE = "http://schemas.openxmlformats.org/officeDocument/2006/math";
export const NEEDS_OTHER_FORM = "This equation needs a different Office Math representation.";

function textOf(node: MathTreeNode | null): string {
  if (!node) return "";
  if (node.kind === "text") return node.getText?.() ?? "";
  return node.childNodes.map(textOf).join("");
}

const run = (text: string) => `<m:r><m:t xml:space="preserve">${escapeXml(text)}</m:t></m:r>`;

// Nodes that only group their children.
const TRANSPARENT = new Set(["math", "mrow", "inferredMrow", "TeXAtom", "mstyle", "mtd", "mpadded"]);
const TOKENS = new Set(["mi", "mn", "mo", "mtext", "text"]);

function children(node: MathTreeNode): string {
  return node.childNodes.map(omml).join("");
}

/** Child `n`, counted from 1; a missing child gives nothing. */
function child(node: MathTreeNode, n: number): string {
  return omml(node.childNodes[n - 1] ?? null);
}

function rows(table: MathTreeNode): string {
  return table.childNodes
    .map((row) => {
      if (row?.kind !== "mtr") throw new Error(NEEDS_OTHER_FORM);
      return `<m:mr>${row.childNodes.map((cell) => `<m:e>${omml(cell)}</m:e>`).join("")}</m:mr>`;
    })
    .join("");
}

function omml(node: MathTreeNode | null): string {
  if (!node) return "";
  if (TRANSPARENT.has(node.kind)) return children(node);
  if (TOKENS.has(node.kind)) return run(textOf(node));
  switch (node.kind) {
    case "mspace":
      return run(" ");
    case "mfrac":
      return `<m:f><m:num>${child(node, 1)}</m:num><m:den>${child(node, 2)}</m:den></m:f>`;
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
    case "mover":
      if (node.attributes?.get("accent") === true) {
        const accent = escapeXml(textOf(node.childNodes[1] ?? null));
        return `<m:acc><m:accPr><m:chr m:val="${accent}"/></m:accPr><m:e>${child(node, 1)}</m:e></m:acc>`;
      }
      return `<m:limUpp><m:e>${child(node, 1)}</m:e><m:lim>${child(node, 2)}</m:lim></m:limUpp>`;
    case "munder":
      return `<m:limLow><m:e>${child(node, 1)}</m:e><m:lim>${child(node, 2)}</m:lim></m:limLow>`;
    case "munderover": {
      const lower = `<m:limLow><m:e>${child(node, 1)}</m:e><m:lim>${child(node, 2)}</m:lim></m:limLow>`;
      return `<m:limUpp><m:e>${lower}</m:e><m:lim>${child(node, 3)}</m:lim></m:limUpp>`;
    }
    case "mtable":
      return `<m:m>${rows(node)}</m:m>`;
    default:
      throw new Error(NEEDS_OTHER_FORM);
  }
}

/** The tree as one `m:oMath` element that declares its own namespace. */
export function officeMathOf(tree: MathTreeNode): string {
  return `<m:oMath xmlns:m="${OMML_NAMESPACE}">${omml(tree)}</m:oMath>`;
}
