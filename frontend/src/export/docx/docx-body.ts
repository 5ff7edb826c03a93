// The document body from markdown-it's token stream: headings, paragraphs, marks, code,
// lists, tables, images and formulas; every other construct keeps only its text.
import type { Token } from "markdown-it";
import { checkEmbeddedImage } from "../../shared/embedded-image";
import { imageCaptionText } from "../image-caption";
import { embeddedImage, imageRun, type EmbeddedImage } from "./docx-image";
import { MAX_LIST_LEVELS, TOO_DEEP, type ListDefinition } from "./docx-lists";
import { TEXT_WIDTH } from "./docx-parts";
import { BREAK_RUN, paragraph, textRun, type ParagraphProperties, type RunMarks } from "./wordml";

/**
 * Office Math (or any run content) for one formula; display formulas fill their paragraph.
 * `marks` are the bold and italic around the formula, for a fallback run of its source.
 */
export type EquationCallback = (tex: string, display: boolean, marks: RunMarks) => string;

export interface DocxBody {
  xml: string;
  lists: ListDefinition[];
  images: EmbeddedImage[];
}

const BORDERS = ["top", "left", "bottom", "right", "insideH", "insideV"]
  .map((side) => `<w:${side} w:val="single" w:sz="4"/>`)
  .join("");
const TABLE_PROPERTIES = `<w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>${BORDERS}</w:tblBorders></w:tblPr>`;
const THEMATIC_BREAK = "─".repeat(8);

interface OpenList {
  id: number;
  level: number;
}

/** Columns of the table opening at `open`: the cells of its first row. */
function tableColumns(tokens: readonly Token[], open: number): number {
  let columns = 0;
  for (let i = open + 1; i < tokens.length && tokens[i]!.type !== "tr_close"; i++) {
    if (tokens[i]!.type === "th_open" || tokens[i]!.type === "td_open") columns++;
  }
  return Math.max(columns, 1);
}

// Word requires a grid for every table; the columns share the text width.
function tableGrid(columns: number): string {
  const width = Math.floor(TEXT_WIDTH / columns);
  return `<w:tblGrid>${`<w:gridCol w:w="${width}"/>`.repeat(columns)}</w:tblGrid>`;
}

class BodyWriter {
  private readonly body: string[] = [];
  private runs: string[] = [];
  private properties: ParagraphProperties = {};
  private bold = 0;
  private italic = 0;
  private readonly openLists: OpenList[] = [];
  readonly lists: ListDefinition[] = [];
  readonly images: EmbeddedImage[] = [];
  // The list item whose first paragraph is still to come; only that one is numbered.
  private pendingItem: OpenList | undefined;
  private href = "";

  constructor(private readonly equation: EquationCallback | undefined) {}

  get xml(): string {
    return this.body.join("");
  }

  private get marks(): RunMarks {
    return { bold: this.bold > 0, italic: this.italic > 0 };
  }

  private endParagraph(): void {
    if (this.pendingItem) this.properties.numbering = this.pendingItem;
    this.pendingItem = undefined;
    this.body.push(paragraph(this.properties, this.runs.join("")));
    this.runs = [];
    this.properties = {};
  }

  // An item that ends, or that opens a table or a list, before any paragraph of its own
  // still shows its number: an empty numbered paragraph keeps the count of the list.
  private flushPendingItem(): void {
    if (this.pendingItem) this.endParagraph();
  }

  private openList(token: Token): void {
    this.flushPendingItem();
    const level = this.openLists.length;
    if (level >= MAX_LIST_LEVELS) throw new Error(TOO_DEEP);
    const id = this.lists.length + 1;
    const start = Number(token.attrGet("start") ?? 1) || 1;
    this.lists.push({ id, level, ordered: token.type === "ordered_list_open", start });
    this.openLists.push({ id, level });
  }

  private codeBlock(content: string): void {
    const text = content.endsWith("\n") ? content.slice(0, -1) : content;
    for (const line of text.split("\n")) {
      this.runs.push(textRun(line, { bold: false, italic: false, code: "block" }));
      this.endParagraph();
    }
  }

  block(tokens: readonly Token[], index: number): void {
    const token = tokens[index]!;
    switch (token.type) {
      case "heading_open":
        this.properties.style = `Heading${token.tag.slice(1)}`;
        break;
      case "paragraph_close":
      case "heading_close":
        this.endParagraph();
        break;
      case "math_block":
        this.runs.push(this.equation!(token.content, true, this.marks));
        this.endParagraph();
        break;
      case "bullet_list_open":
      case "ordered_list_open":
        this.openList(token);
        break;
      case "bullet_list_close":
      case "ordered_list_close":
        this.openLists.pop();
        break;
      case "list_item_open":
        this.pendingItem = this.openLists.at(-1);
        break;
      case "list_item_close":
        this.flushPendingItem();
        break;
      case "inline":
        for (const child of token.children ?? []) this.inline(child);
        break;
      case "fence":
      case "code_block":
        this.codeBlock(token.content);
        break;
      case "table_open":
        this.flushPendingItem();
        // Two tables in a row would read as one: an empty paragraph keeps them apart, as Word does.
        if (this.body.at(-1) === "</w:tbl>") this.body.push(paragraph({}, ""));
        this.body.push("<w:tbl>", TABLE_PROPERTIES, tableGrid(tableColumns(tokens, index)));
        break;
      case "table_close":
        this.body.push("</w:tbl>");
        break;
      case "tr_open":
        this.body.push("<w:tr>");
        break;
      case "tr_close":
        this.body.push("</w:tr>");
        break;
      case "th_open":
        this.bold++;
        this.body.push("<w:tc>");
        break;
      case "td_open":
        this.body.push("<w:tc>");
        break;
      case "th_close":
        this.bold--;
        this.endParagraph();
        this.body.push("</w:tc>");
        break;
      case "td_close":
        this.endParagraph();
        this.body.push("</w:tc>");
        break;
      case "hr":
        this.runs.push(textRun(THEMATIC_BREAK));
        this.endParagraph();
        break;
    }
  }

  private inline(child: Token): void {
    switch (child.type) {
      case "strong_open":
        this.bold++;
        break;
      case "strong_close":
        this.bold--;
        break;
      case "em_open":
        this.italic++;
        break;
      case "em_close":
        this.italic--;
        break;
      case "math_inline":
        this.runs.push(this.equation!(child.content, false, this.marks));
        break;
      case "link_open":
        this.href = child.attrGet("href") ?? "";
        break;
      case "link_close":
        if (this.href) this.runs.push(textRun(` (${this.href})`, this.marks));
        this.href = "";
        break;
      case "softbreak":
      case "hardbreak":
        this.runs.push(BREAK_RUN);
        break;
      case "image":
        this.runs.push(this.image(child));
        break;
      case "text":
        this.runs.push(textRun(child.content, this.marks));
        break;
      case "code_inline":
        this.runs.push(textRun(child.content, { ...this.marks, code: "inline" }));
        break;
    }
  }

  private image(child: Token): string {
    const source = child.attrGet("src") ?? "";
    const label = child.content;
    const size = checkEmbeddedImage(source);
    if (!size) {
      return textRun(imageCaptionText(label, source), this.marks);
    }
    const image = embeddedImage(this.images.length + 1, source);
    this.images.push(image);
    return imageRun(image, size, label);
  }
}

export function writeBody(tokens: readonly Token[], equation: EquationCallback | undefined): DocxBody {
  const writer = new BodyWriter(equation);
  for (let i = 0; i < tokens.length; i++) writer.block(tokens, i);
  return { xml: writer.xml, lists: writer.lists, images: writer.images };
}
