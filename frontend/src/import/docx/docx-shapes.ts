// Text boxes and the markup around them: a shape's text stands in its own body of blocks,
// anchored in a paragraph's run, often twice (as a DrawingML shape and as its VML fallback
// in one alternate-content choice), and content controls may wrap rows and cells as well as
// blocks and runs.
import { descendants, firstChild, isElement } from "../xml/xml-lookups";
import { MARKUP_COMPATIBILITY_NS } from "./docx-vocabulary";

/** The one branch of an alternate-content element that is read: its first choice, else its fallback. */
export function chosenBranch(alternate: Element): Element | undefined {
  return firstChild(alternate, MARKUP_COMPATIBILITY_NS, "Choice") ?? firstChild(alternate, MARKUP_COMPATIBILITY_NS, "Fallback");
}

export function isAlternateContent(element: Element): boolean {
  return isElement(element, MARKUP_COMPATIBILITY_NS, "AlternateContent");
}

/** A drawing that is a text box or a shape with text and holds no picture: its text stands for it. */
export function isTextShape(drawing: Element, w: string): boolean {
  return descendants(drawing, w, "txbxContent").length > 0 && descendants(drawing, null, "blip").length === 0 && descendants(drawing, null, "imagedata").length === 0;
}

const SKIPPED = new Set(["del", "moveFrom", "pPr", "rPr"]);

/**
 * The text-box contents a paragraph anchors, in document order, each once: one branch of each
 * alternate content, and no box found again inside another (it is read with that box).
 */
export function anchoredBoxes(element: Element, w: string, boxes: Element[] = []): Element[] {
  for (let child = element.firstElementChild; child; child = child.nextElementSibling) {
    const skipped = child.namespaceURI === w && SKIPPED.has(child.localName);
    if (isAlternateContent(child)) {
      const branch = chosenBranch(child);
      if (branch) anchoredBoxes(branch, w, boxes);
    } else if (isElement(child, w, "txbxContent")) boxes.push(child);
    else if (!skipped) anchoredBoxes(child, w, boxes);
  }
  return boxes;
}

/**
 * The children of `parent` named `name`, also where content controls or custom markup wrap
 * them (a control around a row or a cell leaves it in its place).
 */
export function wrappedChildren(parent: Element, w: string, name: string, found: Element[] = []): Element[] {
  for (let child = parent.firstElementChild; child; child = child.nextElementSibling) {
    if (isElement(child, w, name)) found.push(child);
    else if (isElement(child, w, "sdt")) {
      const content = firstChild(child, w, "sdtContent");
      if (content) wrappedChildren(content, w, name, found);
    } else if (isElement(child, w, "customXml")) wrappedChildren(child, w, name, found);
  }
  return found;
}
