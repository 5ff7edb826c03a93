// One numbering definition per list, nested lists included: an abstract numbering with the
// one level the list sits at, and the numbering instance that points at it.

export const MAX_LIST_LEVELS = 9;
export const TOO_DEEP = "DOCX export supports up to 9 nested list levels.";

const INDENT_STEP = 720;
const HANGING = 360;

export interface ListDefinition {
  id: number;
  level: number;
  ordered: boolean;
  start: number;
}

export function abstractNumbering(list: ListDefinition): string {
  const indent = INDENT_STEP * (list.level + 1);
  const format = list.ordered ? "decimal" : "bullet";
  const text = list.ordered ? `%${list.level + 1}.` : "•";
  return (
    `<w:abstractNum w:abstractNumId="${list.id}"><w:lvl w:ilvl="${list.level}">` +
    `<w:start w:val="${list.start}"/><w:numFmt w:val="${format}"/><w:lvlText w:val="${text}"/>` +
    `<w:pPr><w:tabs><w:tab w:val="num" w:pos="${indent}"/></w:tabs><w:ind w:left="${indent}" w:hanging="${HANGING}"/></w:pPr>` +
    `</w:lvl></w:abstractNum>`
  );
}

export function numberingInstance(list: ListDefinition): string {
  return `<w:num w:numId="${list.id}"><w:abstractNumId w:val="${list.id}"/></w:num>`;
}
