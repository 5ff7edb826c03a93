// Element and attribute lookups for Office XML. A namespace of null matches any namespace,
// so a lookup by local name alone is the same call.

export type Namespace = string | readonly string[] | null;

function inNamespace(node: Element, namespace: Namespace): boolean {
  if (namespace === null) return true;
  if (typeof namespace === "string") return node.namespaceURI === namespace;
  return namespace.includes(node.namespaceURI ?? "");
}

export function isElement(node: Node, namespace: Namespace, name: string): node is Element {
  return node.nodeType === 1 && (node as Element).localName === name && inNamespace(node as Element, namespace);
}

export function childElements(parent: Node, namespace: Namespace, name: string): Element[] {
  const found: Element[] = [];
  for (let child = parent.firstChild; child; child = child.nextSibling) {
    if (isElement(child, namespace, name)) found.push(child);
  }
  return found;
}

export function firstChild(parent: Node, namespace: Namespace, name: string): Element | undefined {
  for (let child = parent.firstChild; child; child = child.nextSibling) {
    if (isElement(child, namespace, name)) return child;
  }
  return undefined;
}

/** Every descendant element with that name, in document order. */
export function descendants(root: Element | Document, namespace: Namespace, name: string): Element[] {
  const all = root.getElementsByTagNameNS("*", name);
  const found: Element[] = [];
  for (let i = 0; i < all.length; i++) if (inNamespace(all[i]!, namespace)) found.push(all[i]!);
  return found;
}

/** The element reached by a path of child names, each in that namespace. */
export function childPath(parent: Node | undefined, namespace: Namespace, ...names: string[]): Element | undefined {
  let at: Node | undefined = parent;
  for (const name of names) at = at ? firstChild(at, namespace, name) : undefined;
  return at as Element | undefined;
}

/** An attribute by local name in one of the namespaces (null: the attribute without one). */
export function attribute(element: Element | undefined, namespace: Namespace, name: string): string | null {
  if (!element) return null;
  if (namespace === null) return element.getAttribute(name);
  for (const uri of typeof namespace === "string" ? [namespace] : namespace) {
    const value = element.getAttributeNS(uri, name);
    if (value !== null) return value;
  }
  return null;
}

/** The text of all descendants with that name, joined. */
export function textOf(root: Element, namespace: Namespace, name: string): string {
  return descendants(root, namespace, name)
    .map((element) => element.textContent ?? "")
    .join("");
}
