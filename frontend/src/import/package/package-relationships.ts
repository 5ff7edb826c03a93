// Where a package's relationships point: the part names their targets resolve to. The worker
// has no XML parser, so it reads the flat relationship parts with a small scan of their start
// tags; the page parses every part it converts again with the real parser and its limits.

export interface PackageRelationship {
  type: string;
  target: string;
  external: boolean;
}

const COMMENT = /<!--[\s\S]*?-->/g;
const START_TAG = /<(?:[A-Za-z_][\w.-]*:)?Relationship(?=[\s/>])([^>]*)>/g;
const ATTRIBUTE = /([A-Za-z_][\w.:-]*)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
const ENTITY = /&(?:#x([0-9a-fA-F]+)|#(\d+)|(amp|lt|gt|quot|apos));/g;
const NAMED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

function decoded(value: string): string {
  return value.replace(ENTITY, (whole, hex: string | undefined, decimal: string | undefined, name: string | undefined) => {
    if (name !== undefined) return NAMED[name]!;
    const code = hex !== undefined ? parseInt(hex, 16) : Number(decimal);
    return code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

/** The relationships of a relationship part's text, in order. */
export function scanRelationships(text: string): PackageRelationship[] {
  const found: PackageRelationship[] = [];
  for (const tag of text.replace(COMMENT, "").matchAll(START_TAG)) {
    const attributes = new Map<string, string>();
    for (const [, name, double, single] of tag[1]!.matchAll(ATTRIBUTE)) attributes.set(name!, decoded(double ?? single ?? ""));
    found.push({
      type: attributes.get("Type") ?? "",
      target: attributes.get("Target") ?? "",
      external: attributes.get("TargetMode") === "External",
    });
  }
  return found;
}

/** The relationship part of a part: "word/document.xml" has "word/_rels/document.xml.rels". */
export function relationshipsPartOf(part: string): string {
  const slash = part.lastIndexOf("/");
  return `${part.slice(0, slash + 1)}_rels/${part.slice(slash + 1)}.rels`;
}

/**
 * The part name a target resolves to from the part `source` ("" for the package itself):
 * absolute from the package root or relative to the source's folder, dot segments resolved,
 * escapes decoded; null when it leaves the package.
 */
export function resolveTarget(source: string, target: string): string | null {
  let path: string;
  try {
    path = decodeURIComponent(target.split(/[?#]/)[0]!);
  } catch {
    return null;
  }
  const base = path.startsWith("/") ? [] : source.split("/").slice(0, -1);
  const segments = [...base];
  for (const segment of path.split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") {
      if (segments.length === 0) return null;
      segments.pop();
    } else segments.push(segment);
  }
  return segments.length === 0 ? null : segments.join("/");
}

/** The first internal target of a relationship whose type ends with `/` + `kind`, resolved from `source`. */
export function relatedPart(relationships: readonly PackageRelationship[], source: string, kind: string): string | null {
  for (const relationship of relationships) {
    if (relationship.external || !relationship.type.endsWith(`/${kind}`)) continue;
    const part = resolveTarget(source, relationship.target);
    if (part !== null) return part;
  }
  return null;
}
